// Masks as users draw them: PGM (binary, plain, 16-bit) and PNG of any size, black ignored.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "motion/motion_mask.h"

namespace vantelo::motion {
namespace {

namespace fs = std::filesystem;

// A quarter of the 160 x 120 picture the mask is scaled to below, so each mask pixel covers 4 x 4
// of its pixels.
constexpr std::int32_t kWidth = 40;
constexpr std::int32_t kHeight = 30;

// The left quarter black, the rest white.
std::uint8_t level(std::int32_t x) {
  return x < kWidth / 4 ? 0 : 255;
}

// Gives each test an empty directory that is removed afterwards. The process id in its name keeps
// test processes running at the same time apart.
class MaskFileTest : public testing::Test {
protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("motion-mask-" + std::to_string(getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = directory_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path directory_;
};

// The comment line in the header exercises the reader's skipping. At 16 bits the level's byte is
// written twice: 255, 255 is 65535, full scale.
std::string binaryPgm(bool sixteenBits) {
  std::string text = "P5\n# drawn by hand\n" + std::to_string(kWidth) + " " +
                     std::to_string(kHeight) + "\n" + (sixteenBits ? "65535" : "255") + "\n";
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      text += static_cast<char>(level(x));
      if (sixteenBits) {
        text += static_cast<char>(level(x));
      }
    }
  }
  return text;
}

std::string plainPgm() {
  // A maximum of 15 makes the scaling matter: unscaled, 15 would fall below the watched level and
  // the whole mask would be ignored.
  std::string text = "P2 " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " 15\n";
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      text += level(x) == 0 ? "0 " : "15 ";
    }
    // Comments between samples must be skipped just as in the header.
    text += "# a row\n";
  }
  return text;
}

// A grey-and-alpha PNG: the black quarter opaque, the rest transparent (watched).
std::string png() {
  std::vector<std::uint8_t> pixels;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      // Grey is 0 everywhere and only alpha differs, so the watched part can come only from laying
      // the picture over white.
      pixels.push_back(0);
      pixels.push_back(level(x) == 0 ? 255 : 0);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_GA;
  png_alloc_size_t size = 0;
  // The first call, without a buffer, only finds the size; the second writes the file into a
  // string of that size.
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
  std::string bytes(size, '\0');
  EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr),
            0);
  return bytes;
}

TEST_F(MaskFileTest, EveryKindOfFileMasksTheSameQuarter) {
  const struct {
    const char* name;
    std::string bytes;
  } kFiles[] = {
      {"mask.pgm", binaryPgm(false)},
      {"deep.pgm", binaryPgm(true)},
      {"plain.pgm", plainPgm()},
      {"mask.png", png()},
  };
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.name);
    const MaskFile mask = readMaskFile(write(file.name, file.bytes));
    ASSERT_EQ(mask.error, "");
    ASSERT_EQ(mask.image.width, kWidth);
    ASSERT_EQ(mask.image.height, kHeight);
    // Scaled to the detector's picture, four times the mask's size.
    const std::vector<std::uint8_t> watched = watchedPixels(mask.image, 160, 120);
    // One row is enough, as the mask varies only with x. The edge is exact: x = 39 takes mask
    // column 9, the last black one, and x = 40 takes column 10.
    for (std::int32_t x = 0; x < 160; ++x) {
      EXPECT_EQ(watched[static_cast<std::size_t>(60 * 160 + x)], x < 40 ? 0 : 1) << x;
    }
  }
}

TEST_F(MaskFileTest, NoMaskWatchesAll) {
  const std::vector<std::uint8_t> watched = watchedPixels({}, 16, 9);
  EXPECT_EQ(watched, std::vector<std::uint8_t>(std::size_t{16} * 9, 1));
}

TEST_F(MaskFileTest, BrokenFilesSayWhatIsWrong) {
  const std::string pgm = binaryPgm(false);
  std::string pngBytes = png();
  pngBytes.resize(pngBytes.size() / 2);
  // 60000 passes the reader's limit for a number but not the one for a side. The plain file holds
  // 3 of its 4 pixels. The cut PNG may fail at its header or its pixels, so only the word both
  // messages share is expected.
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } kFiles[] = {
      {"short.pgm", pgm.substr(0, pgm.size() - 10), "fewer pixels"},
      {"header.pgm", "P5\n40 x 30\n255\n", "header"},
      {"zero.pgm", "P5\n0 30\n255\n", "header"},
      {"huge.pgm", "P5\n60000 60000\n255\n", "header"},
      {"plain.pgm", "P2 2 2 255 0 0 0", "fewer pixels"},
      {"cut.png", pngBytes, "PNG"},
      {"mask.gif", "GIF89a", "not a PGM or PNG"},
  };
  for (const auto& file : kFiles) {
    const std::string path = write(file.name, file.bytes);
    const MaskFile mask = readMaskFile(path);
    EXPECT_NE(mask.error.find(file.says), std::string::npos) << file.name << ": " << mask.error;
    EXPECT_NE(mask.error.find(path), std::string::npos) << mask.error;
    // Holds for the plain file too, although three pixels were stored before it failed.
    EXPECT_EQ(mask.image.size(), 0U);
  }
  EXPECT_NE(readMaskFile((directory_ / "missing.pgm").string()).error.find("cannot read"),
            std::string::npos);
}

} // namespace
} // namespace vantelo::motion
