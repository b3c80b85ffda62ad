/*
 * Tests drawing into windows and the handling of palettes, including the palette file. The drawing
 * tests paint an image into a Canvas and read its surface back to compare single pixels; source
 * images are stored bottom-up with blue first, while the surface reads top-down. DrawDib has a
 * fixed order of open, begin, draw, end and close, and drawing outside it is refused. The palette
 * tests pass raw byte records in and out, and those that use the file run in a temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "capture_session.h"

namespace {

/// A plain window and its surface read back top-down.
struct Canvas {
  Canvas(int32_t w, int32_t h) : window(MIPTCreateWindow(0, 0, w, h, 0)), width(w) {}
  ~Canvas() { MIPTDestroyWindow(window); }
  std::vector<uint8_t> pixels() const {
    // Has room for 400 rows, so a canvas must not be taller; the vector is then cut to the number
    // of bytes the call reports.
    std::vector<uint8_t> out(3 * static_cast<std::size_t>(width) * 400);
    out.resize(static_cast<std::size_t>(MIPTGetWindowSurface(
        window, out.data(), static_cast<int32_t>(out.size()), nullptr, nullptr)));
    return out;
  }
  const uint8_t* at(const std::vector<uint8_t>& p, int x, int y) const {
    // Rows are packed without padding: on a canvas 8 wide, pixel (1, 1) starts at byte 3 * 9 = 27.
    return &p[3 * static_cast<std::size_t>(y * width + x)];
  }
  int32_t window;
  int32_t width;
};

TEST(DrawDib, StretchesABottomUpImageIntoTheContext) {
  Canvas canvas(8, 4);
  const int32_t dc = MIPTGetDC(canvas.window);
  ASSERT_NE(dc, 0);
  const int32_t dd = MIPTVDrawDibOpen();
  ASSERT_NE(dd, 0);
  // 4 x 2, rows of 12 bytes: bottom row blue, top row red.
  std::vector<uint8_t> image(24, 0);
  for (std::size_t x = 0; x < 4; ++x) {
    image[3 * x] = 255;
    image[12 + 3 * x + 2] = 255;
  }
  EXPECT_EQ(MIPTVDrawDibDraw(dd, dc, 8, 4, image.data(), 4, 2, 24), 0) << "not begun";
  ASSERT_EQ(MIPTVDrawDibBegin(dd, dc, 8, 4, 4, 2, 24), 1);
  EXPECT_EQ(MIPTVDrawDibRealize(dd, dc), 0) << "true colour: nothing to realize";
  // The sizes have to be those given to MIPTVDrawDibBegin; a source height of 3 in place of 2 is
  // enough for a refusal.
  EXPECT_EQ(MIPTVDrawDibDraw(dd, dc, 8, 4, image.data(), 4, 3, 24), 0) << "other sizes";
  ASSERT_EQ(MIPTVDrawDibDraw(dd, dc, 8, 4, image.data(), 4, 2, 24), 1);
  const std::vector<uint8_t> p = canvas.pixels();
  // Doubled in both directions and turned over, the red row covers canvas rows 0 and 1 and the
  // blue row covers 2 and 3. The points are taken on both sides of that border.
  for (const auto& [x, y, red] :
       {std::tuple{0, 0, true}, {7, 1, true}, {0, 2, false}, {7, 3, false}}) {
    EXPECT_EQ(canvas.at(p, x, y)[2], red ? 255 : 0) << x << "," << y;
    EXPECT_EQ(canvas.at(p, x, y)[0], red ? 0 : 255) << x << "," << y;
  }
  EXPECT_EQ(MIPTVDrawDibEnd(dd), 1);
  EXPECT_EQ(MIPTVDrawDibDraw(dd, dc, 8, 4, image.data(), 4, 2, 24), 0) << "ended";
  EXPECT_EQ(MIPTVDrawDibClose(dd), 1);
  EXPECT_EQ(MIPTVDrawDibClose(dd), 0);
  EXPECT_EQ(MIPTVDrawDibBegin(dd, dc, 8, 4, 4, 2, 24), 0);
}

TEST(DrawDib, SixteenBitWhiteIsFullWhite) {
  Canvas canvas(2, 1);
  const int32_t dc = MIPTGetDC(canvas.window);
  const int32_t dd = MIPTVDrawDibOpen();
  // Two little-endian pixels with five bits per channel: 0x7FFF has all of them set, 0x001F only
  // the blue ones. White must come out as 255 and not as 31 * 8 = 248.
  const std::array<uint8_t, 4> image{0xFF, 0x7F, 0x1F, 0x00}; // white, blue
  ASSERT_EQ(MIPTVDrawDibBegin(dd, dc, 2, 1, 2, 1, 16), 1);
  ASSERT_EQ(MIPTVDrawDibDraw(dd, dc, 2, 1, image.data(), 2, 1, 16), 1);
  const std::vector<uint8_t> p = canvas.pixels();
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.end()),
            (std::vector<uint8_t>{255, 255, 255, 255, 0, 0}));
  EXPECT_EQ(MIPTVDrawDibBegin(dd, dc, 2, 1, 2, 1, 12), 0) << "a depth it cannot read";
  MIPTVDrawDibClose(dd);
}

TEST(DisplayDIB, DrawsFromOneOneToTheDestinationSize) {
  Canvas canvas(330, 250);
  std::vector<uint8_t> image(size_t{160} * 120 * 3, 200);
  EXPECT_EQ(DisplayDIB(canvas.window, image.data(), 160, 120, 320, 240), 0);
  const std::vector<uint8_t> p = canvas.pixels();
  // The picture starts at (1, 1), so at 320 x 240 its last pixel is (320, 240); the pixels just
  // outside it keep the 0 of an empty canvas.
  EXPECT_EQ(canvas.at(p, 0, 0)[0], 0);
  EXPECT_EQ(canvas.at(p, 1, 1)[0], 200);
  EXPECT_EQ(canvas.at(p, 320, 240)[0], 200);
  EXPECT_EQ(canvas.at(p, 321, 240)[0], 0);
  EXPECT_EQ(canvas.at(p, 320, 241)[0], 0);
  EXPECT_EQ(DisplayDIB(0, image.data(), 160, 120, 320, 240), 0);

  // Starting at 1, a size of INT32_MAX puts the far edge beyond the 32-bit range, so this also
  // checks the arithmetic behind the clipping.
  Canvas huge(4, 4);
  EXPECT_EQ(DisplayDIB(huge.window, image.data(), 160, 120, INT32_MAX, INT32_MAX), 0);
  const std::vector<uint8_t> clipped = huge.pixels();
  EXPECT_EQ(huge.at(clipped, 0, 0)[0], 0);
  EXPECT_EQ(huge.at(clipped, 3, 3)[0], 200) << "clipped to the window, not wrapped around";
  EXPECT_EQ(DisplayDIB(canvas.window, nullptr, 160, 120, 320, 240), 0);
}

TEST(DisplayDIB, ReadsRowsPaddedToFourBytes) {
  Canvas canvas(4, 3);
  // 3 x 2: rows of 9 bytes padded to 12; the bottom row is green, the top one red.
  std::vector<uint8_t> image(24, 0);
  for (std::size_t x = 0; x < 3; ++x) {
    image[3 * x + 1] = 255;
    image[12 + 3 * x + 2] = 255;
  }
  DisplayDIB(canvas.window, image.data(), 3, 2, 3, 2);
  const std::vector<uint8_t> p = canvas.pixels();
  // Drawing starts at (1, 1), so this is the last pixel of the red top row. A reader that took
  // rows of 9 bytes would start the second row in the padding and get its colours wrong.
  EXPECT_EQ(canvas.at(p, 3, 1)[2], 255);
  EXPECT_EQ(canvas.at(p, 1, 2)[1], 255);
  EXPECT_EQ(canvas.at(p, 1, 2)[2], 0);
}

TEST(Palettes, GreyAndCallerPalettesGoToAnOpenDisplay) {
  Canvas canvas(4, 4);
  const int32_t dc = MIPTGetDC(canvas.window);
  const int32_t dd = MIPTVDrawDibOpen();
  EXPECT_EQ(MIPTSetBWPalette(dd), 1);
  EXPECT_EQ(MIPTSetBWPalette(0), 0);
  // The record is a version of 0x0300 and a count of 2, both 16-bit and low byte first, then four
  // bytes for each colour.
  std::array<uint8_t, 4 + 2 * 4> record{0x00, 0x03, 2, 0, 255, 0, 0, 0, 0, 0, 255, 0};
  EXPECT_EQ(MIPTVSetPaletteEntries(dc, dd, record.data()), 1);
  record[2] = 0;
  EXPECT_EQ(MIPTVSetPaletteEntries(dc, dd, record.data()), KORRIN32_ERR_INVALID);
  EXPECT_EQ(MIPTVSetPaletteEntries(dc, dd, nullptr), KORRIN32_ERR_INVALID);
  MIPTVDrawDibClose(dd);
}

TEST(Palettes, SystemPaletteIsNotThereOnATrueColourDisplay) {
  Canvas canvas(4, 4);
  // Room for the 4-byte head and 236 colours, marked so that untouched bytes can be told from
  // written ones.
  std::vector<uint8_t> record(4 + 236 * 4, 0xAB);
  EXPECT_EQ(MIPTVGetSystemPaletteEntries(canvas.window, record.data()), KORRIN32_ERR_NO_PALETTE);
  EXPECT_EQ(record[0], 0x00);
  EXPECT_EQ(record[1], 0x03);
  EXPECT_EQ(record[2], 0xAB) << "entries and count are left as they were";
  EXPECT_EQ(MIPTVGetSystemPaletteEntries(0, nullptr), KORRIN32_ERR_NO_PALETTE);
}

TEST(Palettes, LocalAndFramePalettesAreKeptApart) {
  std::vector<uint8_t> out(1032, 0xFF);
  int32_t length = 0;
  EXPECT_EQ(MIPTVGetLocalPalette(out.data(), &length), 0);
  EXPECT_EQ(length, 1032);
  EXPECT_EQ(out, std::vector<uint8_t>(1032, 0)) << "zero from load";
  std::vector<uint8_t> frame(1032);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    // A varying pattern that wraps at 256, so a shifted or shortened copy would not compare equal.
    frame[i] = static_cast<uint8_t>(i * 7);
  }
  EXPECT_EQ(MIPTVPutFramePalette(frame.data()), 0);
  EXPECT_EQ(MIPTVGetFramePalette(out.data(), &length), 0);
  EXPECT_EQ(out, frame);
  // Read again after the frame palette was stored: still all zero, so the two do not share memory.
  MIPTVGetLocalPalette(out.data(), nullptr);
  EXPECT_EQ(out, std::vector<uint8_t>(1032, 0));
  EXPECT_EQ(MIPTVPaletteDisplay(0, frame.data()), 0);
}

/// Runs a test in a directory of its own, since the palette file is relative.
class PaletteFile : public testing::Test {
protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char dir[] = "/tmp/korrin32-palette-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back for later tests, and
    // before the directory it points to is removed.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

TEST_F(PaletteFile, AutoSaveAndLoadRoundTrip) {
  CaptureSession s("virtual:rgb24-160x120");
  std::vector<uint8_t> buffer(946, 0xAA);
  EXPECT_EQ(MIPTVPaletteLoad(0, buffer.data()), 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(946, 0xAA)) << "no file: untouched";

  EXPECT_EQ(MIPTVPaletteAuto(s.window, 2, 8), 1);
  EXPECT_EQ(MIPTVPaletteAuto(s.window, 0, 8), 0);
  EXPECT_EQ(MIPTVPaletteAuto(0, 2, 8), 0);
  ASSERT_EQ(MIPTVPaletteSave(s.window), 1);
  // The file holds 20 bytes ahead of the palette, then the 4-byte head and eight colours of four
  // bytes: 56 in all.
  ASSERT_EQ(std::filesystem::file_size("mipt_prv.pal"), 20U + 4 + 8 * 4);

  EXPECT_EQ(MIPTVPaletteLoad(0, buffer.data()), 0);
  EXPECT_EQ(buffer[0], 0x00);
  EXPECT_EQ(buffer[1], 0x03);
  EXPECT_EQ(buffer[2], 8) << "eight colours";
  // Loading skips the first 20 bytes and fills 36, numbers 0 to 35, so byte 36 still has its
  // marker.
  EXPECT_EQ(buffer[4 + 8 * 4], 0xAA) << "a short file fills only what it holds";
  EXPECT_EQ(MIPTVPaletteSave(0), 0);
}

TEST_F(PaletteFile, LoadReads946BytesFromByte20) {
  // Longer than the 20 + 946 = 966 bytes that matter, so the limit comes from the call and not
  // from the end of the file.
  std::vector<char> contents(1100);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    contents[i] = static_cast<char>(i % 251);
  }
  std::ofstream("mipt_prv.pal", std::ios::binary).write(contents.data(), 1100);
  std::vector<uint8_t> buffer(1000, 0xAA);
  MIPTVPaletteLoad(0, buffer.data());
  EXPECT_EQ(buffer[0], 20);
  // The last byte loaded comes from file offset 20 + 945 = 965, where the pattern has the value
  // 212.
  EXPECT_EQ(buffer[945], static_cast<uint8_t>(965 % 251));
  EXPECT_EQ(buffer[946], 0xAA);
}

} // namespace
