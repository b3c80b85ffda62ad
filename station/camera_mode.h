#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantelo {

struct Settings;
struct StationContext;

/// The mode the [Camera] settings ask the camera for, in the library's terms.
struct CameraRequest {
  int32_t width = 0; ///< 0 with height 0: the largest offered up to 1920 x 1080
  int32_t height = 0;
  int32_t pixels = 0;    ///< a KORRIN32_PIXELS_* format, AUTO for "auto"
  int32_t frameRate = 0; ///< 0: the highest offered up to 30
  /// Size=320x240: the camera stays in the format it connects in, larger formats are refused and
  /// the picture buffers keep their 230,400 bytes, as before the camera's own sizes were taken.
  bool classic = false;
};

/// The request the settings make; nothing, with the reason in `error`, for a Size or Format the
/// station does not know (the camera then keeps the format it connects in).
[[nodiscard]] std::optional<CameraRequest> ReadCameraRequest(const Settings& settings,
                                                             QString& error);

/// Switches the connected camera to the mode the settings ask for and sets the largest picture
/// the grab accepts; a size or rate the camera does not offer takes the nearest, which the debug
/// window is told once. Start-up and the options' Apply share this.
void ChooseCameraMode(StationContext& ctx);

/// The [Camera] values as the format dialog shows and chooses them, in the settings' words.
struct CameraChoice {
  QString size = QStringLiteral("largest"); ///< or "WIDTHxHEIGHT"
  QString format = QStringLiteral("auto");  ///< or a format word
  int32_t frameRate = 0;                    ///< 0: the highest
};

/// What the options dialog and the format dialog hand each other. The format dialog is opened
/// by the library, which passes it nothing of the station: before opening it, the options dialog
/// puts the values it holds here; on OK the dialog leaves the user's choice and sets `chosen`.
struct FormatDialogExchange {
  CameraChoice values;
  bool chosen = false;
};
[[nodiscard]] FormatDialogExchange& TheFormatDialogExchange();

/// The Format word of a KORRIN32_PIXELS_* format, empty for one the settings cannot name.
[[nodiscard]] QString CameraFormatWord(int32_t pixels);

/// Bytes a 24-bit picture of the format takes, 0 for a size out of range.
[[nodiscard]] int64_t PictureBytes(int32_t width, int32_t height);

/// Sizes PictureBuffer and the library's image buffer for a width x height
/// format at 24 bits (never below 230,400 bytes); nothing is allocated while they already have
/// that size. False when the library could not allocate its buffer.
[[nodiscard]] bool FitPictureBuffers(StationContext& ctx, int32_t width, int32_t height);

} // namespace vantelo
