/*
 * Turns a mask drawn by a user into one watched-or-ignored flag per pixel of the detector's
 * picture. The file is read whole into memory, its first bytes choose the PGM or the PNG reader,
 * and both give 8-bit grey at the mask's own size. Errors travel as text in the result rather than
 * as exceptions, and a failed read ends with an empty image. Scaling is a separate, later step,
 * because it needs the size of the detector's picture.
 */
#include "motion/motion_mask.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace vantelo::motion {
namespace {

// Larger than any picture a mask is drawn for; a header that claims more is refused before
// anything is allocated.
constexpr std::uint32_t kLargestSide = 16384;
// Compared after scaling to 0..255, so 127 is ignored and 128 is watched.
constexpr std::uint8_t kWatchedLevel = 128;
constexpr std::streamoff kLargestFile = std::streamoff{64} << 20U;

// Opening at the end makes `tellg` the file's size, so one over the limit is refused before its
// contents are read. The seek back is needed, or the copy would start at the end and be empty.
std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file || file.tellg() > kLargestFile) {
    return std::nullopt;
  }
  file.seekg(0);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The numbers of a PGM header: decimal, separated by white space and comments (# to the end of
// the line).
class PgmReader {
public:
  explicit PgmReader(const std::string& text) : text_(text) {}

  // Gives nothing when no digit follows the white space, as at the x in "40 x 30", or when the
  // number exceeds 65535. Testing after each digit also keeps `value` from overflowing: it is at
  // most 65535 before it is multiplied by 10.
  std::optional<std::uint32_t> number() {
    skipSpace();
    std::uint32_t value = 0;
    const std::size_t start = at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) {
      value = value * 10 + static_cast<std::uint32_t>(text_[at_] - '0');
      if (value > 65535) {
        return std::nullopt;
      }
      ++at_;
    }
    return at_ == start ? std::nullopt : std::optional(value);
  }
  // The single white-space byte that ends a binary PGM's header.
  bool endOfHeader() {
    // Takes exactly one byte. The next one is already a sample and may itself have the value of a
    // space or a #, so skipping further would shift the picture.
    if (at_ >= text_.size() || std::isspace(static_cast<unsigned char>(text_[at_])) == 0) {
      return false;
    }
    ++at_;
    return true;
  }
  [[nodiscard]] std::size_t position() const { return at_; }

private:
  void skipSpace() {
    while (at_ < text_.size()) {
      if (text_[at_] == '#') {
        // Stops at the line's end, which the outer loop then drops as white space.
        while (at_ < text_.size() && text_[at_] != '\n') {
          ++at_;
        }
      } else if (std::isspace(static_cast<unsigned char>(text_[at_])) != 0) {
        ++at_;
      } else {
        break;
      }
    }
  }

  // Held by reference: the text must outlive the reader.
  const std::string& text_;
  std::size_t at_ = 2; // after the magic number
};

// Scales 0..maximum to 0..255, rounding down; `maximum` must not be 0. With a maximum of 15, 7
// becomes 119 (ignored) and 8 becomes 136 (watched). Samples above the maximum count as full
// white.
std::uint8_t toByte(std::uint32_t value, std::uint32_t maximum) {
  return static_cast<std::uint8_t>(std::min(value, maximum) * 255 / maximum);
}

MaskFile readPgm(const std::string& text) {
  MaskFile result;
  // Relies on the caller having checked that the text starts with P2 or P5.
  const bool plain = text[1] == '2';
  PgmReader reader(text);
  const auto width = reader.number();
  const auto height = reader.number();
  const auto maximum = reader.number();
  if (!width || !height || !maximum || *width == 0 || *height == 0 || *maximum == 0 ||
      *width > kLargestSide || *height > kLargestSide || (!plain && !reader.endOfHeader())) {
    result.error = "the PGM header is not valid";
    return result;
  }
  result.image.resize(static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height));
  const std::size_t count = result.image.size();
  if (plain) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = reader.number();
      if (!value) {
        result.error = "the PGM has fewer pixels than its size";
        return result;
      }
      result.image.pixels[i] = toByte(*value, *maximum);
    }
    return result;
  }
  const std::size_t sampleBytes = *maximum > 255 ? 2 : 1;
  // The position never passes the end of the text, so the subtraction cannot wrap. Bytes after the
  // last sample are ignored.
  if (text.size() - reader.position() < count * sampleBytes) {
    result.error = "the PGM has fewer pixels than its size";
    return result;
  }
  const auto* samples = reinterpret_cast<const unsigned char*>(text.data() + reader.position());
  for (std::size_t i = 0; i < count; ++i) {
    // Two-byte samples have the high byte first: 1, 0 is 256.
    const std::uint32_t value =
        sampleBytes == 2 ? (std::uint32_t{samples[2 * i]} << 8U) | samples[2 * i + 1] : samples[i];
    result.image.pixels[i] = toByte(value, *maximum);
  }
  return result;
}

MaskFile readPng(const std::string& text) {
  MaskFile result;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, text.data(), text.size()) == 0) {
    result.error = std::string("the PNG does not decode: ") + png.message;
    return result;
  }
  // png_image_free releases what the reader holds, also after a failure.
  const std::unique_ptr<png_image, void (*)(png_imagep)> owner(&png, png_image_free);
  if (png.width == 0 || png.height == 0 || png.width > kLargestSide || png.height > kLargestSide) {
    result.error = "the PNG is larger than any picture";
    return result;
  }
  // Set only after the header is read, since that call fills in the file's own format. One grey
  // byte per pixel matches the buffer.
  png.format = PNG_FORMAT_GRAY;
  result.image.resize(static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height));
  // Transparent pixels are laid over white, which is what makes them watched.
  const png_color white{255, 255, 255};
  if (png_image_finish_read(&png, &white, result.image.pixels.data(), 0, nullptr) == 0) {
    result.error = std::string("the PNG does not decode: ") + png.message;
  }
  return result;
}

} // namespace

MaskFile readMaskFile(const std::string& path) {
  const auto file = readWhole(path);
  if (!file) {
    return {{}, "cannot read " + path + " (missing, unreadable or larger than 64 MB)"};
  }
  const std::string& text = *file;
  MaskFile mask;
  if (text.size() >= 2 && text[0] == 'P' && (text[1] == '2' || text[1] == '5')) {
    mask = readPgm(text);
  } else if (text.size() >= 8 &&
             png_sig_cmp(reinterpret_cast<png_const_bytep>(text.data()), 0, 8) == 0) {
    mask = readPng(text);
  } else {
    mask.error = "not a PGM or PNG picture";
  }
  if (!mask.error.empty()) {
    // A reader can fail with its image partly filled; clearing it keeps a half-read mask from
    // being used.
    mask.error = path + ": " + mask.error;
    mask.image = {};
  }
  return mask;
}

std::vector<std::uint8_t> watchedPixels(const GreyImage& mask, std::int32_t width,
                                        std::int32_t height) {
  std::vector<std::uint8_t> watched(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1);
  if (mask.size() == 0) {
    return watched;
  }
  // Maps the centre of each pixel, (2x + 1) / (2 width), onto the mask. For a mask 40 wide and a
  // picture 160 wide, x = 39 gives 79 * 40 / 320 = 9 and x = 40 gives 10. The result stays below
  // the mask's size, even for the last pixel.
  for (std::int32_t y = 0; y < height; ++y) {
    const auto maskY = static_cast<std::size_t>((2 * y + 1) * std::int64_t{mask.height} /
                                                (std::int64_t{2} * height));
    for (std::int32_t x = 0; x < width; ++x) {
      const auto maskX = static_cast<std::size_t>((2 * x + 1) * std::int64_t{mask.width} /
                                                  (std::int64_t{2} * width));
      watched[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
              static_cast<std::size_t>(x)] =
          mask.pixels[maskY * static_cast<std::size_t>(mask.width) + maskX] >= kWatchedLevel ? 1
                                                                                             : 0;
    }
  }
  return watched;
}

} // namespace vantelo::motion
