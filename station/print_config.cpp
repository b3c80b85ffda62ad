/*
 * Produces the text by a round trip: the store is loaded into a fresh Settings, which is then
 * saved into an in-memory store that turns each write into a line.
 */
#include "station/print_config.h"

#include "settings/passwords.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace vantelo {

namespace {

/// Collects what a save writes, in its order, as the text of the settings in effect.
class SettingsText final : public SettingsStore {
public:
  QString read(const QString&, const QString&, const QString& defaultText) const override {
    return defaultText;
  }
  bool writeAll(const QList<SettingsWrite>& writes) override {
    for (const SettingsWrite& write : writes) {
      // A header appears whenever the section differs from the previous write's, so writes for
      // sections A, B, A would print [A] twice.
      if (write.section != section_) {
        section_ = write.section;
        text_ += QStringLiteral("[%1]\n").arg(write.section);
      }
      // Both values go into one arg call, so a "%1" inside a setting's text is not replaced.
      text_ += QStringLiteral("%1=%2\n").arg(
          write.key, IsPasswordKey(write.key) ? QLatin1String(kPasswordMask) : write.text);
    }
    return true;
  }
  QString lastError() const override { return {}; }
  const QString& text() const { return text_; }

private:
  QString section_;
  QString text_;
};

} // namespace

QString EffectiveSettingsText(const SettingsStore& store) {
  Settings settings;
  LoadSettings(settings, store);
  SettingsText text;
  SaveSettings(settings, text);
  return text.text();
}

} // namespace vantelo
