/*
 * Gives C callers the engine's start, stop and state; starting and stopping always return 0.
 */
#include "korrin32.h"

#include "engine/engine.h"

extern "C" {

int32_t StartServer(void) {
  korrin::engine::start();
  return 0;
}

int32_t StopServer(void) {
  korrin::engine::stop();
  return 0;
}

int32_t CheckServer(void) {
  return static_cast<int32_t>(korrin::engine::engineState());
}

} // extern "C"
