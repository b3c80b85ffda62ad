#include "settings/settings.h"

#include "settings/settings_store.h"
#include "settings/user_data_directory.h"
#include "settings/value_conversion.h"
#include "station/platform/dialup_control.h"
#include "station/station_state.h"

#include <string_view>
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
enum class Default { Literal, DataDirectory, DataDirectoryImage };

/// When SaveSettings writes a key. Keys added after the first stores were written stay out of
/// the file while they hold their default and the file does not have them, so a station that
/// never set them saves the same file as before they existed.
enum class Save { Always, WhenSetOrStored };

struct Key {
  const char* section;
  const char* name;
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
constexpr const char* kPicture = "Picture";

/// The placeholder address anonymous FTP servers expect as a password: 20 characters.
constexpr const char* kAnonymousPassword = "user@vantelo.invalid";
static_assert(std::string_view(kAnonymousPassword).size() == 20);

/// Every key in the order LoadSettings reads them.
const Key kKeys[] = {
    {kSettings, "VideoDeviceNumber", &Settings::VideoDeviceNumber, "0"},
    {kSettings, "AutoStart", &Settings::AutoStart, "False"},
    {kSettings, "CaptureQuality", &Settings::CaptureQuality, "25"},
    {kSettings, "TargetDirectoryOfImage", &Settings::TargetDirectoryOfImage, "",
     Default::DataDirectoryImage, Read::Trimmed},
    {kSettings, "SoundSetting", &Settings::SoundSetting, "True", Default::Literal,
     Read::BooleanAsInt16},
    {kSettings, "SizeOfCapture", &Settings::SizeOfCapture, "0", Default::Literal, Read::Trimmed},
    {kSettings, "WebServer", &Settings::WebServer, "False"},
    {kSettings, "WebServerPort", &Settings::WebServerPort, "80"},
    {kSettings, "CaptureRate", &Settings::CaptureRate, "30"},
    {kSettings, "Scale", &Settings::Scale, "1"},
    {kSettings, "LoadInTray", &Settings::LoadInTray, "False"},
    {kFtp, "FTPStatus", &Settings::FTPStatus, "False"},
    {kFtp, "FTPUserID", &Settings::FTPUserID, "Anonymous"},
    {kFtp, "FTPPassword", &Settings::FTPPassword, kAnonymousPassword},
    {kFtp, "FTPRemoteHost", &Settings::FTPRemoteHost, ""},
    {kFtp, "FTPRemoteFile", &Settings::FTPRemoteFile, ""},
    {kFtp, "FTPDisconnect", &Settings::FTPDisconnect, "False"},
    {kFtp, "FTPAtomicUpload", &Settings::FTPAtomicUpload, "True"},
    {kFtp, "FTPProtocol", &Settings::FTPProtocol, "FTP"},
    {kFtp, "FTPVerify", &Settings::FTPVerify, "True"},
    {kFtp, "FTPCAFile", &Settings::FTPCAFile, ""},
    {kFtp, "FTPKnownHosts", &Settings::FTPKnownHosts, "~/.ssh/known_hosts"},
    {kFtp, "FTPKeyFile", &Settings::FTPKeyFile, ""},
    {kRas, "RASStatus", &Settings::RASStatus, "False"},
    {kRas, "LANStatus", &Settings::LANStatus, "True"},
    {kRas, "RASUserID", &Settings::RASUserID, "Nobody"},
    {kRas, "RASPassword", &Settings::RASPassword, "BlankLogon"},
    {kRas, "RASDialUpNumber", &Settings::RASDialUpNumber, "0"},
    {kRas, "RASDomainName", &Settings::RASDomainName, ""},
    {kCamera, "Camera1", CameraSlot{0}, "0"},
    {kCamera, "Camera2", CameraSlot{1}, "0"},
    {kCamera, "Camera3", CameraSlot{2}, "0"},
    {kCamera, "Camera4", CameraSlot{3}, "0"},
    {kCamera, "Camera5", CameraSlot{4}, "0"},
    {kCamera, "Camera6", CameraSlot{5}, "0"},
    {kCamera, "Camera7", CameraSlot{6}, "0"},
    {kCamera, "Camera8", CameraSlot{7}, "0"},
    {kCamera, "Directory", &Settings::Directory, "", Default::DataDirectory},
    {kCamera, "CommPort", &Settings::CommPort, "1"},
    {kCamera, "AVESWT", &Settings::AVESWT, "False"},
    {kCamera, "Cycle", &Settings::Cycle, "5"},
    {kPicture, "Caption", &Settings::Caption, "", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "CaptionPosition", &Settings::CaptionPosition, "bottom", Default::Literal,
     Read::Trimmed, Save::WhenSetOrStored},
    {kPicture, "CaptionSize", &Settings::CaptionSize, "0", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "ArchiveDirectory", &Settings::ArchiveDirectory, "", Default::Literal, Read::Trimmed,
     Save::WhenSetOrStored},
    {kPicture, "ArchiveKeepDays", &Settings::ArchiveKeepDays, "7", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "ArchiveMaxMB", &Settings::ArchiveMaxMB, "1024", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
    {kPicture, "AlignToClock", &Settings::AlignToClock, "False", Default::Literal, Read::AsType,
     Save::WhenSetOrStored},
};

/// SaveSettings writes the "Settings" section in an order of its own; the other sections follow
/// the load order.
const char* const kSaveOrder[] = {
    "VideoDeviceNumber",
    "AutoStart",
    "TargetDirectoryOfImage",
    "SoundSetting",
    "SizeOfCapture",
    "CaptureRate",
    "Scale",
    "CaptureQuality",
    "LoadInTray",
    "WebServer",
    "WebServerPort",
    "FTPStatus",
    "FTPUserID",
    "FTPPassword",
    "FTPRemoteHost",
    "FTPRemoteFile",
    "FTPDisconnect",
    "FTPAtomicUpload",
    "FTPProtocol",
    "FTPVerify",
    "FTPCAFile",
    "FTPKnownHosts",
    "FTPKeyFile",
    "RASStatus",
    "LANStatus",
    "RASUserID",
    "RASPassword",
    "RASDialUpNumber",
    "RASDomainName",
    "Camera1",
    "Camera2",
    "Camera3",
    "Camera4",
    "Camera5",
    "Camera6",
    "Camera7",
    "Camera8",
    "Directory",
    "CommPort",
    "AVESWT",
    "Cycle",
    "Caption",
    "CaptionPosition",
    "CaptionSize",
    "ArchiveDirectory",
    "ArchiveKeepDays",
    "ArchiveMaxMB",
    "AlignToClock",
};
static_assert(std::size(kSaveOrder) == std::size(kKeys));

const Key& keyNamed(const char* name) {
  for (const Key& key : kKeys) {
    if (std::string_view(key.name) == name) {
      return key;
    }
  }
  Q_UNREACHABLE();
}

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

QString dialUpEntryName(const QString& number, const DialUpControl& dialup) {
  const auto index = TextToInt16(number);
  if (!index || *index < 0 || *index >= dialup.entryCount()) {
    return {};
  }
  return TrimBlanks(dialup.entryName(*index));
}

} // namespace

void LoadSettings(Settings& settings, StationState& state, const SettingsStore& store,
                  const DialUpControl& dialup) {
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
  state.LinkUp = settings.LANStatus;
  state.DialUpEntryName = dialUpEntryName(settings.RASDialUpNumber, dialup);
}

bool SaveSettings(const Settings& settings, SettingsStore& store) {
  for (const char* name : kSaveOrder) {
    const Key& key = keyNamed(name);
    const QString section = QString::fromLatin1(key.section);
    const QString keyName = QString::fromLatin1(key.name);
    const QString text = textOf(key, settings);
    if (key.save == Save::WhenSetOrStored && text == QString::fromLatin1(key.defaultText) &&
        !storeHolds(store, section, keyName)) {
      continue;
    }
    if (!store.write(section, keyName, text)) {
      return false;
    }
  }
  return true;
}

} // namespace vantelo
