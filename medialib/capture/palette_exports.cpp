/*
 * Exports that move colour palettes between the host, the drawing contexts, the capture window and
 * a palette file. Two fixed-size records, one local and one for the frame, hold the bytes the host
 * last put there and hand them back uninterpreted; they never reach a drawing context from here.
 * Palettes for drawing are built instead from the caller's entries or from a fixed grey ramp.
 */
#include <array>
#include <cstring>
#include <vector>

#include "capture/session.h"
#include "korrin32.h"
#include "platform/drawdib.h"
#include "platform/gdi.h"
#include "platform/plain_file.h"
#include "platform/platform_types.h"

namespace capture = korrin::capture;
namespace platform = korrin::platform;

namespace {

constexpr long kPaletteFileHeader = 20;
constexpr std::size_t kPaletteLoadBytes = 946;
constexpr std::size_t kGreyEntries = 17;

using PaletteRecord = std::array<uint8_t, KORRIN32_PALETTE_RECORD_SIZE>;
// Both records read as zeros until the host first stores one.
PaletteRecord LocalPalette{};
PaletteRecord FramePalette{};

// Copies a full record whatever entry count the palette states, so the caller must supply
// KORRIN32_PALETTE_RECORD_SIZE bytes; null leaves the old record in place.
void store(PaletteRecord& record, const void* palette) {
  if (palette != nullptr) {
    std::memcpy(record.data(), palette, record.size());
  }
}

// Either output may be null; with a null palette the call answers just the record's size.
void load(const PaletteRecord& record, void* palette, int32_t* length) {
  if (palette != nullptr) {
    std::memcpy(palette, record.data(), record.size());
  }
  if (length != nullptr) {
    *length = static_cast<int32_t>(record.size());
  }
}

/// Grey levels 0, 16, ..., 240 and then white, none collapsed onto system colours.
std::vector<platform::PALETTEENTRY> greyPalette() {
  std::vector<platform::PALETTEENTRY> entries;
  // i runs from 0 to 15, leaving the seventeenth entry for white; the top level, 16 * 15 = 240,
  // still fits the byte.
  for (std::size_t i = 0; i + 1 < kGreyEntries; ++i) {
    const auto level = static_cast<uint8_t>(16 * i);
    entries.push_back({level, level, level, platform::PC_NOCOLLAPSE});
  }
  entries.push_back({255, 255, 255, platform::PC_NOCOLLAPSE});
  return entries;
}

} // namespace

extern "C" {

int32_t MIPTSetBWPalette(int32_t drawDib) {
  const int32_t palette = platform::createPalette(greyPalette());
  return platform::drawDibSetPalette(drawDib, palette) ? 1 : 0;
}

int32_t MIPTVSetPaletteEntries(int32_t dc, int32_t drawDib, const void* palette) {
  if (palette == nullptr) {
    return KORRIN32_ERR_INVALID;
  }
  uint16_t count = 0;
  // The entry count is the second 16-bit field of a LOGPALETTE, after the version; memcpy reads it
  // without needing the host's buffer to be aligned.
  std::memcpy(&count, static_cast<const uint8_t*>(palette) + 2, sizeof count);
  std::vector<platform::PALETTEENTRY> entries(count);
  if (count > 0) {
    std::memcpy(entries.data(),
                static_cast<const uint8_t*>(palette) + platform::LogPaletteHeaderSize,
                entries.size() * sizeof(platform::PALETTEENTRY));
  }
  const int32_t handle = platform::createPalette(entries);
  platform::selectPalette(dc, handle);
  if (count == 0) {
    return KORRIN32_ERR_INVALID;
  }
  return platform::drawDibSetPalette(drawDib, handle) ? 1 : 0;
}

// The displays here are true-colour: there is no system palette to read.
int32_t MIPTVGetSystemPaletteEntries(int32_t, void* palette) {
  // Only the version word is written; the rest of the host's buffer stays as it was.
  if (palette != nullptr) {
    const uint16_t version = platform::PaletteVersion;
    std::memcpy(palette, &version, sizeof version);
  }
  return KORRIN32_ERR_NO_PALETTE;
}

int32_t MIPTVPutLocalPalette(const void* palette) {
  store(LocalPalette, palette);
  return 0;
}

int32_t MIPTVGetLocalPalette(void* palette, int32_t* length) {
  load(LocalPalette, palette, length);
  return 0;
}

int32_t MIPTVPutFramePalette(const void* palette) {
  store(FramePalette, palette);
  return 0;
}

int32_t MIPTVGetFramePalette(void* palette, int32_t* length) {
  load(FramePalette, palette, length);
  return 0;
}

int32_t MIPTVPaletteAuto(int32_t window, int32_t frames, int32_t colours) {
  if (frames <= 0 || colours <= 0) {
    return 0;
  }
  return static_cast<int32_t>(capture::send(window, platform::WM_CAP_PAL_AUTOCREATE,
                                            static_cast<std::uintptr_t>(frames), colours));
}

int32_t MIPTVPaletteSave(int32_t window) {
  static constexpr char path[] = KORRIN32_PALETTE_FILE;
  return static_cast<int32_t>(
      capture::send(window, platform::WM_CAP_PAL_SAVE, 0, capture::param(path)));
}

int32_t MIPTVPaletteLoad(int32_t, void* buffer) {
  platform::PlainFile file(KORRIN32_PALETTE_FILE, platform::PlainFile::Mode::Read);
  // The read starts past the file's first 20 bytes, and the host's buffer must have room for 946.
  if (buffer != nullptr && file.seek(kPaletteFileHeader)) {
    file.read(buffer, kPaletteLoadBytes);
  }
  return 0;
}

int32_t MIPTVPaletteDisplay(int32_t, const void*) {
  return 0;
}

} // extern "C"
