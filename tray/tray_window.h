#pragma once

#include "tray/tray_icon_backend.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace vantelo {

class TrayAboutBox;
class MainWindowLink;
class MessageBox;

/// The tray window: never shown, it owns the notification-area icon, receives its mouse messages
/// and carries the popup menu `mnuTray`. Constructing it loads it (adds the icon and draws the
/// state); unload() removes the icon and releases the object later, so it is safe from inside
/// its own handlers. Keep it in a QPointer.
class TrayWindow : public QObject {
  Q_OBJECT

public:
  /// The default tooltip of the icon while capturing or paused.
  static QString defaultTooltip(bool paused);

  TrayWindow(MainWindowLink& mainWindow, MessageBox& messages,
             std::unique_ptr<TrayIconBackend> backend = nullptr);
  ~TrayWindow() override;

  /// The tray's refresh: brings icon, tooltip and menu up to date.
  void refresh();
  /// A mouse message of the icon (515 double-click, 517 right button up; others ignored).
  void mouseMessage(int message, QPoint position);
  /// Removes the icon and releases the window once control returns to the event loop.
  void unload();

  bool isLoaded() const { return loaded_; }
  const NotifyIconData& iconRecord() const { return record_; }
  QMenu& menu() const { return *menu_; }

private:
  void addIcon(bool paused);
  void reportFailure(const QString& message);
  void onRestore();
  void onPauseResume();
  void onAbout();
  void onExit();

  MainWindowLink& mainWindow_;
  MessageBox& messages_;
  std::unique_ptr<TrayIconBackend> backend_;
  std::unique_ptr<QMenu> menu_;
  QAction* pauseResumeAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QPointer<TrayAboutBox> aboutForm_;
  NotifyIconData record_;
  /// The state the icon's picture and the menu's caption show; none before the first refresh.
  std::optional<bool> shownPaused_;
  bool busy_ = false;
  bool missingTrayReported_ = false;
  bool loaded_ = true;
};

} // namespace vantelo
