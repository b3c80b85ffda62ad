#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korrin::audio::testing {

/**
 * A private ALSA configuration for one test process: the "default" PCM plays into a raw file and
 * records from a raw file the test prepares, through ALSA's file plugin over a null device, so
 * real ALSA calls run without a sound card. Set up before the first ALSA call of the process.
 */
class AlsaFileDevices {
public:
  /// @param recorded the samples capture delivers (repeated by ALSA past their end).
  /// @param withDefault false writes a configuration without any "default" PCM.
  explicit AlsaFileDevices(const std::vector<std::uint8_t>& recorded, bool withDefault = true);
  ~AlsaFileDevices();
  AlsaFileDevices(const AlsaFileDevices&) = delete;
  AlsaFileDevices& operator=(const AlsaFileDevices&) = delete;

  /// Everything played so far.
  std::vector<std::uint8_t> played() const;

private:
  std::filesystem::path directory_;
};

} // namespace korrin::audio::testing
