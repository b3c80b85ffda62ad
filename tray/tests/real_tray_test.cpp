// Runs the tray window against a real notification area: a private Xvfb display with Debian's
// trayer as the tray host. Both are started here, on a display number Xvfb picks itself, and
// stopped by their process ids; trayer only once the program runs, so the notification area
// appears later, as when a desktop starts one. Skips (77) when either program is missing.

#include "recording_fakes.h"
#include "tray/qt_tray_icon_backend.h"
#include "tray/tray_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kSkip = 77;

/// A child process, stopped by its id when this goes.
class Child {
public:
  // The child gets its own copy of the arguments, so the borrowed c_str pointers need to last only
  // until posix_spawnp returns. The list must end in a null pointer.
  Child(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], actions, nullptr, args.data(), environ) != 0) {
      // After a failed spawn the id has no defined value. With -1, running() reports false and the
      // destructor signals nothing.
      pid_ = -1;
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    // kill() with 0 or -1 would signal a whole group of processes, so only a real child id gets
    // through.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // With WNOHANG, waitpid returns 0 only while the child is still alive.
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
  pid_t pid_ = -1;
};

/// Starts Xvfb with -displayfd and reads the display number it chose.
std::string startXvfb(std::unique_ptr<Child>& xvfb) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child needs only the write end, whose number it gets on its command line, so it closes the
  // read end.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  xvfb = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd",
                                                          std::to_string(pipeFds[1]), "-screen",
                                                          "0", "640x480x24", "-nolisten", "tcp"},
                                 &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end. Otherwise the read below would never see the end of
  // the pipe if Xvfb exits without writing a number.
  close(pipeFds[1]);
  std::string number;
  char c = 0;
  // Reads byte by byte up to the newline: "99\n" gives ":99". If the pipe ends first with nothing
  // read, the result is an empty string.
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(pipeFds[0]);
  return number.empty() ? std::string() : ":" + number;
}

bool check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "FAIL: %s\n", what);
  }
  return condition;
}

int runTrayChecks() {
  using vantelo::test::RecordingMessageBox;
  using vantelo::testing::FakeMainWindow;

  const QDeadlineTimer deadline(20000);
  // Waits up to 20 seconds for trayer, running the event loop in slices of at most 50 ms so Qt can
  // notice the new notification area.
  while (!QSystemTrayIcon::isSystemTrayAvailable() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (!check(vantelo::QtTrayIconBackend().available(), "trayer offers a notification area")) {
    return 1;
  }

  FakeMainWindow main;
  main.paused = true;
  RecordingMessageBox messages;
  auto backend = std::make_unique<vantelo::QtTrayIconBackend>();
  // The tray window takes over the backend, so this pointer is valid only while the window lives.
  // It can still be used right after unload(), because the deletion is deferred.
  const vantelo::QtTrayIconBackend* icon = backend.get();
  QPointer<vantelo::TrayWindow> tray = new vantelo::TrayWindow(main, messages, std::move(backend));
  main.tray = tray;
  bool ok = check(icon->icon().isVisible(), "the icon is shown");
  ok &= check(icon->icon().toolTip() == QStringLiteral("Vantelo is paused"), "default tooltip");

  main.status = QStringLiteral(" Next capture in 5 seconds");
  tray->refresh();
  ok &= check(icon->icon().toolTip() == main.status, "the tooltip follows the status");

  tray->unload();
  ok &= check(!icon->icon().isVisible(), "unload removes the icon");
  ok &= check(messages.texts.isEmpty(), "no failure message");
  const QDeadlineTimer released(5000);
  while (!tray.isNull() && !released.hasExpired()) {
    // No exec() loop runs here and processEvents() alone leaves deferred deletes waiting, so the
    // one posted by unload() is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ok &= check(tray.isNull(), "the tray window is released");
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
    std::puts("SKIP: Xvfb or trayer is not installed");
    return kSkip;
  }
  std::unique_ptr<Child> xvfb;
  const std::string display = startXvfb(xvfb);
  // If the pipe could not be made, xvfb is still null. The empty display name is tested first, so
  // it is not dereferenced then.
  if (display.empty() || !xvfb->running()) {
    std::puts("SKIP: Xvfb did not start");
    return kSkip;
  }
  // Both variables must be set before QApplication is constructed, because it picks its platform
  // plugin and connects to the display there.
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  int result = 1;
  {
    // The inner block fixes the order of shutdown: trayer stops first, then the application goes,
    // and Xvfb, declared outside, ends last.
    QApplication app(argc, argv);
    if (!check(!vantelo::QtTrayIconBackend().available(), "no notification area before trayer")) {
      return 1;
    }
    Child trayer(
        {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"},
        nullptr);
    result = runTrayChecks();
  }
  std::printf("%s\n", result == 0 ? "PASS: real tray" : "FAIL: real tray");
  return result;
}
