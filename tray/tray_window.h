#pragma once

#include "tray/tray_icon_backend.h"

#include <QObject>
#include <QPointer>

#include <memory>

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
  /// The default tooltips of the icon pictures, indexed by the state (0 capturing, 1 paused).
  static QString defaultTooltip(int16_t state);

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
  void addIcon();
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
  int16_t shownState_ = 0;
  bool busy_ = false;
  bool missingTrayReported_ = false;
  bool loaded_ = true;
};

} // namespace vantelo
