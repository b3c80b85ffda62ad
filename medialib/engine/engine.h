#pragma once

#include <array>
#include <cstdint>

namespace korrin::engine {

/// Engine states as `CheckServer` reports them.
enum class EngineState : std::int32_t {
  Loaded = 0,  ///< from load, and still after `StartServer`
  Stopped = 2, ///< after `StopServer`, for the rest of the process
};

/// Grey lookup tables of the 4- and 6-bit grey converters. All zero until `StartServer` runs.
struct GreyTables {
  std::array<std::uint8_t, 64> grey6{};
  std::array<std::uint8_t, 16> grey4{};
};

const GreyTables& greyTables();
EngineState engineState();

void start();
void stop();

} // namespace korrin::engine
