/*
 * Gives tests an ALSA setup made of files, so that no sound hardware is needed. The constructor
 * writes the input samples and a configuration into a new temporary directory and points ALSA at
 * it; played() reads back what playback wrote, and the destructor removes the directory. Construct
 * it before opening a device.
 */
#include "alsa_test_config.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace korrin::audio::testing {

AlsaFileDevices::AlsaFileDevices(const std::vector<std::uint8_t>& recorded, bool withDefault) {
  std::string pattern = (std::filesystem::temp_directory_path() / "korrin-alsa-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a directory for the ALSA files");
  }
  directory_ = pattern;
  const auto in = directory_ / "in.raw";
  const auto out = directory_ / "out.raw";
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(recorded.data()),
             static_cast<std::streamsize>(recorded.size()));
  std::ofstream(out, std::ios::binary).flush();
  const auto config = directory_ / "asound.conf";
  std::ofstream file(config);
  if (withDefault) {
    file << "pcm.!default { type asym\n"
         << "  playback.pcm { type file slave.pcm { type null } file \"" << out.string()
         << "\" format \"raw\" }\n"
         << "  capture.pcm { type file slave.pcm { type null } file \"/dev/null\" infile \""
         << in.string() << "\" format \"raw\" } }\n";
  } else {
    // Defines no default device, so opening the default can be tested as a failure.
    file << "pcm.silence { type null }\n";
  }
  file.close();
  // Applies to the whole process, and the 1 replaces an earlier value.
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
}

AlsaFileDevices::~AlsaFileDevices() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::vector<std::uint8_t> AlsaFileDevices::played() const {
  std::ifstream file(directory_ / "out.raw", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace korrin::audio::testing
