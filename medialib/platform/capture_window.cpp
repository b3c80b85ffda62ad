/*
 * Answers the capture messages sent to a window by looking the message up in a table and running
 * the member function found there against the connected driver. Frames leave by three routes: a
 * grab or preview frame through deliverFrame(), a frame lent to the tap through tapFrame(), and a
 * streamed frame through streamFrame() on the stream's own thread. These routes share one driver,
 * so they take driverMutex_ and keep it until the callbacks have returned. Timing is polled:
 * nextDue() names the next moment and serveIfDue() does the work, while handlers that change the
 * timing call rescheduleFrames(). A driver has to be connected first, since most handlers use it
 * without testing for null.
 */
#include "platform/capture_window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <optional>

#include "korrin32.h"
#include "platform/dialog_provider.h"
#include "platform/dispatch.h"
#include "platform/driver_registry.h"
#include "platform/plain_file.h"

namespace korrin::platform {
namespace {

// Serves twice: as the period a new window starts with, and in place of a period of 0 in the
// host's setup.
constexpr std::uint32_t kDefaultMicroSecPerFrame = 66667; // 15 frames per second
// greyPalette() narrows the entry index to a byte, so a larger value would make its levels wrap
// round to 0.
constexpr std::size_t kMaxPaletteColours = 256;
// Palette sampling holds the driver lock for the whole run, so this bounds how many grabs one
// message can make.
constexpr std::uintptr_t kMaxPaletteFrames = 1000;

// Message parameters are integers that carry the sender's pointers, as the messages define.
template <typename T> T* pointer(std::intptr_t lParam) {
  // bit_cast compiles only when both types have the same size, so a platform whose pointers differ
  // from intptr_t fails at build time instead of truncating.
  return std::bit_cast<T*>(lParam);
}

/// Installs the callback that lParam carries (0 removes it).
template <typename F> std::intptr_t install(std::atomic<F>& slot, std::intptr_t lParam) {
  // The slots are atomic because the stream thread can load a callback while the host's thread
  // replaces it.
  slot.store(std::bit_cast<F>(lParam));
  return 1;
}

// Entry i is the grey of level i, so entry 128 is (128, 128, 128). The window uses this palette
// until one is created from camera images.
std::vector<PALETTEENTRY> greyPalette() {
  std::vector<PALETTEENTRY> entries(kMaxPaletteColours);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    entries[i] = {level, level, level, 0};
  }
  return entries;
}

/// Colours of sampled 24-bit images counted in 4-4-4 bins; a palette takes the busiest bins.
class ColourCensus {
public:
  // Reads pixels in blue, green, red order; one or two bytes left over at the end are ignored.
  void add(std::span<const std::uint8_t> bgr) {
    for (std::size_t i = 0; i + 2 < bgr.size(); i += 3) {
      // The bin number is the top four bits of red, green and blue in turn. Blue 0x12, green 0x34
      // and red 0x56 give 0x531, which is bin 1329.
      Bin& bin = bins_[(static_cast<std::size_t>(bgr[i + 2] >> 4) << 8) |
                       (static_cast<std::size_t>(bgr[i + 1] >> 4) << 4) | (bgr[i] >> 4)];
      ++bin.count;
      // The full 8-bit values are summed, not the 4-bit ones, so that palette() can return the
      // true mean colour of a bin.
      bin.b += bgr[i];
      bin.g += bgr[i + 1];
      bin.r += bgr[i + 2];
    }
  }

  // Returns at most `colours` entries, and fewer when fewer bins were hit. Each entry is the mean
  // of its bin: reds 0x50 and 0x5E share a bin and give 0x57.
  std::vector<PALETTEENTRY> palette(std::size_t colours) const {
    std::vector<const Bin*> busiest;
    for (const Bin& bin : bins_) {
      // Leaving out empty bins also keeps the divisions by count below from dividing by zero.
      if (bin.count > 0) {
        busiest.push_back(&bin);
      }
    }
    // The stable sort keeps equally busy bins in bin order, so the same images give the same
    // palette.
    std::stable_sort(busiest.begin(), busiest.end(),
                     [](const Bin* a, const Bin* b) { return a->count > b->count; });
    busiest.resize(std::min(busiest.size(), colours));
    std::vector<PALETTEENTRY> entries;
    entries.reserve(busiest.size());
    for (const Bin* bin : busiest) {
      entries.push_back({static_cast<std::uint8_t>(bin->r / bin->count),
                         static_cast<std::uint8_t>(bin->g / bin->count),
                         static_cast<std::uint8_t>(bin->b / bin->count), 0});
    }
    return entries;
  }

private:
  struct Bin {
    std::uint64_t count = 0, b = 0, g = 0, r = 0;
  };
  // One bin for each of the 16 x 16 x 16 combinations. At 32 bytes a bin this is 128 KiB inside
  // the object, which paletteAutoCreate() places on the stack.
  std::array<Bin, 4096> bins_{};
};

// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

/// A RIFF palette file: "RIFF", size, "PAL ", "data", size, then the palette record.
std::vector<std::uint8_t> paletteFile(const std::vector<PALETTEENTRY>& entries) {
  // LogPaletteHeaderSize has to match the four bytes of version and count written below, or the
  // sizes in the file disagree with its contents.
  const auto dataSize = static_cast<std::uint32_t>(LogPaletteHeaderSize + 4 * entries.size());
  std::vector<std::uint8_t> out;
  const auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  // A RIFF size counts what follows the size field itself: the "PAL " and "data" tags and the data
  // size take 12 bytes, and then comes the data.
  putLe32(out, 12 + dataSize);
  tag("PAL ");
  tag("data");
  putLe32(out, dataSize);
  // The count fits in 16 bits because palettes here hold at most kMaxPaletteColours entries.
  const auto count = static_cast<std::uint16_t>(entries.size());
  for (const std::uint16_t half : {PaletteVersion, count}) {
    out.push_back(static_cast<std::uint8_t>(half));
    out.push_back(static_cast<std::uint8_t>(half >> 8));
  }
  for (const PALETTEENTRY& e : entries) {
    out.insert(out.end(), {e.peRed, e.peGreen, e.peBlue, e.peFlags});
  }
  return out;
}

} // namespace

// A message missing from this table is answered with 0. Handlers listed here may rely on a
// connected driver unless handleMessage() exempts their message from its check, so a new exemption
// needs a handler that tests for itself.
const CaptureWindow::MessageHandler CaptureWindow::handlers[] = {
    {WM_CAP_SET_CALLBACK_ERROR, &CaptureWindow::setErrorCallback},
    {WM_CAP_SET_CALLBACK_STATUS, &CaptureWindow::setStatusCallback},
    {WM_CAP_SET_CALLBACK_FRAME, &CaptureWindow::setFrameCallback},
    {WM_CAP_SET_CALLBACK_VIDEOSTREAM, &CaptureWindow::setStreamCallback},
    {WM_CAP_DRIVER_CONNECT, &CaptureWindow::driverConnect},
    {WM_CAP_DRIVER_DISCONNECT, &CaptureWindow::driverDisconnect},
    {WM_CAP_DRIVER_GET_NAME, &CaptureWindow::driverGetName},
    {WM_CAP_DRIVER_GET_CAPS, &CaptureWindow::driverGetCaps},
    {WM_CAP_DLG_VIDEOFORMAT, &CaptureWindow::dialogVideoFormat},
    {WM_CAP_DLG_VIDEOSOURCE, &CaptureWindow::dialogVideoSource},
    {WM_CAP_DLG_VIDEODISPLAY, &CaptureWindow::dialogVideoDisplay},
    {WM_CAP_GET_VIDEOFORMAT, &CaptureWindow::getVideoFormat},
    {WM_CAP_DLG_VIDEOCOMPRESSION, &CaptureWindow::dialogVideoCompression},
    {WM_CAP_SET_PREVIEW, &CaptureWindow::setPreview},
    {WM_CAP_SET_OVERLAY, &CaptureWindow::setOverlay},
    {WM_CAP_SET_PREVIEWRATE, &CaptureWindow::setPreviewRate},
    {WM_CAP_SET_SCALE, &CaptureWindow::setScale},
    {WM_CAP_GRAB_FRAME, &CaptureWindow::grabFrame},
    {WM_CAP_GRAB_FRAME_NOSTOP, &CaptureWindow::grabFrame},
    {WM_CAP_SEQUENCE, &CaptureWindow::sequence},
    {WM_CAP_SEQUENCE_NOFILE, &CaptureWindow::sequenceNoFile},
    {WM_CAP_SET_SEQUENCE_SETUP, &CaptureWindow::setSequenceSetup},
    {WM_CAP_GET_SEQUENCE_SETUP, &CaptureWindow::getSequenceSetup},
    {WM_CAP_STOP, &CaptureWindow::stop},
    {WM_CAP_PAL_SAVE, &CaptureWindow::paletteSave},
    {WM_CAP_PAL_AUTOCREATE, &CaptureWindow::paletteAutoCreate},
    {KORRIN_CAP_GET_FORMATS, &CaptureWindow::getFormats},
    {KORRIN_CAP_SET_FORMAT, &CaptureWindow::setFormat},
    {KORRIN_CAP_GET_CONTROLS, &CaptureWindow::getControls},
    {KORRIN_CAP_SET_CONTROL, &CaptureWindow::setControl},
    {KORRIN_CAP_GET_MODES, &CaptureWindow::getModes},
    {KORRIN_CAP_CHOOSE_MODE, &CaptureWindow::chooseMode},
    {KORRIN_CAP_SET_FRAME_TAP, &CaptureWindow::setFrameTap},
};

CaptureWindow::CaptureWindow(std::int32_t handle, Surface& surface)
    : handle_(handle), surface_(surface), palette_(greyPalette()) {
  // The rest of the setup stays zero, which means no yield and no time limit. sequenceNoFile()
  // refuses that combination, so a host has to send a setup before it can stream.
  setup_.dwRequestMicroSecPerFrame = kDefaultMicroSecPerFrame;
}

CaptureWindow::~CaptureWindow() {
  // The stream's frame function captures `this`, so streaming has to stop before the members it
  // uses go away.
  shutdown();
}

// The answer 0 covers an unknown message, a missing driver and a handler's own refusal alike; the
// sender can't tell them apart.
std::intptr_t CaptureWindow::handleMessage(std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam) {
  // Every request but the connection itself needs a driver. The frame tap is the host's and
  // decides for itself: a host must be able to take its tap back while no driver is connected.
  if (message != WM_CAP_DRIVER_CONNECT && message != KORRIN_CAP_SET_FRAME_TAP && !connected()) {
    return 0;
  }
  for (const MessageHandler& h : handlers) {
    if (h.message == message) {
      return (this->*h.handle)(wParam, lParam);
    }
  }
  return 0;
}

// Takes driverMutex_, which is not recursive, so the caller must not hold it. The answer outlives
// the lock because connecting and disconnecting happen on the host's thread, the same one that
// asks.
bool CaptureWindow::connected() const {
  std::lock_guard lock(driverMutex_);
  return driver_ != nullptr;
}

std::intptr_t CaptureWindow::setErrorCallback(std::uintptr_t, std::intptr_t lParam) {
  return install(errorCallback_, lParam);
}

std::intptr_t CaptureWindow::setStatusCallback(std::uintptr_t, std::intptr_t lParam) {
  return install(statusCallback_, lParam);
}

std::intptr_t CaptureWindow::setFrameCallback(std::uintptr_t, std::intptr_t lParam) {
  return install(frameCallback_, lParam);
}

std::intptr_t CaptureWindow::setStreamCallback(std::uintptr_t, std::intptr_t lParam) {
  return install(streamCallback_, lParam);
}

std::intptr_t CaptureWindow::driverConnect(std::uintptr_t wParam, std::intptr_t) {
  // The old driver goes before the new one is opened, so a failed connection leaves the window
  // with no driver instead of the previous one.
  disconnect();
  // Clamping comes before narrowing: a wParam of 0x100000000 would otherwise turn into index 0 and
  // open the first driver.
  const auto index = static_cast<std::int32_t>(std::min<std::uintptr_t>(wParam, MaxDrivers));
  std::unique_ptr<Driver> driver = DriverRegistry::instance().open(index);
  if (!driver) {
    return 0;
  }
  const std::optional<DriverEntry> entry = DriverRegistry::instance().entry(index);
  {
    // Opening is done outside the lock; just the handover of the finished driver and its
    // description needs it.
    std::lock_guard lock(driverMutex_);
    driver_ = std::move(driver);
    driverItem_ = entry ? entry->item : std::string();
    driverName_ = entry ? entry->name : std::string();
    driverIndex_ = static_cast<std::uint32_t>(index);
  }
  // Counts a full interval from now, so that a due time left from an earlier connection doesn't
  // fire at once.
  nextPreview_ = Clock::now() + previewInterval_;
  rescheduleFrames();
  return 1;
}

void CaptureWindow::disconnect() {
  // The stream is stopped before the lock is taken because streamFrame() needs the same lock:
  // waiting for the thread while holding it would deadlock.
  stream_.stop();
  std::lock_guard lock(driverMutex_);
  driver_.reset();
}

std::intptr_t CaptureWindow::driverDisconnect(std::uintptr_t, std::intptr_t) {
  disconnect();
  // Comes after the disconnection, since nextDue() answers none once the driver is gone.
  rescheduleFrames();
  return 1;
}

// wParam is the buffer size including the terminator. With a size of 5, "Camera" is cut to "Came"
// and still terminated.
std::intptr_t CaptureWindow::driverGetName(std::uintptr_t wParam, std::intptr_t lParam) {
  char* name = pointer<char>(lParam);
  // A size of 0 must be refused here, because wParam - 1 below would wrap round to a huge length.
  if (name == nullptr || wParam == 0) {
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(driverName_.size(), wParam - 1);
  std::memcpy(name, driverName_.data(), n);
  name[n] = '\0';
  return 1;
}

std::intptr_t CaptureWindow::driverGetCaps(std::uintptr_t wParam, std::intptr_t lParam) {
  auto* out = pointer<std::uint8_t>(lParam);
  if (out == nullptr) {
    return 0;
  }
  const std::int32_t dialogs = offeredDialogs();
  CAPDRIVERCAPS caps{};
  caps.wDeviceIndex = driverIndex_;
  {
    std::lock_guard lock(driverMutex_);
    caps.fHasOverlay = driver_->hasOverlay() ? 1 : 0;
  }
  caps.fHasDlgVideoSource = (dialogs & KORRIN32_CAPS_DLG_VIDEOSOURCE) != 0 ? 1 : 0;
  caps.fHasDlgVideoFormat = (dialogs & KORRIN32_CAPS_DLG_VIDEOFORMAT) != 0 ? 1 : 0;
  caps.fHasDlgVideoDisplay = (dialogs & KORRIN32_CAPS_DLG_VIDEODISPLAY) != 0 ? 1 : 0;
  caps.fCaptureInitialized = 1;
  // A shorter buffer receives the leading fields, and a longer one keeps its remaining bytes
  // unchanged.
  std::memcpy(out, &caps, std::min<std::size_t>(wParam, sizeof caps));
  return 1;
}

// A capsBit of 0 skips the check of the offered dialogs. driverMutex_ is not held while the dialog
// is shown, so a running capture can go on delivering frames.
std::intptr_t CaptureWindow::dialog(std::int32_t kind, std::int32_t capsBit) {
  if (capsBit != 0 && (offeredDialogs() & capsBit) == 0) {
    return 0;
  }
  return showDialog(handle_, kind, driverItem_.c_str());
}

std::intptr_t CaptureWindow::dialogVideoFormat(std::uintptr_t, std::intptr_t) {
  return dialog(KORRIN32_DLG_VIDEOFORMAT, KORRIN32_CAPS_DLG_VIDEOFORMAT);
}

std::intptr_t CaptureWindow::dialogVideoSource(std::uintptr_t, std::intptr_t) {
  return dialog(KORRIN32_DLG_VIDEOSOURCE, KORRIN32_CAPS_DLG_VIDEOSOURCE);
}

std::intptr_t CaptureWindow::dialogVideoDisplay(std::uintptr_t, std::intptr_t) {
  return dialog(KORRIN32_DLG_VIDEODISPLAY, KORRIN32_CAPS_DLG_VIDEODISPLAY);
}

// There is no capability bit for compression: whether it shows is the provider's answer.
std::intptr_t CaptureWindow::dialogVideoCompression(std::uintptr_t, std::intptr_t) {
  return dialog(KORRIN32_DLG_VIDEOCOMPRESSION, 0);
}

// Builds a bitmap header followed by its grey colour table. A null lParam asks for the size
// needed: 256 table entries give 40 + 256 * 4 = 1064 bytes. Otherwise the result is the number of
// bytes copied, which is less than the full size when the buffer is short.
std::intptr_t CaptureWindow::getVideoFormat(std::uintptr_t wParam, std::intptr_t lParam) {
  VideoFormat format;
  {
    // The format is copied under the lock, and the description is then built from the copy without
    // holding up a streaming capture.
    std::lock_guard lock(driverMutex_);
    format = driver_->format();
  }
  const std::size_t entries = colourTableEntries(format);
  std::vector<std::uint8_t> description(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = format.width;
  header.biHeight = format.height;
  header.biPlanes = 1;
  header.biBitCount = format.bitCount;
  header.biCompression = format.compression;
  header.biSizeImage = static_cast<std::uint32_t>(frameBytes(format));
  header.biClrUsed = static_cast<std::uint32_t>(entries);
  std::memcpy(description.data(), &header, sizeof header);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t level = greyLevel(format, i);
    const RGBQUAD quad{level, level, level, 0};
    std::memcpy(&description[sizeof header + i * sizeof quad], &quad, sizeof quad);
  }
  auto* out = pointer<std::uint8_t>(lParam);
  if (out == nullptr) {
    return static_cast<std::intptr_t>(description.size());
  }
  const std::size_t n = std::min<std::size_t>(wParam, description.size());
  std::memcpy(out, description.data(), n);
  return static_cast<std::intptr_t>(n);
}

std::intptr_t CaptureWindow::setPreview(std::uintptr_t wParam, std::intptr_t) {
  preview_ = wParam != 0;
  // The first frame after switching preview on comes one whole interval later. Sending the message
  // again while preview runs also restarts that wait.
  nextPreview_ = Clock::now() + previewInterval_;
  rescheduleFrames();
  return 1;
}

// Streaming does the overlay's work here; the request tells whether the driver can overlay.
std::intptr_t CaptureWindow::setOverlay(std::uintptr_t, std::intptr_t) {
  std::lock_guard lock(driverMutex_);
  return driver_->hasOverlay() ? 1 : 0;
}

std::intptr_t CaptureWindow::setPreviewRate(std::uintptr_t wParam, std::intptr_t) {
  // The rate is an interval in milliseconds. The clamp keeps the conversion and the addition to
  // the clock below in range; an interval of 0 suspends preview without clearing preview_.
  previewInterval_ = std::chrono::milliseconds(std::min<std::uintptr_t>(wParam, INT32_MAX));
  nextPreview_ = Clock::now() + previewInterval_;
  rescheduleFrames();
  return 1;
}

std::intptr_t CaptureWindow::setScale(std::uintptr_t wParam, std::intptr_t) {
  scale_ = wParam != 0;
  return 1;
}

// The window shows the live picture through preview; a grab only delivers, so that a host's
// snapshot costs one copy of the frame.
std::intptr_t CaptureWindow::grabFrame(std::uintptr_t, std::intptr_t) {
  return deliverFrame(false) ? 1 : 0;
}

// No message sets a capture file, so there is nowhere to capture to.
std::intptr_t CaptureWindow::sequence(std::uintptr_t, std::intptr_t) {
  return 0;
}

std::intptr_t CaptureWindow::sequenceNoFile(std::uintptr_t, std::intptr_t) {
  const std::uint32_t period = setup_.dwRequestMicroSecPerFrame != 0
                                   ? setup_.dwRequestMicroSecPerFrame
                                   : kDefaultMicroSecPerFrame;
  // wTimeLimit is in seconds and counts only when fLimitEnabled is set: 10 becomes 10000 ms. An
  // enabled limit of 0 seconds ends up the same as no limit.
  const std::chrono::milliseconds limit(setup_.fLimitEnabled != 0
                                            ? std::chrono::seconds(setup_.wTimeLimit)
                                            : std::chrono::seconds(0));
  // Without yield the request returns when the capture ends; with no time limit it never would.
  if (setup_.fYield == 0 && limit.count() == 0) {
    return 0;
  }
  status(IDS_CAP_BEGIN, "Capture start");
  // The function runs on the stream's thread. driverMutex_ is not held here, so streamFrame() can
  // take it while join() below waits.
  stream_.start(std::chrono::microseconds(period), limit, [this] { streamFrame(); });
  // Without yield the host's thread stays here until the capture ends, and preview is not served
  // meanwhile. With yield the request returns at once and sends no end status from here.
  if (setup_.fYield == 0) {
    stream_.join();
    status(IDS_CAP_END, "Capture end");
  }
  return 1;
}

std::intptr_t CaptureWindow::setSequenceSetup(std::uintptr_t wParam, std::intptr_t lParam) {
  const auto* in = pointer<const std::uint8_t>(lParam);
  if (in == nullptr) {
    return 0;
  }
  // A short structure replaces just the leading bytes, and the later fields keep their earlier
  // values.
  std::memcpy(&setup_, in, std::min<std::size_t>(wParam, sizeof setup_));
  return 1;
}

std::intptr_t CaptureWindow::getSequenceSetup(std::uintptr_t wParam, std::intptr_t lParam) {
  auto* out = pointer<std::uint8_t>(lParam);
  if (out == nullptr) {
    return 0;
  }
  std::memcpy(out, &setup_, std::min<std::size_t>(wParam, sizeof setup_));
  return 1;
}

std::intptr_t CaptureWindow::stop(std::uintptr_t, std::intptr_t) {
  // The driver stays connected, so preview and grabs carry on after the stream has stopped.
  stream_.stop();
  return 1;
}

std::intptr_t CaptureWindow::paletteSave(std::uintptr_t, std::intptr_t lParam) {
  PlainFile file(pointer<const char>(lParam), PlainFile::Mode::Write);
  const std::vector<std::uint8_t> bytes = paletteFile(palette_);
  // Closing is part of the result, since buffered data can still fail to reach the disk at that
  // point.
  return file.write(bytes.data(), bytes.size()) && file.close() ? 1 : 0;
}

std::intptr_t CaptureWindow::paletteAutoCreate(std::uintptr_t wParam, std::intptr_t lParam) {
  // A negative lParam would become a huge count in the cast below, and 0 would produce an empty
  // palette.
  if (wParam == 0 || lParam <= 0) {
    return 0;
  }
  const std::size_t colours = std::min(static_cast<std::size_t>(lParam), kMaxPaletteColours);
  ColourCensus census;
  bool sampled = false;
  {
    // Held across all the grabs so that the format can't change under the image buffer, whose size
    // is computed from it once. A streaming capture waits for the whole run.
    std::lock_guard lock(driverMutex_);
    const VideoFormat format = driver_->format();
    std::vector<std::uint8_t> image(3 * static_cast<std::size_t>(format.width) *
                                    static_cast<std::size_t>(format.height));
    for (std::uintptr_t i = 0; i < std::min(wParam, kMaxPaletteFrames); ++i) {
      Frame frame;
      // A frame that can't be grabbed or decoded is skipped but still uses up one of the wParam
      // attempts.
      if (driver_->grab(frame) && decodeToBgr24(format, frame.bytes, image)) {
        census.add(image);
        sampled = true;
      }
    }
  }
  // With no usable frame the previous palette stays in place.
  if (!sampled) {
    return 0;
  }
  palette_ = census.palette(colours);
  return 1;
}

std::intptr_t CaptureWindow::getFormats(std::uintptr_t, std::intptr_t lParam) {
  auto* out = pointer<std::vector<VideoFormat>>(lParam);
  if (out == nullptr) {
    return 0;
  }
  std::lock_guard lock(driverMutex_);
  *out = driver_->formats();
  return 1;
}

// The next grab and preview frame take the new format from the driver; the host learns it
// through the format query.
std::intptr_t CaptureWindow::setFormat(std::uintptr_t wParam, std::intptr_t) {
  std::lock_guard lock(driverMutex_);
  return driver_->selectFormat(wParam) ? 1 : 0;
}

std::intptr_t CaptureWindow::getModes(std::uintptr_t, std::intptr_t lParam) {
  auto* out = pointer<std::vector<CameraMode>>(lParam);
  if (out == nullptr) {
    return 0;
  }
  std::lock_guard lock(driverMutex_);
  *out = driver_->modes();
  return 1;
}

// Chosen and switched under one lock, so no grab sees the modes change in between.
std::intptr_t CaptureWindow::chooseMode(std::uintptr_t, std::intptr_t lParam) {
  // The structure goes both ways: the request is read from it, and `chosen` is written only when
  // the driver has switched. After a 0 it is unchanged.
  auto* choice = pointer<ModeChoice>(lParam);
  if (choice == nullptr) {
    return 0;
  }
  std::lock_guard lock(driverMutex_);
  // The namespace is spelled out because this member function hides the free function of the same
  // name.
  const std::optional<CameraMode> mode = platform::chooseMode(driver_->modes(), choice->request);
  if (!mode || !driver_->selectMode(*mode)) {
    return 0;
  }
  // The camera may have answered with another size than the mode's.
  choice->chosen = {driver_->format(), mode->frameRate};
  return 1;
}

std::intptr_t CaptureWindow::getControls(std::uintptr_t, std::intptr_t lParam) {
  auto* out = pointer<std::vector<DriverControl>>(lParam);
  if (out == nullptr) {
    return 0;
  }
  std::lock_guard lock(driverMutex_);
  *out = driver_->controls();
  return 1;
}

std::intptr_t CaptureWindow::setControl(std::uintptr_t wParam, std::intptr_t lParam) {
  std::lock_guard lock(driverMutex_);
  // lParam is signed, so a negative control value survives the narrowing as long as it fits in 32
  // bits.
  return driver_->setControl(static_cast<std::int32_t>(wParam), static_cast<std::int32_t>(lParam))
             ? 1
             : 0;
}

// The tap is installed and removed on the host's thread, which is also the one that hands it
// frames: it needs no lock of its own.
std::intptr_t CaptureWindow::setFrameTap(std::uintptr_t, std::intptr_t lParam) {
  const auto* request = pointer<const FrameTapRequest>(lParam);
  // A null callback or an interval of 0 means removal, and removal is allowed without a driver.
  // Installing needs one, and a null lParam is refused either way.
  const bool removes =
      request != nullptr && (request->callback == nullptr || request->interval.count() == 0);
  if (request == nullptr || (!removes && !connected())) {
    return 0;
  }
  tap_.set(*request, Clock::now());
  rescheduleFrames();
  return 1;
}

// Serves the frame callback first, then for a preview the tap and the surface, all from one grab
// under one lock. Returns false when there is no driver or the grab fails, and only the failed
// grab reaches the error callback.
bool CaptureWindow::deliverFrame(bool preview) {
  std::lock_guard lock(driverMutex_);
  if (!driver_) {
    return false;
  }
  Frame frame;
  if (!driver_->grab(frame)) {
    // The slot is loaded once into a local, so the pointer tested is the one called even if the
    // slot changes in between.
    if (const CapErrorCallback error = errorCallback_.load()) {
      error(handle_, IDS_CAP_VIDEO_READ_ERROR, "The video frame could not be read.");
    }
    return false;
  }
  const auto size = static_cast<std::uint32_t>(frame.bytes.size());
  // The header lives on this stack frame and points at the driver's bytes, so a callback has to
  // copy what it wants to keep.
  const VIDEOHDR header{frame.bytes.data(), size, size, frame.timeCaptured, 0};
  if (const CapVideoCallback callback = frameCallback_.load()) {
    callback(handle_, &header);
  }
  if (preview) {
    const Clock::time_point now = Clock::now();
    // Letting the tap share the preview's frame saves it a separate grab.
    if (tap_.wantsPreviewFrame(now, previewInterval_)) {
      tap_.hand(handle_, driver_->format(), frame.bytes, now);
    }
    drawFrame(driver_->format(), frame.bytes);
  }
  return true;
}

// The tap only reads its frame before the call returns, so the driver lends it where it lies.
void CaptureWindow::tapFrame(Clock::time_point now) {
  std::lock_guard lock(driverMutex_);
  const bool lent = driver_ && driver_->lend([this, now](const Frame& frame) {
    tap_.hand(handle_, driver_->format(), frame.bytes, now);
  });
  // Covers both a missing driver and a frame it couldn't lend. The tap is told the time of the
  // attempt; the error callback is not involved.
  if (!lent) {
    tap_.missed(now);
  }
}

// Runs with driverMutex_ held by deliverFrame(), which keeps `bytes` valid. A frame that can't be
// decoded leaves the surface as it was.
void CaptureWindow::drawFrame(const VideoFormat& format, std::span<const std::uint8_t> bytes) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(format.width);
  std::span<const std::uint8_t> image = bytes;
  if (format.layout != FrameLayout::Bgr24) {
    // The buffer is a member so that successive frames of one size reuse its memory.
    previewImage_.resize(rowBytes * static_cast<std::size_t>(format.height));
    if (!decodeToBgr24(format, bytes, previewImage_)) {
      return;
    }
    image = previewImage_;
  }
  if (!scale_) {
    surface_.stretch({0, 0, format.width, format.height},
                     {image.data(), format.width, format.height, 24, rowBytes});
    return;
  }
  // Scaled into the window with its aspect kept, centred: a 16:9 camera in a 4:3 window gets
  // black bands above and below (one black pixel stretched over each) instead of a squeezed
  // picture.
  const std::int64_t across = std::int64_t{surface_.width()} * format.height;
  // Comparing the two products compares the aspect ratios without rounding, and 64 bits keep them
  // from overflowing. A 1280x720 camera in a 640x480 window gives across = 460800 and down =
  // 614400. The picture becomes 460800 / 1280 = 360 high at y = 60, with bands of 60 rows above
  // and below.
  const std::int64_t down = std::int64_t{surface_.height()} * format.width;
  Rect dest{0, 0, surface_.width(), surface_.height()};
  Rect bandBefore{};
  Rect bandAfter{};
  if (across > down) { // the window is wider: bands left and right
    // The divisor can't be 0 here: with sizes that aren't negative, across exceeds down only if
    // format.height is above 0. The same holds for format.width in the other branch.
    dest.width = static_cast<std::int32_t>(down / format.height);
    dest.x = (surface_.width() - dest.width) / 2;
    bandBefore = {0, 0, dest.x, surface_.height()};
    // The second band takes whatever is left, so an odd remainder is covered too: a picture 75
    // wide in a window of 100 has bands of 12 and 13.
    bandAfter = {dest.x + dest.width, 0, surface_.width() - dest.x - dest.width, surface_.height()};
  } else if (down > across) {
    dest.height = static_cast<std::int32_t>(across / format.width);
    dest.y = (surface_.height() - dest.height) / 2;
    bandBefore = {0, 0, surface_.width(), dest.y};
    bandAfter = {0, dest.y + dest.height, surface_.width(),
                 surface_.height() - dest.y - dest.height};
  }
  // One 24-bit pixel needs three bytes; the fourth pads the row to the stride of 4 passed below.
  static constexpr std::array<std::uint8_t, 4> kBlack{};
  for (const Rect& band : {bandBefore, bandAfter}) {
    if (band.width > 0 && band.height > 0) {
      surface_.stretch(band, {kBlack.data(), 1, 1, 24, kBlack.size()});
    }
  }
  surface_.stretch(dest, {image.data(), format.width, format.height, 24, rowBytes});
}

// Runs on the stream's thread. A failed grab is passed over without an error callback, and the
// frame goes neither to the surface nor to the tap.
void CaptureWindow::streamFrame() {
  std::lock_guard lock(driverMutex_);
  Frame frame;
  if (!driver_ || !driver_->grab(frame)) {
    return;
  }
  const auto size = static_cast<std::uint32_t>(frame.bytes.size());
  const VIDEOHDR header{frame.bytes.data(), size, size, frame.timeCaptured, 0};
  if (const CapVideoCallback callback = streamCallback_.load()) {
    callback(handle_, &header);
  }
}

void CaptureWindow::status(std::int32_t id, const char* text) {
  if (const CapStatusCallback callback = statusCallback_.load()) {
    callback(handle_, id, text);
  }
}

std::optional<PreviewSchedule> CaptureWindow::previewSchedule() const {
  // An interval of 0 has to count as no schedule, or every call of serveIfDue() would find a frame
  // due.
  if (!preview_ || previewInterval_.count() == 0 || !connected()) {
    return std::nullopt;
  }
  return PreviewSchedule{nextPreview_, previewInterval_};
}

// The preview schedule is passed on so that the tap can take the coming preview frames into
// account when it says whether it needs a grab of its own.
std::optional<CaptureWindow::Clock::time_point>
CaptureWindow::nextOwnTapGrab(const std::optional<PreviewSchedule>& preview) const {
  return connected() ? tap_.nextOwnGrab(preview) : std::nullopt;
}

std::optional<CaptureWindow::Clock::time_point> CaptureWindow::nextDue() const {
  const std::optional<PreviewSchedule> preview = previewSchedule();
  const std::optional<Clock::time_point> ownGrab = nextOwnTapGrab(preview);
  if (preview && ownGrab) {
    return std::min(preview->next, *ownGrab);
  }
  return preview ? std::optional(preview->next) : ownGrab;
}

// Preview goes first when both are due, and the tap may take that same frame. A tap still in need
// of its own grab gets it on a later call. Returns false when only the tap was served.
bool CaptureWindow::serveIfDue(Clock::time_point now) {
  const std::optional<PreviewSchedule> preview = previewSchedule();
  if (preview && now >= preview->next) {
    // Advancing from the due time keeps the rhythm. With 200 ms and a frame due at 1000, a call at
    // 1050 sets 1200; a call at 1450 finds 1200 already past and sets 1650. This happens before
    // the delivery, so a failed grab also waits for the next interval.
    nextPreview_ += previewInterval_;
    if (nextPreview_ <= now) {
      nextPreview_ =
          now + previewInterval_; // missed intervals are dropped, not delivered in a burst
    }
    return deliverFrame(true);
  }
  if (const std::optional<Clock::time_point> ownGrab = nextOwnTapGrab(preview);
      ownGrab && now >= *ownGrab) {
    tapFrame(now);
  }
  return false;
}

void CaptureWindow::shutdown() {
  // The destructor comes here again after an explicit shutdown, so disconnect() has to cope with a
  // window that has already let go of its driver.
  disconnect();
}

} // namespace korrin::platform
