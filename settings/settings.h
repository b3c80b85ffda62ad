#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace vantelo {

class SettingsStore;

/// The application name that addresses the store; one name although it contains a "/".
inline constexpr const char* kSettingsAppName = "Palomir/Vantelo";

/// Every setting of the station, one member per key, named by the key. The member initialisers
/// are the start values a key keeps when its stored text does not convert (0, False, empty; the
/// station presets CommPort to 1); the defaults for missing keys live in the load table.
/// Booleans are plain bool here; they are written as "True" / "False".
struct Settings {
  // [Settings]
  QString VideoDeviceNumber;  ///< variant kept as text: index of the capture device
  bool AutoStart = false;     ///< capture turns on by itself at start-up
  int32_t CaptureQuality = 0; ///< JPEG quality 1..100
  QString ImageFilePath;      ///< TargetDirectoryOfImage: the JPEG every capture writes (trimmed)
  int16_t SoundSetting = 0;   ///< shutter sound: -1 on, 0 off; written as "-1" / "0"
  int16_t SizeOfCapture = 0;  ///< kept and written back
  bool WebServer = false;     ///< the built-in web server runs
  int16_t WebServerPort = 0;  ///< TCP port of the web server
  int16_t CaptureRate = 0;    ///< capture interval in units of Scale, 1..32000
  int16_t Scale = 0;          ///< unit of CaptureRate: 1 seconds, 60 minutes
  bool LoadInTray = false;    ///< start hidden in the tray

  // [FTP Options]
  bool FTPStatus = false;     ///< each new image is uploaded
  QString FTPUserID;          ///< FTP logon name
  QString FTPPassword;        ///< FTP logon password
  QString FTPRemoteHost;      ///< FTP server (blanks kept)
  QString FTPRemoteFile;      ///< name of the uploaded file on the server
  bool FTPDisconnect = false; ///< kept and written back
  // Safe start values: a text that does not convert must not turn verification or atomic
  // publishing off.
  bool FTPAtomicUpload = true; ///< publish through a temporary name renamed over FTPRemoteFile
  QString FTPProtocol;         ///< "FTP", "FTPS", "FTPS-implicit" or "SFTP"
  bool FTPVerify = true;       ///< check the FTPS certificate or the SFTP host key
  QString FTPCAFile;           ///< PEM file of the CAs for FTPS; empty: the system's store
  QString FTPKnownHosts;       ///< known_hosts file for SFTP
  QString FTPKeyFile;          ///< private key for an SFTP logon; empty: password logon

  // [RAS Options]
  bool RASStatus = false;  ///< the network is reached by dial-up
  bool LANStatus = false;  ///< the network is a LAN; the link starts up with it
  QString RASUserID;       ///< dial-up logon name
  QString RASPassword;     ///< dial-up logon password
  QString RASDialUpNumber; ///< variant kept as text: index of the phonebook entry to dial
  QString RASDomainName;   ///< dial-up logon domain

  // [Camera Settings]
  /// Keys Camera1..Camera8: Camera[n - 1] holds key "Camera" + n; 1 = camera n takes part in the
  /// rotation, 0 = it does not.
  std::array<int16_t, 8> Camera{};
  QString Directory;                      ///< directory of the per-camera image files
  QString CommPort = QStringLiteral("1"); ///< variant kept as text: serial port number or path
  bool AVESWT = false;                    ///< a video switch box is in use
  int32_t Cycle = 0;                      ///< dwell time in ms after each camera switch

  // [Camera]: the size, pixel format and frame rate the camera streams at; the station reads the
  // words as written (station/camera_mode).
  QString CameraSize = QStringLiteral("largest"); ///< key Size: "largest" or "WIDTHxHEIGHT"
  QString CameraFormat = QStringLiteral("auto");  ///< key Format: "auto", "MJPEG", "YUYV" ...
  int32_t CameraFrameRate = 0;                    ///< key FrameRate: 0 the highest up to 30

  // [Picture]: caption, dated archive and clock alignment, all off while their keys are absent.
  // The archive's limits start at their defaults, so a text that does not convert keeps the
  // archive bounded.
  QString Caption;             ///< text drawn on each written picture, strftime fields; empty off
  QString CaptionPosition;     ///< "top" puts the caption at the top, anything else bottom
  int16_t CaptionSize = 0;     ///< caption text height in pixels; 0 from the picture height
  QString ArchiveDirectory;    ///< root of the dated archive (trimmed); empty = no archive
  int32_t ArchiveKeepDays = 7; ///< days the archive keeps, today included; 0 = no age limit
  int32_t ArchiveMaxMB = 1024; ///< MiB the archive's pictures may take; 0 = no size limit
  bool AlignToClock = false;   ///< captures on the clock's multiples of the interval

  // [Picture] too: the archive days' films. Their numbers start at their defaults, so that a text
  // that does not convert does not stop the films.
  bool TimelapseDaily = false;   ///< after midnight, a film of the previous day's pictures
  int32_t TimelapseFps = 25;     ///< frames a second of the films
  int32_t TimelapseQuality = 23; ///< the films' constant rate factor: lower is better and larger
  QString TimelapseSize;         ///< "WIDTHxHEIGHT" of the films (trimmed); empty: the pictures'

  // [S3]: publishing into an S3-compatible store beside FTP, off while its keys are absent.
  bool S3Enabled = false;        ///< each new picture is published into the store
  QString S3Endpoint;            ///< "https://host[:port]" (trimmed); requests are path-style
  bool S3AllowPlainHttp = false; ///< lets S3Endpoint be "http://"
  QString S3Region;              ///< the signing region (trimmed)
  QString S3Bucket;              ///< (trimmed)
  QString S3AccessKey;           ///< (trimmed)
  QString S3SecretKey;           ///< a password: never shown or logged
  QString S3LatestKey;           ///< key of the newest picture; STATION is S3StationName
  QString S3ArchiveKey;          ///< key each picture is kept under, strftime fields; empty off
  bool S3PublicRead = false;     ///< objects are written readable by anyone
  QString S3CAFile;              ///< PEM file of the CAs for the store; empty: the system's
  QString S3StationName;         ///< this station's name in keys (trimmed); default the host name
  // [Motion]: pictures when something moves, off while its keys are absent. The words and the
  // threshold are kept as written; the station reads them (station/motion_rules).
  bool MotionEnabled = false;   ///< key Enabled: detection on the camera's stream
  QString MotionThreshold;      ///< key Threshold: percent of the picture that must change
  QString MotionMask;           ///< key Mask: PGM or PNG, black = ignored; empty = all watched
  int32_t MotionMinimumGap = 2; ///< key MinimumGap: seconds between two motion pictures
  QString MotionPictures;       ///< key Pictures: "extra" or "only"
  int32_t MotionHeartbeatMinutes = 60; ///< key HeartbeatMinutes: with Pictures=only
  QString MotionPublish;               ///< key Publish: "every" or "motion"
  QString MotionOnMotion;              ///< key OnMotion: program and arguments, run without a shell
  // [Live]: the live view in the browser, off while its keys are absent.
  bool LiveEnabled = false;    ///< key Enabled: the stream and its page are served
  QString LivePath;            ///< key Path: the stream's name below the home directory
  int32_t LiveFrameRate = 10;  ///< key FrameRate: frames per second, at most the camera's
  QString LiveSize;            ///< key Size: "WIDTHxHEIGHT" it is reduced to fit; empty 1280x720
  int32_t LiveQuality = 70;    ///< key Quality: JPEG quality 1..100 of encoded frames
  int32_t LiveMaxViewers = 20; ///< key MaxViewers: viewers served at once

  // [Web]: HTTPS and accounts for the web server, off while its keys are absent.
  bool WebTLS = false;        ///< key TLS: the web server's port speaks TLS only
  QString WebCertificateFile; ///< key CertificateFile: PEM (trimmed); empty with KeyFile: made
  QString WebKeyFile;         ///< key KeyFile: PEM (trimmed), the certificate's private key
  QString WebUsers;           ///< key Users: "name:hash" entries; hashes, never passwords
};

/// Fills `settings` from `store`, key by key in the table's order: a missing key gets its
/// default, a text that does not convert leaves the member as it was. The picture and the switch
/// box's files default to the user's data directory (see UserDataDirectory), created when
/// missing. Never fails.
void LoadSettings(Settings& settings, const SettingsStore& store);

/// Writes every setting back as text in the save order, as one change of the store: the first
/// text the store cannot take ends the save, and then nothing of it is stored. False in that
/// case; the store's lastError() says why.
bool SaveSettings(const Settings& settings, SettingsStore& store);

} // namespace vantelo
