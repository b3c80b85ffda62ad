#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/driver.h"

namespace korrin::platform {

/// Drivers 0..9 at most.
inline constexpr std::size_t MaxDrivers = 10;

/// The drivers that `KORRIN32_DRIVERS` names (see korrin32.h): unset, every V4L2 device that can
/// capture and then "virtual:rgb24-320x240"; set but empty, none. Items that name no device are
/// skipped.
std::vector<DriverEntry> enumerateDrivers();

/// The driver list the capture windows connect by index, read on first use and again by refresh.
class DriverRegistry {
public:
  static DriverRegistry& instance();

  void refresh();
  std::optional<DriverEntry> entry(std::int32_t index);
  /// Opens driver `index`. @return null when there is none or it cannot be opened.
  std::unique_ptr<Driver> open(std::int32_t index);

private:
  std::vector<DriverEntry> entries_;
  bool loaded_ = false;
};

} // namespace korrin::platform
