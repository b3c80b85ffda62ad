#include "platform/driver_registry.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/v4l2_camera.h"
#include "platform/virtual_camera.h"

namespace korrin::platform {
namespace {

constexpr std::string_view kDefaultVirtual = "virtual:rgb24-320x240";

std::mutex registryMutex;

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::optional<DriverEntry> describeVirtual(std::string_view item) {
  const std::optional<VirtualCameraChoice> choice =
      findVirtualCamera(item.substr(VirtualPrefix.size()));
  if (!choice) {
    return std::nullopt;
  }
  return DriverEntry{std::string(item), virtualCameraName(*choice),
                     std::string(VirtualCameraVersion)};
}

/// A device someone named stays in the list whatever it turns out to be, so that connecting it
/// fails where it is expected instead of another camera taking its place.
std::optional<DriverEntry> describeListed(const std::string& item) {
  if (item.starts_with(VirtualPrefix)) {
    return describeVirtual(item);
  }
  V4l2Probe probe = probeV4l2Device(item);
  if (probe.kind == V4l2Probe::Kind::Absent) {
    return std::nullopt;
  }
  return std::move(probe.entry);
}

/// Every capture node of the machine, those that do not work included; the virtual camera only
/// when there is none, so that a camera that fails is never replaced by a test pattern.
std::vector<DriverEntry> defaultEntries(const std::vector<std::string>& devicePaths) {
  std::vector<DriverEntry> entries;
  for (const std::string& path : devicePaths) {
    V4l2Probe probe = probeV4l2Device(path);
    if (probe.kind == V4l2Probe::Kind::Camera || probe.kind == V4l2Probe::Kind::Broken) {
      entries.push_back(std::move(probe.entry));
    }
  }
  if (entries.empty()) {
    entries.push_back(*describeVirtual(kDefaultVirtual));
  }
  return entries;
}

std::vector<std::string> listedItems(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view item = trimmed(list.substr(0, comma));
    // A virtual camera's options (a scene, corrupt frames, a replay) follow it after a comma,
    // like items of their own.
    const bool isOption = std::ranges::any_of(VirtualOptions, [&](std::string_view option) {
      return item.starts_with(option.substr(1));
    });
    if (isOption && !items.empty() && items.back().starts_with(VirtualPrefix)) {
      items.back().append(",").append(item);
    } else if (!item.empty()) {
      items.emplace_back(item);
    }
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return items;
}

} // namespace

std::vector<DriverEntry> enumerateDrivers(const char* list,
                                          const std::vector<std::string>& devicePaths) {
  std::vector<DriverEntry> entries;
  if (list == nullptr) {
    entries = defaultEntries(devicePaths);
  } else {
    for (const std::string& item : listedItems(list)) {
      if (auto entry = describeListed(item)) {
        entries.push_back(std::move(*entry));
      }
    }
  }
  if (entries.size() > MaxDrivers) {
    entries.resize(MaxDrivers);
  }
  return entries;
}

std::vector<DriverEntry> enumerateDrivers() {
  const char* list = std::getenv("KORRIN32_DRIVERS");
  return enumerateDrivers(list, list == nullptr ? v4l2DevicePaths() : std::vector<std::string>{});
}

DriverRegistry& DriverRegistry::instance() {
  static DriverRegistry registry;
  return registry;
}

void DriverRegistry::refresh() {
  std::vector<DriverEntry> entries = enumerateDrivers();
  std::lock_guard lock(registryMutex);
  entries_ = std::move(entries);
  loaded_ = true;
}

std::optional<DriverEntry> DriverRegistry::entry(std::int32_t index) {
  {
    std::lock_guard lock(registryMutex);
    if (loaded_) {
      if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return std::nullopt;
      }
      return entries_[static_cast<std::size_t>(index)];
    }
  }
  refresh();
  return entry(index);
}

std::unique_ptr<Driver> DriverRegistry::open(std::int32_t index) {
  const std::optional<DriverEntry> e = entry(index);
  if (!e) {
    return nullptr;
  }
  if (e->item.starts_with(VirtualPrefix)) {
    const std::optional<VirtualCameraChoice> choice =
        findVirtualCamera(std::string_view(e->item).substr(VirtualPrefix.size()));
    return choice ? std::make_unique<VirtualCamera>(*choice) : nullptr;
  }
  return V4l2Camera::connect(e->item);
}

} // namespace korrin::platform
