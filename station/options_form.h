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
  int sldCapRate = kCapRateRange.minimum;
  QString pnlCapRate;
  bool optScaleMinutes = false; ///< optScale (1) "Minutes" on; else (0) "Seconds"
  int sldCapQuality = kCapQualityRange.minimum;
  QString pnlCapQuality;
  bool optSoundOn = false;    ///< optSound (0) "On"; else (1) "Off"
  bool optLoadInTray = false; ///< optLoadmode (0) "Load in System Tray"; else (1)
  bool optAutoStart = false;  ///< optAutoStart (0) "Auto-Start"; else (1) "Manual Start"

  // File Specification
  QString txtOutFile;
  bool chkFTPStatus = false;
  bool ftpBoxesEnabled = false; ///< the FTP panel's boxes and their labels
  QString cboFTPProtocol;       ///< the FTPProtocol text; the list shows none for an unknown one
  QString txtFTPUserID;
  QString txtFTPPassword;
  QString txtFTPRemoteHost;
  QString txtFTPRemoteFile;
  bool chkFTPAtomicUpload = true;
  bool chkWebServer = false;
  QString txtPort;

  // Video
  QStringList cboVideoDevice;
  int videoDeviceSelected = -1; ///< -1: no item selected
  bool cmdSourceEnabled = false;
  bool cmdFormatEnabled = false;
  bool cmdDisplayEnabled = false;

  // Network Setup
  bool chkLANStatus = false;
  bool chkRASStatus = false;
  bool networkBoxesEnabled = true; ///< "Use LAN" and "Use Dial-Up Networking" take input
  bool logonEnabled = false;       ///< the logon boxes, their labels and cboDialUpDevice
  QString txtLogonName;
  QString txtLogonPwd;
  QString txtLogonDomain;
  QStringList cboDialUpDevice;
  int dialUpSelected = -1;

  // Switch Box Control
  bool chkAVESWT = false;
  QString txtDirectory;
  QString txtCommPort;
  int VScrollCommPort = kCommPortSpinner.maximum;
  std::array<bool, 8> chkCamera{};
  int sldCycle = kCycleRange.minimum;
  QString pnlCycle;

  // Picture (station/picture_options.h)
  QString txtCaption;
  bool optCaptionTop = false; ///< optCaptionPosition (0) "Top"; else (1) "Bottom"
  int spnCaptionSize = 0;     ///< 0: from the picture height
  QString txtArchiveDirectory;
  int spnArchiveKeepDays = 0; ///< 0: no limit by age
  int spnArchiveMaxMB = 0;    ///< 0: no limit by size
  bool chkAlignToClock = false;
  bool chkLiveEnabled = false;
  QString txtLivePath;
  int spnLiveFrameRate = 10;
  QString txtLiveSize; ///< empty: the picture's size, at most 1280 x 720
  int spnLiveQuality = 70;
  int spnLiveMaxViewers = 20;
  // Motion (station/motion_options.h)
  bool chkMotionEnabled = false;
  double spnMotionThreshold = 1.0; ///< percent of the picture
  QString txtMotionMask;
  int spnMotionMinimumGap = 2;
  QString cboMotionPictures; ///< the Pictures word; the list shows none for an unknown one
  int spnMotionHeartbeatMinutes = 60;
  QString cboMotionPublish; ///< the Publish word; the list shows none for an unknown one
  QString txtMotionOnMotion;

  // S3 (station/s3_options.h)
  bool chkS3Enabled = false;
  QString txtS3Endpoint;
  bool chkS3AllowPlainHttp = false;
  QString txtS3Region;
  QString txtS3Bucket;
  QString txtS3AccessKey;
  QString txtS3SecretKey; ///< shown masked only
  QString txtS3LatestKey;
  QString txtS3ArchiveKey;
  bool chkS3PublicRead = false;
  QString txtS3CAFile;
  QString txtS3StationName;

  bool cmdOKEnabled = false;
  bool cmdApplyEnabled = false;

  OptionsBaseline baseline;
};

} // namespace vantelo
