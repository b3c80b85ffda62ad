#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.h"

namespace korrin::platform {

/// Drivers 0..9 at most.
inline constexpr std::size_t MaxDrivers = 10;

/// The drivers that `KORRIN32_DRIVERS` names (see korrin32.h): unset, every capture node of the
/// machine (those that exist but do not work included), or "virtual:rgb24-320x240" when there is
/// none; set but empty, none. Items that name nothing are skipped; a device that does not work
/// is listed by its path, its version saying why, and cannot be connected.
std::vector<DriverEntry> enumerateDrivers();
/// The same for `list` (the variable's value, null when unset) on a machine whose V4L2 nodes are
/// `devicePaths`.
std::vector<DriverEntry> enumerateDrivers(const char* list,
                                          const std::vector<std::string>& devicePaths);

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
