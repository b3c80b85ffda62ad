#include "korrin32.h"

#include "convert/export_buffers.h"
#include "convert/yvu9.h"

using korrin::convert::checkedSize;
using korrin::convert::inBuffer;
using korrin::convert::outBuffer;

extern "C" {

int32_t MIPTYVU9To24(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  const std::size_t outputSize = checkedSize(3, width, height);
  if (outputSize == 0) {
    return 0;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  return static_cast<int32_t>(
      korrin::convert::yvu9ToBgr24(inBuffer(source, korrin::convert::yvu9FrameSize(w, h)), w, h,
                                   outBuffer(destination, outputSize)));
}

} // extern "C"
