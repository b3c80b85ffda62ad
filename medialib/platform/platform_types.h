#pragma once

#include <cstdint>

// The records and numbers that hosts of the capture-window interface exchange with it, written
// from their documented layouts and values.
namespace korrin::platform {

/// Capture messages a capture window answers.
enum CaptureMessage : std::uint32_t {
  WM_CAP_SET_CALLBACK_ERROR = 1026,
  WM_CAP_SET_CALLBACK_STATUS = 1027,
  WM_CAP_SET_CALLBACK_FRAME = 1029,
  WM_CAP_SET_CALLBACK_VIDEOSTREAM = 1030,
  WM_CAP_DRIVER_CONNECT = 1034,
  WM_CAP_DRIVER_DISCONNECT = 1035,
  WM_CAP_DRIVER_GET_NAME = 1036,
  WM_CAP_DRIVER_GET_CAPS = 1038,
  WM_CAP_DLG_VIDEOFORMAT = 1065,
  WM_CAP_DLG_VIDEOSOURCE = 1066,
  WM_CAP_DLG_VIDEODISPLAY = 1067,
  WM_CAP_GET_VIDEOFORMAT = 1068,
  WM_CAP_DLG_VIDEOCOMPRESSION = 1070,
  WM_CAP_SET_PREVIEW = 1074,
  WM_CAP_SET_OVERLAY = 1075,
  WM_CAP_SET_PREVIEWRATE = 1076,
  WM_CAP_SET_SCALE = 1077,
  WM_CAP_GRAB_FRAME = 1084,
  WM_CAP_GRAB_FRAME_NOSTOP = 1085,
  WM_CAP_SEQUENCE = 1086,
  WM_CAP_SEQUENCE_NOFILE = 1087,
  WM_CAP_SET_SEQUENCE_SETUP = 1088,
  WM_CAP_GET_SEQUENCE_SETUP = 1089,
  WM_CAP_STOP = 1092,
  WM_CAP_PAL_SAVE = 1105,
  WM_CAP_PAL_AUTOCREATE = 1107,
  // The library's own requests, for the drivers' dialogs and the frame tap; their parameters are
  // the library's internal types and never cross the exported interface.
  KORRIN_CAP_GET_FORMATS = 1200,   ///< lParam: std::vector<VideoFormat>* to fill
  KORRIN_CAP_SET_FORMAT = 1201,    ///< wParam: index into the formats
  KORRIN_CAP_GET_CONTROLS = 1202,  ///< lParam: std::vector<DriverControl>* to fill
  KORRIN_CAP_SET_CONTROL = 1203,   ///< wParam: control id, lParam: value
  KORRIN_CAP_GET_MODES = 1204,     ///< lParam: std::vector<CameraMode>* to fill
  KORRIN_CAP_CHOOSE_MODE = 1205,   ///< lParam: ModeChoice*; answers 1 when the driver switched
  KORRIN_CAP_SET_FRAME_TAP = 1206, ///< lParam: const FrameTapRequest*
};

/// Status numbers a capture window reports to its status callback.
enum CaptureStatus : std::int32_t {
  IDS_CAP_BEGIN = 300,
  IDS_CAP_END = 301,
};

/// Error numbers a capture window reports to its error callback.
enum CaptureError : std::int32_t {
  IDS_CAP_VIDEO_READ_ERROR = 434,
};

/// Header of one delivered frame.
struct VIDEOHDR {
  const std::uint8_t* lpData;
  std::uint32_t dwBufferLength;
  std::uint32_t dwBytesUsed;
  std::uint32_t dwTimeCaptured; ///< milliseconds since the capture started
  std::uint32_t dwFlags;
};

struct CAPDRIVERCAPS {
  std::uint32_t wDeviceIndex;
  std::int32_t fHasOverlay;
  std::int32_t fHasDlgVideoSource;
  std::int32_t fHasDlgVideoFormat;
  std::int32_t fHasDlgVideoDisplay;
  std::int32_t fCaptureInitialized;
  std::int32_t fDriverSuppliesPalettes;
  std::int32_t hVideoIn;
  std::int32_t hVideoOut;
  std::int32_t hVideoExtIn;
  std::int32_t hVideoExtOut;
};
static_assert(sizeof(CAPDRIVERCAPS) == 44);

struct CAPTUREPARMS {
  std::uint32_t dwRequestMicroSecPerFrame;
  std::int32_t fMakeUserHitOKToCapture;
  std::uint32_t wPercentDropForError;
  std::int32_t fYield;
  std::uint32_t dwIndexSize;
  std::uint32_t wChunkGranularity;
  std::int32_t fUsingDOSMemory;
  std::uint32_t wNumVideoRequested;
  std::int32_t fCaptureAudio;
  std::uint32_t wNumAudioRequested;
  std::uint32_t vKeyAbort;
  std::int32_t fAbortLeftMouse;
  std::int32_t fAbortRightMouse;
  std::int32_t fLimitEnabled;
  std::uint32_t wTimeLimit; ///< seconds
  std::int32_t fMCIControl;
  std::int32_t fStepMCIDevice;
  std::uint32_t dwMCIStartTime;
  std::uint32_t dwMCIStopTime;
  std::int32_t fStepCaptureAt2x;
  std::uint32_t wStepCaptureAverageFrames;
  std::uint32_t dwAudioBufferSize;
  std::int32_t fDisableWriteCache;
  std::uint32_t AVStreamMaster;
};
static_assert(sizeof(CAPTUREPARMS) == 96);

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight; ///< positive: bottom-up rows
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

/// Colour-table entry of a bitmap description.
struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};

struct PALETTEENTRY {
  std::uint8_t peRed;
  std::uint8_t peGreen;
  std::uint8_t peBlue;
  std::uint8_t peFlags;
};

inline constexpr std::uint8_t PC_NOCOLLAPSE = 4;
inline constexpr std::uint16_t PaletteVersion = 0x300;
inline constexpr std::size_t LogPaletteHeaderSize = 4; ///< palVersion, palNumEntries

/// Fixed texts and flags of the interface.
inline constexpr char CaptureWindowTitle[] = "Video Window";
inline constexpr std::uint32_t BI_RGB = 0;

} // namespace korrin::platform
