/* Compiled as C11 with warnings as errors: the public header may use nothing C++-only. */
#include "korrin32.h"

int korrin32_header_is_c(void) {
  return (int)sizeof(int32_t);
}
