#pragma once

#include <QWidget>

class QListWidget;

namespace vantelo {

/// The debug window: a running trace of the station's work while debug mode is on. It deletes
/// itself when the user closes it, so the next open starts with an empty list; keep it in a
/// QPointer.
class DebugWindow : public QWidget {
  Q_OBJECT

public:
  /// `debugMode` is the station's debug mode; closing the window sets it to false.
  explicit DebugWindow(bool& debugMode, QWidget* parent = nullptr);

  /// Adds a trace line at the bottom of `lstDebug`.
  void addLine(const QString& line);
  int lineCount() const;
  /// Empties `lstDebug` (the capture cycle does so past 500 lines).
  void clearLines();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  bool& debugMode_;
  QListWidget* lines_;
};

} // namespace vantelo
