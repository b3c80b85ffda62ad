#include "station/print_config.h"

#include "settings/passwords.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "station/platform/dialup_control.h"
#include "station/station_state.h"

namespace vantelo {

namespace {

/// Collects what a save writes, in its order, as the text of the settings in effect.
class SettingsText final : public SettingsStore {
public:
  QString read(const QString&, const QString&, const QString& defaultText) const override {
    return defaultText;
  }
  bool write(const QString& section, const QString& key, const QString& text) override {
    if (section != section_) {
      section_ = section;
      text_ += QStringLiteral("[%1]\n").arg(section);
    }
    text_ +=
        QStringLiteral("%1=%2\n").arg(key, IsPasswordKey(key) ? QStringLiteral("********") : text);
    return true;
  }
  const QString& text() const { return text_; }

private:
  QString section_;
  QString text_;
};

} // namespace

QString EffectiveSettingsText(const SettingsStore& store) {
  Settings settings;
  StationState state;
  LoadSettings(settings, state, store, NoDialUpControl());
  SettingsText text;
  SaveSettings(settings, text);
  return text.text();
}

} // namespace vantelo
