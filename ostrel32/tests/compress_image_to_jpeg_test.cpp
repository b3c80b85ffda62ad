/*
 * Runs CompressImageToJPEG against real files in a scratch directory made afresh for each test.
 * The usual path is to build a known image with patternImage, encode it to a file, then read that
 * file back and compare its bytes, its decoded pixels, its size or its mode. Failure cases check
 * the returned code, and some also list the directory to show that neither a picture nor a
 * temporary file was left there.
 */
#include "ostrel32.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct Bgr {
  uint8_t b, g, r;
};

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kBlue{255, 0, 0};

// A bottom-up BGR image whose top-left 16 x 16 block is red and the rest blue, so an upside-down
// or mirrored encoding shows at once.
std::vector<uint8_t> patternImage(int width, int height) {
  std::vector<uint8_t> image(static_cast<size_t>(width * height * 3));
  for (int row = 0; row < height; ++row) {
    // Row 0 in memory is the bottom of the picture. With a height of 60, row 59 is the top line
    // and row 44 gives 15, the last line that can hold red.
    const int topDownRow = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const Bgr pixel = (topDownRow < 16 && x < 16) ? kRed : kBlue;
      const auto at = static_cast<size_t>((row * width + x) * 3);
      image[at] = pixel.b;
      image[at + 1] = pixel.g;
      image[at + 2] = pixel.r;
    }
  }
  return image;
}

std::vector<unsigned char> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Result of decode. An empty rgb means that the header or the pixels could not be decoded, so
// tests check for that before they index into it.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb; // top-down
};

Decoded decode(const std::vector<unsigned char>& jpeg) {
  Decoded out;
  tjhandle handle = tjInitDecompress();
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &out.width, &out.height, &subsampling,
                          &colorspace) == 0) {
    out.rgb.resize(static_cast<size_t>(out.width * out.height * 3));
    // A pitch of 0 means rows without gaps, and no flags means the top row first, the opposite of
    // the order the encoder is fed.
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), out.rgb.data(), out.width, 0, out.height,
                      TJPF_RGB, 0) != 0) {
      out.rgb.clear();
    }
  }
  tjDestroy(handle);
  return out;
}

class CompressImageToJpegTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep test runs going on at the same time out of each other's
    // files. Leftovers under the same name are removed first, since the tests count on an empty
    // directory.
    dir_ = fs::temp_directory_path() /
           ("ostrel32-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Directory iteration also returns dot-files, so a forgotten temporary file would show up here.
  // The order is unspecified, which is harmless while the expected list has at most one name.
  std::vector<fs::path> entries() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

  fs::path dir_;
};

TEST_F(CompressImageToJpegTest, WritesUprightBaselineJpegOfTheGivenSize) {
  const auto image = patternImage(80, 60);
  const fs::path target = dir_ / "tarnix.jpg";
  ASSERT_EQ(CompressImageToJPEG(image.data(), 80, 60, 75, target.c_str()), OSTREL32_OK);

  const auto jpeg = readFile(target);
  ASSERT_GE(jpeg.size(), 4u);
  // FF D8 is the marker that starts a JPEG file. FF C0, searched for below, starts a baseline
  // frame; a progressive one would have FF C2.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const std::vector<unsigned char> baselineFrame{0xFF, 0xC0};
  EXPECT_NE(std::search(jpeg.begin(), jpeg.end(), baselineFrame.begin(), baselineFrame.end()),
            jpeg.end());

  const Decoded decoded = decode(jpeg);
  ASSERT_EQ(decoded.width, 80);
  ASSERT_EQ(decoded.height, 60);
  ASSERT_FALSE(decoded.rgb.empty());
  // Points at the red byte of a pixel, with green and blue after it: (4, 55) is at offset (55 * 80
  // + 4) * 3 = 13212.
  auto pixel = [&](int x, int y) { return &decoded.rgb[static_cast<size_t>((y * 80 + x) * 3)]; };
  // The limits are loose because JPEG is lossy, and the sampled points lie away from the edge
  // between red and blue, where 4:2:0 blends the colours.
  EXPECT_GT(pixel(4, 4)[0], 200); // top left is red
  EXPECT_LT(pixel(4, 4)[2], 60);
  EXPECT_LT(pixel(4, 55)[0], 60); // bottom left is blue
  EXPECT_GT(pixel(4, 55)[2], 200);
  EXPECT_EQ(entries(), std::vector<fs::path>{"tarnix.jpg"}); // no temporary file left behind
}

TEST_F(CompressImageToJpegTest, QualityReachesTheEncoder) {
  const auto image = patternImage(64, 48);
  const fs::path low = dir_ / "low.jpg";
  const fs::path high = dir_ / "high.jpg";
  ASSERT_EQ(CompressImageToJPEG(image.data(), 64, 48, 1, low.c_str()), OSTREL32_OK);
  ASSERT_EQ(CompressImageToJPEG(image.data(), 64, 48, 100, high.c_str()), OSTREL32_OK);
  // Both files hold the same pixels, so their sizes would be equal if the quality were ignored.
  EXPECT_LT(fs::file_size(low), fs::file_size(high));
}

// A quality outside 1..100 encodes exactly as the nearest end of the range.
TEST_F(CompressImageToJpegTest, QualityOutsideTheRangeIsClamped) {
  const auto image = patternImage(64, 48);
  const struct {
    int32_t quality, clampedTo;
  } cases[] = {{0, 1}, {-5, 1}, {INT32_MIN, 1}, {101, 100}, {150, 100}, {INT32_MAX, 100}};
  for (const auto& c : cases) {
    const fs::path given = dir_ / ("given" + std::to_string(c.quality) + ".jpg");
    const fs::path clamped = dir_ / ("clamped" + std::to_string(c.quality) + ".jpg");
    ASSERT_EQ(CompressImageToJPEG(image.data(), 64, 48, c.quality, given.c_str()), OSTREL32_OK)
        << c.quality;
    ASSERT_EQ(CompressImageToJPEG(image.data(), 64, 48, c.clampedTo, clamped.c_str()), OSTREL32_OK);
    // Comparing whole files works because the same pixels at the same quality encode to the same
    // bytes.
    EXPECT_EQ(readFile(given), readFile(clamped)) << c.quality;
  }
}

TEST_F(CompressImageToJpegTest, RejectsBadArgumentsWithoutWriting) {
  const auto image = patternImage(16, 16);
  const std::string target = (dir_ / "x.jpg").string();
  struct Case {
    const char* what;
    const void* image;
    int32_t width, height, quality;
    const char* path;
  };
  // Each row has a single bad argument, so a failure points at one check. The last row claims far
  // more pixels than the buffer holds, so it must be refused before the image is read.
  const Case cases[] = {
      {"no image", nullptr, 16, 16, 50, target.c_str()},
      {"no path", image.data(), 16, 16, 50, nullptr},
      {"empty path", image.data(), 16, 16, 50, ""},
      {"zero width", image.data(), 0, 16, 50, target.c_str()},
      {"negative height", image.data(), 16, -1, 50, target.c_str()},
      {"size overflows", image.data(), 65536, 65536, 50, target.c_str()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompressImageToJPEG(c.image, c.width, c.height, c.quality, c.path),
              OSTREL32_ERROR_ARGUMENT)
        << c.what;
  }
  EXPECT_TRUE(entries().empty());
}

TEST_F(CompressImageToJpegTest, MissingDirectoryIsAFileFailure) {
  const auto image = patternImage(16, 16);
  // The arguments are valid and the encoding succeeds; the failure comes when the temporary file
  // cannot be created in the absent directory.
  const fs::path target = dir_ / "absent" / "x.jpg";
  EXPECT_EQ(CompressImageToJPEG(image.data(), 16, 16, 50, target.c_str()), OSTREL32_ERROR_FILE);
}

// A full disk is simulated with a file-size limit, which holds for root too.
TEST_F(CompressImageToJpegTest, FailedWriteLeavesThePreviousPictureIntact) {
  const auto image = patternImage(64, 48);
  const fs::path target = dir_ / "tarnix.jpg";
  ASSERT_EQ(CompressImageToJPEG(image.data(), 64, 48, 50, target.c_str()), OSTREL32_OK);
  const auto before = readFile(target);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, write fails with an error instead, as it would on a full disk.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  // Far less than the encoded picture needs, so the write stops partway. Only the soft limit is
  // lowered, which lets the process raise it again afterwards.
  tiny.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // The result is kept and checked only after the limit and handler are restored, because the
  // limit covers the whole process, including a test log written to a file.
  const int32_t result = CompressImageToJPEG(image.data(), 64, 48, 100, target.c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(result, OSTREL32_ERROR_FILE);
  EXPECT_EQ(readFile(target), before);
  EXPECT_EQ(entries(), std::vector<fs::path>{"tarnix.jpg"});
}

TEST_F(CompressImageToJpegTest, ReplacedPictureKeepsItsMode) {
  const auto image = patternImage(16, 16);
  const fs::path fresh = dir_ / "fresh.jpg";
  ASSERT_EQ(CompressImageToJPEG(image.data(), 16, 16, 50, fresh.c_str()), OSTREL32_OK);
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));

  // 0640 differs from the 0644 of a new picture and from the 0600 that mkstemp gives, so it can
  // only survive by being copied from the replaced file.
  fs::permissions(fresh, fs::perms(0640));
  ASSERT_EQ(CompressImageToJPEG(image.data(), 16, 16, 50, fresh.c_str()), OSTREL32_OK);
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0640));
}

} // namespace
