/*
 * Sets one web user's password from the command line. SetWebPassword checks the name, gets the
 * password through ReadNewPassword, hashes it and rewrites Users in [Web] of the settings file.
 * Each way of getting no usable password ends in an empty QByteArray, so one check covers an empty
 * line, a line too long, end of input and two entries that differ. Prompts and messages go to
 * stderr, and the settings file is written only after name, password and hash have passed.
 */
#include "station/web_password_command.h"

#include "settings/ini_settings_store.h"
#include "settings/settings.h"
#include "station/command_line.h"
#include "webserver/password_hash.h"
#include "webserver/web_accounts.h"

#include <QString>

#include <termios.h>
#include <unistd.h>

namespace vantelo {

namespace {

/// Longest password taken; a line beyond it is refused rather than cut.
constexpr int kLongestPassword = 1024;

void Say(const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

// The buffer holds 1024 characters, the newline and the terminating null. With 1025 characters
// before the newline, fgets fills up without reaching it and the end of input is not seen either,
// so the line is refused. A last line without a newline still counts, because feof is then set.
QByteArray ReadLine(std::FILE* input) {
  char line[kLongestPassword + 2];
  if (std::fgets(line, sizeof line, input) == nullptr) {
    return {};
  }
  QByteArray text(line);
  if (!text.endsWith('\n') && !std::feof(input)) {
    return {};
  }
  while (text.endsWith('\n') || text.endsWith('\r')) {
    text.chop(1);
  }
  return text;
}

/// Echo off on the terminal while it lives.
class HiddenInput {
public:
  explicit HiddenInput(int fd) : fd_(fd), hidden_(::tcgetattr(fd, &before_) == 0) {
    if (hidden_) {
      termios quiet = before_;
      // TCSAFLUSH also drops what was typed but not yet read, so keys pressed while echo was on do
      // not become part of the password.
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(fd_, TCSAFLUSH, &quiet);
    }
  }
  ~HiddenInput() {
    if (hidden_) {
      ::tcsetattr(fd_, TCSAFLUSH, &before_);
      // The Enter that ended the line was not echoed, so the cursor is still behind the prompt.
      Say(QStringLiteral("\n"));
    }
  }
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

private:
  int fd_;
  // Must stay declared before hidden_: members are initialised in this order, and the braces here
  // would otherwise wipe the settings that tcgetattr stores while hidden_ is set up.
  termios before_{};
  bool hidden_;
};

QByteArray AskHidden(std::FILE* input, const QString& prompt) {
  Say(prompt);
  const HiddenInput hidden(::fileno(input));
  return ReadLine(input);
}

} // namespace

QByteArray ReadNewPassword(std::FILE* input) {
  if (::isatty(::fileno(input)) == 0) {
    return ReadLine(input);
  }
  const QByteArray password = AskHidden(input, QStringLiteral("New web password: "));
  const QByteArray again = AskHidden(input, QStringLiteral("The same again: "));
  // Two failed reads are equal too, but equal and empty, which the caller refuses.
  return password == again ? password : QByteArray();
}

int SetWebPassword(const CommandLine& command, std::FILE* input) {
  const QByteArray name = command.webUserName.toUtf8();
  if (!isWebUserName(name)) {
    Say(QStringLiteral("vantelo: '%1' cannot be a web user's name: it needs at least one "
                       "character and no ':', blank or control character.\n")
            .arg(command.webUserName));
    return 2;
  }
  const QByteArray password = ReadNewPassword(input);
  if (password.isEmpty()) {
    Say(QStringLiteral("vantelo: no password set: it was empty, too long or not the same "
                       "twice.\n"));
    return 2;
  }
  const QByteArray hash = hashPassword(password);
  if (hash.isEmpty()) {
    Say(QStringLiteral("vantelo: no password set: the system gave no randomness for its salt.\n"));
    return 1;
  }
  IniSettingsStore store(command.configFile);
  const QString section = QStringLiteral("Web");
  const QString key = QStringLiteral("Users");
  const QString users = withWebUser(store.read(section, key, {}), name, hash);
  if (!store.writeAll({{section, key, users}})) {
    Say(QStringLiteral("vantelo: the password of %1 is not set: %2\n")
            .arg(command.webUserName, store.lastError()));
    return 1;
  }
  Settings settings;
  LoadSettings(settings, store);
  // The three-argument arg() replaces all markers in one pass, so a "%2" inside a name or path is
  // left alone. TLS only chooses the closing hint; the password is stored by now and the status
  // stays 0.
  Say(QStringLiteral("The web password of %1 is set in %2; it counts from the web server's next "
                     "start.%3\n")
          .arg(command.webUserName, command.configFile,
               settings.WebTLS ? QString()
                               : QStringLiteral(" The web server refuses to start with users "
                                                "until TLS=True is set in [Web].")));
  return 0;
}

} // namespace vantelo
