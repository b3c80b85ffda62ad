#include "settings/settings.h"

#include "settings/settings_store.h"
#include "settings/user_data_directory.h"
#include "settings/value_conversion.h"

#include <QSysInfo>

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <utility>
#include <variant>

namespace vantelo {
namespace {

/// Element n - 1 of the camera array, for key "Camera" + n.
struct CameraSlot {
  size_t index;
};

using Member = std::variant<bool Settings::*, int16_t Settings::*, int32_t Settings::*,
                            QString Settings::*, CameraSlot>;

/// How a key's text becomes its member beyond what the member's type says.
enum class Read {
  AsType,         ///< by the member's type
  Trimmed,        ///< blanks at both ends removed first
  BooleanAsInt16, ///< read as a Boolean into a 16-bit member (-1 True, 0 False), written as a
                  ///< number
};

/// Where a missing key's default comes from.
enum class Default { Literal, DataDirectory, DataDirectoryImage, HostName };

/// When SaveSettings writes a key. Keys added after the first stores were written stay out of
/// the file while they hold their default and the file does not have them, so a station that
/// never set them saves the same file as before they existed.
enum class Save { Always, WhenSetOrStored };

struct Key {
  const char* section;
  const char* name;
  int savePlace; ///< the key's place, from 1, in the save of its section
  Member member;
  const char* defaultText;
  Default defaultFrom = Default::Literal;
  Read read = Read::AsType;
  Save save = Save::Always;
};

constexpr const char* kSettings = "Settings";
constexpr const char* kFtp = "FTP Options";
constexpr const char* kRas = "RAS Options";
constexpr const char* kCamera = "Camera Settings";
constexpr const char* kCameraMode = "Camera";
constexpr const char* kPicture = "Picture";
constexpr const char* kS3 = "S3";
constexpr const char* kMotion = "Motion";
constexpr const char* kLive = "Live";
constexpr const char* kWeb = "Web";

/// The placeholder address anonymous FTP servers expect as a password: 20 characters.
constexpr const char* kAnonymousPassword = "user@vantelo.invalid";
static_assert(std::string_view(kAnonymousPassword).size() == 20);

/// Every key in the order LoadSettings reads them. SaveSettings writes the sections in the order
/// the table first names them, and the keys of each section by their save place (the number after
/// the name): "Settings" has an order of its own, the other sections follow the load order.
constexpr Key kKeys[] = {
    {kSettings, "VideoDeviceNumber", 1, &Settings::VideoDeviceNumber, "0"},
    {kSettings, "AutoStart", 2, &Settings::AutoStart, "False"},
    {kSettings, "CaptureQuality", 8, &Settings::CaptureQuality, "25"},
    {kSettings, "TargetDirectoryOfImage", 3, &Settings::ImageFilePath, "",
     Default::DataDirectoryImage, Read::Trimmed},
    {kSettings, "SoundSetting", 4, &Settings::SoundSetting, "True", Default::Literal,
     Read::BooleanAsInt16},
    {kSettings, "SizeOfCapture", 5, &Settings::SizeOfCapture, "0", Default::Literal, Read::Trimmed},
    {kSettings, "WebServer", 10, &Settings::WebServer, "False"},
    {kSettings, "WebServerPort", 11, &Settings::WebServerPort, "80"},
    {kSettings, "CaptureRate", 6, &Settings::CaptureRate, "30"},
    {kSettings, "Scale", 7, &Settings::Scale, "1"},
    {kSettings, "LoadInTray", 9, &Settings::LoadInTray, "False"},
    {kFtp, "FTPStatus", 1, &Settings::FTPStatus, "False"},
    {kFtp, "FTPUserID", 2, &Settings::FTPUserID, "Anonymous"},
    {kFtp, "FTPPassword", 3, &Settings::FTPPassword, kAnonymousPassword},
    {kFtp, "FTPRemoteHost", 4, &Settings::FTPRemoteHost, ""},
    {kFtp, "FTPRemoteFile", 5, &Settings::FTPRemoteFile, ""},
    {kFtp, "FTPDisconnect", 6, &Settings::FTPDisconnect, "False"},
    {kFtp, "FTPAtomicUpload", 7, &Settings::FTPAtomicUpload, "True"},
    {kFtp, "FTPProtocol", 8, &Settings::FTPProtocol, "FTP"},
    {kFtp, "FTPVerify", 9, &Settings::FTPVerify, "True"},
    {kFtp, "FTPCAFile", 10, &Settings::FTPCAFile, ""},
    {kFtp, "FTPKnownHosts", 11, &Settings::FTPKnownHosts, "~/.ssh/known_hosts"},
    {kFtp, "FTPKeyFile", 12, &Settings::FTPKeyFile, ""},
    {kRas, "RASStatus", 1, &Settings::RASStatus, "False"},
    {kRas, "LANStatus", 2, &Settings::LANStatus, "True"},
    {kRas, "RASUserID", 3, &Settings::RASUserID, "Nobody"},
    {kRas, "RASPassword", 4, &Settings::RASPassword, "BlankLogon"},
    {kRas, "RASDialUpNumber", 5, &Settings::RASDialUpNumber, "0"},
    {kRas, "RASDomainName", 6, &Settings::RASDomainName, ""},
    {kCamera, "Camera1", 1, CameraSlot{0}, "0"},
    {kCamera, "Camera2", 2, CameraSlot{1}, "0"},
    {kCamera, "Camera3", 3, CameraSlot{2}, "0"},
    {kCamera, "Camera4", 4, CameraSlot{3}, "0"},
    {kCamera, "Camera5", 5, CameraSlot{4}, "0"},
    {kCamera, "Camera6", 6, CameraSlot{5}, "0"},
    {kCamera, "Camera7", 7, CameraSlot{6}, "0"},
    {kCamera, "Camera8", 8, CameraSlot{7}, "0"},
    {kCamera, "Directory", 9, &Settings::Directory, "", Default::DataDirectory},
    {kCamera, "CommPort", 10, &Settings::CommPort, "1"},
    {kCamera, "AVESWT", 11, &Settings::AVESWT, "False"},
    {kCamera, "Cycle", 12, &Settings::Cycle, "5"},
    {kCameraMode, "Size", 1, &Settings::CameraSize, "largest", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kCameraMode, "Format", 2, &Settings::CameraFormat, "auto", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kCameraMode, "FrameRate", 3, &Settings::CameraFrameRate, "0", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "Caption", 1, &Settings::Caption, "", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "CaptionPosition", 2, &Settings::CaptionPosition, "bottom", Default::Literal,
     Read::Trimmed, Save::WhenSetOrStored},
    {kPicture, "CaptionSize", 3, &Settings::CaptionSize, "0", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "ArchiveDirectory", 4, &Settings::ArchiveDirectory, "", Default::Literal,
     Read::Trimmed, Save::WhenSetOrStored},
    {kPicture, "ArchiveKeepDays", 5, &Settings::ArchiveKeepDays, "7", Default::Literal,
     Read::AsType, Save::WhenSetOrStored},
    {kPicture, "ArchiveMaxMB", 6, &Settings::ArchiveMaxMB, "1024", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "AlignToClock", 7, &Settings::AlignToClock, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "TimelapseDaily", 8, &Settings::TimelapseDaily, "False", Default::Literal,
     Read::AsType, Save::WhenSetOrStored},
    {kPicture, "TimelapseFps", 9, &Settings::TimelapseFps, "25", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "TimelapseQuality", 10, &Settings::TimelapseQuality, "23", Default::Literal,
     Read::AsType, Save::WhenSetOrStored},
    {kPicture, "TimelapseSize", 11, &Settings::TimelapseSize, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kS3, "Enabled", 1, &Settings::S3Enabled, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kS3, "Endpoint", 2, &Settings::S3Endpoint, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kS3, "AllowPlainHttp", 3, &Settings::S3AllowPlainHttp, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kS3, "Region", 4, &Settings::S3Region, "us-east-1", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kS3, "Bucket", 5, &Settings::S3Bucket, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kS3, "AccessKey", 6, &Settings::S3AccessKey, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kS3, "SecretKey", 7, &Settings::S3SecretKey, "", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kS3, "LatestKey", 8, &Settings::S3LatestKey, "STATION/latest.jpg", Default::Literal,
     Read::AsType, Save::WhenSetOrStored},
    {kS3, "ArchiveKey", 9, &Settings::S3ArchiveKey, "", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kS3, "PublicRead", 10, &Settings::S3PublicRead, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kS3, "CAFile", 11, &Settings::S3CAFile, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kS3, "StationName", 12, &Settings::S3StationName, "", Default::HostName, Read::Trimmed,
     Save::WhenSetOrStored},
    {kMotion, "Enabled", 1, &Settings::MotionEnabled, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kMotion, "Threshold", 2, &Settings::MotionThreshold, "1.0", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kMotion, "Mask", 3, &Settings::MotionMask, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kMotion, "MinimumGap", 4, &Settings::MotionMinimumGap, "2", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kMotion, "Pictures", 5, &Settings::MotionPictures, "extra", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kMotion, "HeartbeatMinutes", 6, &Settings::MotionHeartbeatMinutes, "60", Default::Literal,
     Read::AsType, Save::WhenSetOrStored},
    {kMotion, "Publish", 7, &Settings::MotionPublish, "every", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kMotion, "OnMotion", 8, &Settings::MotionOnMotion, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kLive, "Enabled", 1, &Settings::LiveEnabled, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kLive, "Path", 2, &Settings::LivePath, "live.mjpg", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kLive, "FrameRate", 3, &Settings::LiveFrameRate, "10", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kLive, "Size", 4, &Settings::LiveSize, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kLive, "Quality", 5, &Settings::LiveQuality, "70", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kLive, "MaxViewers", 6, &Settings::LiveMaxViewers, "20", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kWeb, "TLS", 1, &Settings::WebTLS, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kWeb, "CertificateFile", 2, &Settings::WebCertificateFile, "", Default::Literal,
     Read::Trimmed, Save::WhenSetOrStored},
    {kWeb, "KeyFile", 3, &Settings::WebKeyFile, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kWeb, "Users", 4, &Settings::WebUsers, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
};
constexpr size_t kKeyCount = std::size(kKeys);

constexpr bool sameSection(const Key& a, const Key& b) {
  return std::string_view(a.section) == b.section;
}

/// The place of each key's section among the sections in the order the table first names them,
/// worked out once: the sort below asks for it at every comparison, which a compiler's budget for
/// constant evaluation would not allow with the names compared each time.
constexpr std::array<size_t, kKeyCount> sectionPlaces() {
  std::array<size_t, kKeyCount> places{};
  for (size_t k = 0; k < kKeyCount; ++k) {
    size_t i = 0;
    while (!sameSection(kKeys[i], kKeys[k])) {
      ++i;
    }
    places[k] = i;
  }
  return places;
}
constexpr std::array<size_t, kKeyCount> kSectionPlaces = sectionPlaces();

/// The indexes of kKeys in the order SaveSettings writes them.
constexpr std::array<size_t, kKeyCount> saveOrder() {
  std::array<size_t, kKeyCount> order{};
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [](size_t a, size_t b) {
    return std::pair(kSectionPlaces[a], kKeys[a].savePlace) <
           std::pair(kSectionPlaces[b], kKeys[b].savePlace);
  });
  return order;
}
constexpr std::array<size_t, kKeyCount> kSaveOrder = saveOrder();

/// Each section's save places run 1, 2, 3 ... without a gap or a place held twice.
constexpr bool savePlacesRunFromOne() {
  for (size_t i = 0; i < kKeyCount; ++i) {
    const Key& key = kKeys[kSaveOrder[i]];
    const bool opensSection = i == 0 || !sameSection(kKeys[kSaveOrder[i - 1]], key);
    const int expected = opensSection ? 1 : kKeys[kSaveOrder[i - 1]].savePlace + 1;
    if (key.savePlace != expected) {
      return false;
    }
  }
  return true;
}
static_assert(savePlacesRunFromOne(), "the keys of a section need the save places 1 to n");

template <typename... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Clang before 17 deduces no aggregate's template arguments by itself.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

template <typename Target, typename Converted>
void assignIfConverted(Target& target, const std::optional<Converted>& converted) {
  if (converted) {
    target = *converted;
  }
}

void apply(const Key& key, Settings& settings, const QString& stored) {
  const QString text = key.read == Read::Trimmed ? TrimBlanks(stored) : stored;
  std::visit(
      Overloaded{
          [&](bool Settings::*member) { assignIfConverted(settings.*member, TextToBoolean(text)); },
          [&](int16_t Settings::*member) {
            if (key.read == Read::BooleanAsInt16) {
              if (const auto on = TextToBoolean(text)) {
                settings.*member = *on ? int16_t{-1} : int16_t{0};
              }
              return;
            }
            assignIfConverted(settings.*member, TextToInt16(text));
          },
          [&](int32_t Settings::*member) {
            assignIfConverted(settings.*member, TextToInt32(text));
          },
          [&](QString Settings::*member) { settings.*member = text; },
          [&](CameraSlot slot) {
            assignIfConverted(settings.Camera[slot.index], TextToInt16(text));
          },
      },
      key.member);
}

QString textOf(const Key& key, const Settings& settings) {
  return std::visit(
      Overloaded{
          [&](bool Settings::*member) { return BooleanToText(settings.*member); },
          [&](int16_t Settings::*member) { return QString::number(settings.*member); },
          [&](int32_t Settings::*member) { return QString::number(settings.*member); },
          [&](QString Settings::*member) { return settings.*member; },
          [&](CameraSlot slot) { return QString::number(settings.Camera[slot.index]); },
      },
      key.member);
}

QString defaultOf(const Key& key, const QString& dataDirectory) {
  switch (key.defaultFrom) {
  case Default::DataDirectory:
    return dataDirectory;
  case Default::DataDirectoryImage:
    return dataDirectory + QStringLiteral("/tarnix.jpg");
  case Default::HostName:
    return QSysInfo::machineHostName();
  case Default::Literal:
    break;
  }
  return QString::fromLatin1(key.defaultText);
}

/// Whether the store holds `key` at all: a missing key answers each default with that default.
bool storeHolds(const SettingsStore& store, const QString& section, const QString& key) {
  return store.read(section, key, QStringLiteral("0")) ==
         store.read(section, key, QStringLiteral("1"));
}

/// A limit below 0 means nothing; it is taken as the default rather than as "no limit".
void correctArchiveLimits(Settings& settings) {
  const Settings defaults;
  if (settings.ArchiveKeepDays < 0) {
    settings.ArchiveKeepDays = defaults.ArchiveKeepDays;
  }
  if (settings.ArchiveMaxMB < 0) {
    settings.ArchiveMaxMB = defaults.ArchiveMaxMB;
  }
}

/// Live values outside what they can mean are taken as their defaults, so that a stored text
/// can neither switch the stream to zero frames nor let viewers in without a bound.
void correctLiveLimits(Settings& settings) {
  const Settings defaults;
  if (settings.LiveFrameRate < 1 || settings.LiveFrameRate > 30) {
    settings.LiveFrameRate = defaults.LiveFrameRate;
  }
  if (settings.LiveQuality < 1 || settings.LiveQuality > 100) {
    settings.LiveQuality = defaults.LiveQuality;
  }
  if (settings.LiveMaxViewers < 1) {
    settings.LiveMaxViewers = defaults.LiveMaxViewers;
  }
}

} // namespace

void LoadSettings(Settings& settings, const SettingsStore& store) {
  const QString defaultDirectory = UserDataDirectory();
  for (const Key& key : kKeys) {
    const QString section = QString::fromLatin1(key.section);
    const QString name = QString::fromLatin1(key.name);
    apply(key, settings, store.read(section, name, defaultOf(key, defaultDirectory)));
  }
  if (settings.CaptureRate < 1 || settings.CaptureRate > 32000) {
    settings.CaptureRate = 30;
  }
  correctArchiveLimits(settings);
  correctLiveLimits(settings);
}

bool SaveSettings(const Settings& settings, SettingsStore& store) {
  QList<SettingsWrite> writes;
  writes.reserve(static_cast<qsizetype>(kKeyCount));
  for (const size_t index : kSaveOrder) {
    const Key& key = kKeys[index];
    const QString section = QString::fromLatin1(key.section);
    const QString keyName = QString::fromLatin1(key.name);
    const QString text = textOf(key, settings);
    // The keys saved only when set have defaults that need no data directory.
    if (key.save == Save::WhenSetOrStored && text == defaultOf(key, QString()) &&
        !storeHolds(store, section, keyName)) {
      continue;
    }
    writes.append({section, keyName, text});
  }
  return store.writeAll(writes);
}

} // namespace vantelo
