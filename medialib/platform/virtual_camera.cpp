/*
 * Turns an item such as "mjpeg-1280x720,replay=10" into a choice of camera and plays that camera
 * without hardware. findVirtualCamera looks up the model and checks the options; the constructor
 * builds the frame sources from the result. Both grab and lend go through next(), which numbers
 * the frame, has render() draw it or takes it from the replay slots, and may then cut it short.
 * The controls change the look of the pattern and empty those slots, so that old frames are not
 * shown again.
 */
#include "platform/virtual_camera.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <string>
#include <system_error>

#include "korrin32.h"

namespace korrin::platform {
namespace {

using L = FrameLayout;

// Bit count and compression are what the camera reports, while the layout alone selects the
// decoder. The two can vary apart: Rgb555 appears with compression 0 and with the CQ16 code.
constexpr VirtualCameraModel models[] = {
    {"rgb24-160x120", "Korrin32 Virtual Camera 160 x 120 RGB24", {160, 120, 24, 0, L::Bgr24}},
    {"rgb24-320x240", "Korrin32 Virtual Camera 320 x 240 RGB24", {320, 240, 24, 0, L::Bgr24}},
    {"rgb24-640x480", "Korrin32 Virtual Camera 640 x 480 RGB24", {640, 480, 24, 0, L::Bgr24}},
    {"rgb555-160x120", "Korrin32 Virtual Camera 160 x 120 RGB555", {160, 120, 16, 0, L::Rgb555}},
    {"rgb555-320x240", "Korrin32 Virtual Camera 320 x 240 RGB555", {320, 240, 16, 0, L::Rgb555}},
    {"yvu9-160x120",
     "Korrin32 Virtual Camera 160 x 120 YVU9",
     {160, 120, 9, KORRIN32_FOURCC_YVU9, L::Yvu9}},
    {"yvu9-320x240",
     "Korrin32 Virtual Camera 320 x 240 YVU9",
     {320, 240, 9, KORRIN32_FOURCC_YVU9, L::Yvu9}},
    {"quickcam4", "QuickCam Virtual 4-bit grey", {160, 120, 4, 0, L::Grey4Inverted}},
    {"quickcam6", "QuickCam Virtual 6-bit grey", {160, 120, 8, 0, L::Grey6Inverted}},
    {"colorquickcam16",
     "Color QuickCam Virtual 16-bit",
     {160, 120, 16, KORRIN32_FOURCC_CQ16, L::Rgb555}},
    {"grey8-160x120", "Korrin32 Virtual Camera 160 x 120 grey", {160, 120, 8, 0, L::Grey8}},
    {"pal-96x72",
     "Korrin32 Virtual Camera 96 x 72 PAL",
     {96, 72, 24, KORRIN32_FOURCC_PAL1, L::Bgr24}},
    // The sizes and formats of today's cameras; MJPEG frames as UVC cameras send them.
    {"yuyv-1280x720",
     "Korrin32 Virtual Camera 1280 x 720 YUYV",
     {1280, 720, 16, KORRIN32_FOURCC_YUYV, L::Yuyv}},
    {"yuyv-1920x1080",
     "Korrin32 Virtual Camera 1920 x 1080 YUYV",
     {1920, 1080, 16, KORRIN32_FOURCC_YUYV, L::Yuyv}},
    {"nv12-1920x1080",
     "Korrin32 Virtual Camera 1920 x 1080 NV12",
     {1920, 1080, 12, KORRIN32_FOURCC_NV12, L::Nv12}},
    {"mjpeg-1280x720",
     "Korrin32 Virtual Camera 1280 x 720 MJPEG",
     {1280, 720, 24, KORRIN32_FOURCC_MJPG, L::Mjpeg}},
    {"mjpeg-1920x1080",
     "Korrin32 Virtual Camera 1920 x 1080 MJPEG",
     {1920, 1080, 24, KORRIN32_FOURCC_MJPG, L::Mjpeg}},
    {"rgb24-3840x2160", "Korrin32 Virtual Camera 3840 x 2160 RGB24", {3840, 2160, 24, 0, L::Bgr24}},
};

// Counts from local midnight, so 13:05:09 gives 46800 + 300 + 9 = 47109. localtime_r fills the
// caller's own struct instead of a buffer shared between threads.
std::uint32_t localSecondsOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

} // namespace

// Refuses the whole item at the first part it cannot use. The model in the result points into the
// constant table, so it stays valid for the life of the process.
std::optional<VirtualCameraChoice> findVirtualCamera(std::string_view name) {
  const std::size_t firstOption = name.find(',');
  const std::string_view modelName = name.substr(0, firstOption);
  const auto* model = std::ranges::find(models, modelName, &VirtualCameraModel::name);
  if (model == std::end(models)) {
    return std::nullopt;
  }
  VirtualCameraChoice choice{model, std::nullopt};
  // The options keep their leading comma, because the option prefixes begin with one; the search
  // for the next comma therefore starts at position 1. A trailing comma leaves the option ",",
  // which matches no prefix and is refused.
  std::string_view options =
      firstOption == std::string_view::npos ? std::string_view{} : name.substr(firstOption);
  while (!options.empty()) {
    const std::size_t end = options.find(',', 1);
    const std::string_view option = options.substr(0, end);
    options = end == std::string_view::npos ? std::string_view{} : options.substr(end);
    if (option.starts_with(SceneOption)) {
      choice.scene = findTestScene(option.substr(SceneOption.size()));
      if (!choice.scene || !SceneFrames::supports(model->format)) {
        return std::nullopt;
      }
    } else if (option.starts_with(CorruptOption) && model->format.layout == L::Mjpeg) {
      const std::string_view every = option.substr(CorruptOption.size());
      const auto [last, error] =
          std::from_chars(every.data(), every.data() + every.size(), choice.corruptEvery);
      // The whole text must be a number: "2x" stops before its end, while an empty, negative or
      // overflowing count sets an error.
      if (error != std::errc{} || last != every.data() + every.size() || choice.corruptEvery < 1) {
        return std::nullopt;
      }
    } else if (option.starts_with(ReplayOption)) {
      const std::string_view count = option.substr(ReplayOption.size());
      const auto [last, error] =
          std::from_chars(count.data(), count.data() + count.size(), choice.replayFrames);
      // The budget is divided by the frame size rather than the count multiplied, so a huge count
      // cannot overflow. At 1280 x 720 an MJPEG frame counts as 2764800 bytes, which allows 24
      // frames of the 64 MiB.
      if (error != std::errc{} || last != count.data() + count.size() || choice.replayFrames < 1 ||
          choice.replayFrames > ReplayBudgetBytes / frameBytes(model->format)) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return choice;
}

// The parts come in a fixed order whatever the order in the item, for example "Korrin32 Virtual
// Camera 1280 x 720 MJPEG, one frame in 2 cut short, 10 frames replayed".
std::string virtualCameraName(const VirtualCameraChoice& choice) {
  std::string name(choice.model->driverName);
  if (choice.scene) {
    name.append(", scene ").append(choice.scene->name);
  }
  if (choice.corruptEvery > 0) {
    name.append(", one frame in ").append(std::to_string(choice.corruptEvery)).append(" cut short");
  }
  if (choice.replayFrames > 0) {
    name.append(", ").append(std::to_string(choice.replayFrames)).append(" frames replayed");
  }
  return name;
}

VirtualCamera::VirtualCamera(const VirtualCameraChoice& choice)
    : model_(*choice.model), pattern_(model_.format), corruptEvery_(choice.corruptEvery),
      connected_(std::chrono::steady_clock::now()) {
  // Makes one empty slot per replayed frame, where empty means not drawn yet. With no replay the
  // vector stays empty, which tells next() to draw every frame.
  replay_.resize(choice.replayFrames);
  if (choice.scene) {
    scene_.emplace(model_.format, *choice.scene);
  }
}

std::vector<DriverControl> VirtualCamera::controls() const {
  return {
      {BrightnessControl, ControlKind::Integer, "Brightness", -128, 127, 1, 0, brightness_, {}},
      {PatternControl,
       ControlKind::Menu,
       "Pattern",
       0,
       1,
       1,
       0,
       static_cast<std::int32_t>(patternKind_),
       {"Colour bars", "Grey bars"}},
  };
}

// Takes the permitted range from controls(), so the limits are stated once. A value outside it or
// an unknown id returns false and changes nothing; the menu's range of 0 to 1 also bounds the cast
// to PatternKind.
bool VirtualCamera::setControl(std::int32_t id, std::int32_t value) {
  for (const DriverControl& control : controls()) {
    if (control.id != id) {
      continue;
    }
    if (value < control.minimum || value > control.maximum) {
      return false;
    }
    if (id == BrightnessControl) {
      brightness_ = value;
    } else {
      patternKind_ = static_cast<PatternKind>(value);
    }
    pattern_.setLook(patternKind_, brightness_);
    // Kept frames show the old look; they are drawn again as they come round.
    for (std::vector<std::uint8_t>& kept : replay_) {
      kept.clear();
    }
    return true;
  }
  return false;
}

// The scene gets the time since connecting in seconds, 2500 ms becoming 2.5, whereas the pattern
// gets the local time of day.
std::span<const std::uint8_t> VirtualCamera::render(std::uint32_t number,
                                                    std::uint32_t timeCaptured) {
  // A scene plays from the moment the camera was connected, as a real one would go on.
  return scene_ ? scene_->render(number, timeCaptured / 1000.0)
                : pattern_.render(number, localSecondsOfDay());
}

bool VirtualCamera::grab(Frame& frame) {
  frame = next(true);
  return true;
}

// A kept frame stands for the buffer a real camera's driver filled: lent, it is read in place.
bool VirtualCamera::lend(const std::function<void(const Frame&)>& use) {
  // With a replay the bytes are the kept frame itself, so a setControl call, which clears the
  // slots, ends their validity.
  use(next(false));
  return true;
}

Frame VirtualCamera::next(bool copied) {
  Frame frame;
  frame.timeCaptured = millisecondsSince(connected_);
  const std::uint32_t number = frameNumber_++;
  if (replay_.empty()) {
    frame.bytes = render(number, frame.timeCaptured);
  } else {
    // Frames go round the slots by number: with 10 slots, frame 23 uses slot 3. A slot emptied by
    // setControl is redrawn with the current number and time.
    std::vector<std::uint8_t>& kept = replay_[number % replay_.size()];
    if (kept.empty()) {
      const std::span<const std::uint8_t> drawn = render(number, frame.timeCaptured);
      kept.assign(drawn.begin(), drawn.end());
    }
    // A real driver's frame is copied out of the buffer the camera filled; so is a kept one.
    if (copied) {
      delivered_.assign(kept.begin(), kept.end());
      frame.bytes = delivered_;
    } else {
      frame.bytes = kept;
    }
  }
  // frameNumber_ is already one ahead here, so frames count from 1 and a setting of 2 cuts the
  // second, fourth and so on. Only the view is shortened; a kept frame stays whole for its next
  // round.
  if (corruptEvery_ > 0 && frameNumber_ % corruptEvery_ == 0) {
    frame.bytes = frame.bytes.first(frame.bytes.size() / 2);
  }
  return frame;
}

} // namespace korrin::platform
