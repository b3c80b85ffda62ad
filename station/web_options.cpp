#include "station/web_options.h"

#include "settings/settings.h"
#include "station/option_fields.h"
#include "webserver/password_hash.h"
#include "webserver/web_accounts.h"

#include <QStringList>

namespace vantelo {

namespace {

constexpr TextField kWebTexts[] = {
    {&OptionsForm::webCertificateFile, &Settings::WebCertificateFile, true},
    {&OptionsForm::webKeyFile, &Settings::WebKeyFile, true},
};
constexpr SwitchField kWebSwitches[] = {
    {&OptionsForm::webTLS, &Settings::WebTLS},
};
constexpr FieldGroup kWebFields{kWebTexts, kWebSwitches};

QString userNamesOf(const QString& users) {
  QStringList names;
  for (const WebAccount& account : parseWebUsers(users).accounts) {
    names << QString::fromUtf8(account.name);
  }
  return names.join(QStringLiteral(", "));
}

} // namespace

void FillWebOptions(const Settings& settings, OptionsForm& form) {
  FillFields(kWebFields, settings, form);
  form.webUserNames = userNamesOf(settings.WebUsers);
  form.webUserName.clear();
  form.webPassword.clear();
}

QString WebOptionsRefusal(const OptionsForm& form) {
  if (form.webPassword.isEmpty() || isWebUserName(form.webUserName.trimmed().toUtf8())) {
    return {};
  }
  return QStringLiteral("The web user's name '%1' cannot be used: it needs at least one character "
                        "and no ':', blank or control character.")
      .arg(form.webUserName.trimmed());
}

void TakeOverWebOptions(const OptionsForm& form, Settings& settings) {
  TakeOverFields(kWebFields, form, settings);
  const QByteArray name = form.webUserName.trimmed().toUtf8();
  if (form.webPassword.isEmpty() || !isWebUserName(name)) {
    return;
  }
  if (const QByteArray hash = hashPassword(form.webPassword.toUtf8()); !hash.isEmpty()) {
    settings.WebUsers = withWebUser(settings.WebUsers, name, hash);
  }
}

} // namespace vantelo
