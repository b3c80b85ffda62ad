/*
 * Carries the web server's options between the settings and the options form, and edits the list
 * of web users. Plain fields go through the `kWebFields` tables. Users take more steps, as the
 * form holds the stored user text, the names parsed from it, and a name and password being typed.
 * Removing a user changes the form alone; `TakeOverWebOptions` writes the result to the settings
 * and adds the typed user.
 */
#include "station/web_options.h"

#include "interfaces/message_box.h"
#include "settings/settings.h"
#include "station/option_fields.h"
#include "station/options_dialog.h"
#include "station/station_context.h"
#include "station/station_messages.h"
#include "webserver/password_hash.h"
#include "webserver/web_accounts.h"

#include <QStringList>

namespace vantelo {

namespace {

constexpr TextField kWebTexts[] = {
    {&OptionsForm::webCertificateFile, &Settings::WebCertificateFile, true},
    {&OptionsForm::webKeyFile, &Settings::WebKeyFile, true},
    {&OptionsForm::webUsers, &Settings::WebUsers, false},
};
constexpr SwitchField kWebSwitches[] = {
    {&OptionsForm::webTLS, &Settings::WebTLS},
};
constexpr FieldGroup kWebFields{kWebTexts, kWebSwitches};

QStringList userNamesOf(const QString& users) {
  QStringList names;
  for (const WebAccount& account : parseWebUsers(users).accounts) {
    names << QString::fromUtf8(account.name);
  }
  return names;
}

} // namespace

void FillWebOptions(const Settings& settings, OptionsForm& form) {
  FillFields(kWebFields, settings, form);
  ShowAppliedWebUsers(settings, form);
}

// Text and names come from the same setting, so they agree. Clearing the typed name and password
// keeps a later take-over from adding that user again.
void ShowAppliedWebUsers(const Settings& settings, OptionsForm& form) {
  form.webUsers = settings.WebUsers;
  form.webUserNames = userNamesOf(settings.WebUsers);
  form.webUserName.clear();
  form.webPassword.clear();
}

QString WebOptionsRefusal(const OptionsForm& form) {
  // Without a password no user is being added, so a name typed alone is not refused. The name is
  // trimmed just as the take-over trims it, so both judge the same text.
  if (form.webPassword.isEmpty() || isWebUserName(form.webUserName.trimmed().toUtf8())) {
    return {};
  }
  return QStringLiteral("The web user's name '%1' cannot be used: it needs at least one character "
                        "and no ':', blank or control character.")
      .arg(form.webUserName.trimmed());
}

QString LastWebUserQuestion(const QString& name) {
  return StationMessages::tr("%1 is the last web user. Without users the web server asks nobody "
                             "for a password: everyone who can reach it sees the pictures, the "
                             "archive and the live view. Remove %1 all the same?")
      .arg(name);
}

void RemoveWebUserClicked(StationContext& ctx, OptionsForm& form, const QString& name) {
  if (!form.webUserNames.contains(name)) {
    return;
  }
  // A password typed for a user keeps the server closed once Apply adds that user.
  const bool userTyped =
      !form.webPassword.isEmpty() && isWebUserName(form.webUserName.trimmed().toUtf8());
  // The box is shown last in this test, so it appears when this is the sole listed name and no
  // valid new user is typed. With two names listed, the removal goes ahead unasked.
  if (form.webUserNames.size() == 1 && !userTyped &&
      ctx.messages.show(LastWebUserQuestion(name), MessageButtons::YesNo, MessageIcon::Question) !=
          MessageAnswer::Yes) {
    return;
  }
  // The text and the name list change together, or the count of names tested above would be wrong
  // at the next click.
  form.webUsers = withoutWebUser(form.webUsers, name.toUtf8());
  form.webUserNames.removeAll(name);
  EnableSave(form);
}

void TakeOverWebOptions(const OptionsForm& form, Settings& settings) {
  // Must come first: it copies the form's user text into the settings, and would overwrite a typed
  // user added before it.
  TakeOverFields(kWebFields, form, settings);
  const QByteArray name = form.webUserName.trimmed().toUtf8();
  if (form.webPassword.isEmpty() || !isWebUserName(name)) {
    return;
  }
  // An empty hash is not stored; the users then stay as the form listed them.
  if (const QByteArray hash = hashPassword(form.webPassword.toUtf8()); !hash.isEmpty()) {
    settings.WebUsers = withWebUser(settings.WebUsers, name, hash);
  }
}

} // namespace vantelo
