#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantelo {

/// The icon record the tray window keeps for its lifetime and hands over for every add, modify
/// and delete. The fixed fields carry the values the record has always had.
struct NotifyIconData {
  static constexpr int32_t kTipBytes = 64; ///< the tip field: 63 characters and a NUL
  int32_t cbSize = 88;                     ///< size of the record's first layout
  int32_t uID = 1;                         ///< the station's only icon
  int32_t uFlags = 7;                      ///< message, icon and tip fields are valid
  int32_t uCallbackMessage = 512;          ///< mouse events arrive as mouse moves
  int16_t iconIndex = 0;                   ///< which picture hIcon is: 0 capturing, 1 paused
  QIcon hIcon;                             ///< the picture for iconIndex
  QString szTip;                           ///< at most 63 characters
};

enum class NotifyCommand : int32_t { Add = 0, Modify = 1, Delete = 2 };

/// The mouse messages the tray window acts on: a left double-click restores the main window, the
/// right button's release opens the menu.
inline constexpr int kMouseLeftDoubleClick = 515;
inline constexpr int kMouseRightButtonUp = 517;

/// The notification-area icon itself. Qt's QSystemTrayIcon in the program, a recorder in tests.
class TrayIconBackend {
public:
  using MouseHandler = std::function<void(int message, QPoint position)>;

  virtual ~TrayIconBackend() = default;
  /// Where the icon's mouse messages go (kMouseLeftDoubleClick, kMouseRightButtonUp, others).
  virtual void setMouseHandler(MouseHandler handler) = 0;
  /// Adds, updates or removes the icon; false when the notification area refused it.
  virtual bool notify(NotifyCommand command, const NotifyIconData& record) = 0;
  /// Whether the desktop offers a notification area at this moment. Many do not (GNOME without
  /// an extension, several Wayland compositors, tiling window managers), and one may appear
  /// later, so callers ask each time instead of once.
  virtual bool available() const = 0;
};

} // namespace vantelo
