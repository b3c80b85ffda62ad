#pragma once

#include "settings/settings.h"

#include <QString>
#include <QStringList>

#include <array>

namespace vantelo {

/// The ranges of the options dialog's sliders and of its comm-port spinner.
struct SliderRange {
  int minimum;
  int maximum;
};
inline constexpr SliderRange kCapRateRange{1, 120};
inline constexpr SliderRange kCapQualityRange{1, 100};
inline constexpr SliderRange kCycleRange{1, 60};
/// Positions 1..4 of VScrollCommPort; position p means port 5 - p, so it starts at 4 (port 1).
inline constexpr SliderRange kCommPortSpinner{1, 4};
/// The web server ports Apply accepts.
inline constexpr SliderRange kWebServerPortRange{1, 32767};

/// What Cancel puts back: the settings and the station's choices as the dialog found them, or as
/// the last Apply left them.
struct OptionsBaseline {
  Settings settings;
  int32_t videoDevice = 0;
  QString dialUpEntryName;
  bool captureWasOn = false; ///< the cycle ran when the dialog opened: it runs again after it
};

/// The options dialog's controls as its procedures see them: what each shows, whether it takes
/// input, and the state of OK and Apply. The window shows this after every procedure and writes
/// a user's change into it before calling the control's reaction; tests drive it directly.
/// Members carry the controls' names; an option pair is the state of its button (0).
struct OptionsForm {
  // General
  int captureRate = kCapRateRange.minimum;
  QString captureRateText;
  bool rateInMinutes = false; ///< optScale (1) "Minutes" on; else (0) "Seconds"
  int quality = kCapQualityRange.minimum;
  QString qualityText;
  bool soundOn = false;    ///< optSound (0) "On"; else (1) "Off"
  bool loadInTray = false; ///< optLoadmode (0) "Load in System Tray"; else (1)
  bool autoStart = false;  ///< optAutoStart (0) "Auto-Start"; else (1) "Manual Start"

  // File Specification
  QString imageFile;
  bool ftpEnabled = false;
  bool ftpBoxesEnabled = false; ///< the FTP panel's boxes and their labels
  QString ftpProtocol;          ///< the FTPProtocol text; the list shows none for an unknown one
  QString ftpUser;
  QString ftpPassword;
  QString ftpHost;
  QString ftpRemoteFile;
  bool ftpAtomicUpload = true;
  bool webServerEnabled = false;
  QString webServerPort;

  // Video
  QStringList videoDevices;
  int videoDeviceSelected = -1; ///< -1: no item selected
  bool sourceEnabled = false;
  bool formatEnabled = false;
  bool displayEnabled = false;

  // Network Setup
  bool lanEnabled = false;
  bool dialUpEnabled = false;
  bool networkBoxesEnabled = true; ///< "Use LAN" and "Use Dial-Up Networking" take input
  bool logonEnabled = false;       ///< the logon boxes, their labels and cboDialUpDevice
  QString logonName;
  QString logonPassword;
  QString logonDomain;
  QStringList dialUpEntries;
  int dialUpSelected = -1;

  // Switch Box Control
  bool switchBoxEnabled = false;
  QString cameraDirectory;
  QString commPort;
  int commPortSpinner = kCommPortSpinner.maximum;
  std::array<bool, 8> cameras{};
  int cycle = kCycleRange.minimum;
  QString cycleText;

  // Picture (station/picture_options.h)
  QString caption;
  bool captionOnTop = false; ///< optCaptionPosition (0) "Top"; else (1) "Bottom"
  int captionSize = 0;       ///< 0: from the picture height
  QString archiveDirectory;
  int archiveKeepDays = 0; ///< 0: no limit by age
  int archiveMaxMB = 0;    ///< 0: no limit by size
  bool alignToClock = false;
  bool timelapseDaily = false;
  int timelapseFps = 25;
  int timelapseQuality = 23;
  QString timelapseSize; ///< empty: the pictures' size
  bool liveEnabled = false;
  QString livePath;
  int liveFrameRate = 10;
  QString liveSize; ///< empty: the picture's size, at most 1280 x 720
  int liveQuality = 70;
  int liveMaxViewers = 20;
  // Motion (station/motion_options.h)
  bool motionEnabled = false;
  double motionThreshold = 1.0; ///< percent of the picture
  QString motionMask;
  int motionMinimumGap = 2;
  QString motionPictures; ///< the Pictures word; the list shows none for an unknown one
  int motionHeartbeatMinutes = 60;
  QString motionPublish; ///< the Publish word; the list shows none for an unknown one
  QString motionOnMotion;

  // S3 (station/s3_options.h)
  bool s3Enabled = false;
  QString s3Endpoint;
  bool s3AllowPlainHttp = false;
  QString s3Region;
  QString s3Bucket;
  QString s3AccessKey;
  QString s3SecretKey; ///< shown masked only
  QString s3LatestKey;
  QString s3ArchiveKey;
  bool s3PublicRead = false;
  QString s3CAFile;
  QString s3StationName;

  // Web (station/web_options.h)
  bool webTLS = false;
  QString webCertificateFile;
  QString webKeyFile;
  /// The Users entries Apply writes: those of the settings, less the users removed since.
  QString webUsers;
  /// The names of `webUsers`, in their order, as the list of users shows them.
  QStringList webUserNames;
  /// A user whose password Apply sets, and that password: shown masked only, never filled from
  /// the settings (they hold only its hash).
  QString webUserName;
  QString webPassword;

  bool okEnabled = false;
  bool applyEnabled = false;

  OptionsBaseline baseline;
};

} // namespace vantelo
