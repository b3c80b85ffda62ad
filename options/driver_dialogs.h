#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;

namespace vantelo {

/// The capture drivers' own dialogs, drawn by the program for the library: while one of these
/// lives, the library's dialog provider is this program's, so drivers connected afterwards
/// report the format, source and display dialogs in their capability word. Make it before the
/// station connects its device; one at a time.
class DriverDialogProvider {
public:
  DriverDialogProvider();
  ~DriverDialogProvider();
  DriverDialogProvider(const DriverDialogProvider&) = delete;
  DriverDialogProvider& operator=(const DriverDialogProvider&) = delete;
};

/// One driver dialog for a capture window: the format list (OK switches to the chosen one) and
/// the camera's modes (OK hands the size, format and rate chosen to the options dialog), the
/// picture controls (applied at once, so the preview shows them; Cancel puts the values it
/// found back), or both for the display dialog.
class DriverDialogWindow final : public QDialog {
  Q_OBJECT

public:
  enum class Parts { Format, Source, Both };

  DriverDialogWindow(int32_t captureWindow, Parts parts, QWidget* parent = nullptr);

  void accept() override;
  void reject() override;

private:
  QWidget* buildFormats();
  QWidget* buildControls();
  QWidget* buildModes();

  /// A mode list's item that shows the value it was opened with, added when the camera does not
  /// offer it so that OK without a change keeps it.
  static void selectValue(QComboBox* list, const QVariant& value, const QString& text);

  const int32_t window_;
  QComboBox* cboFormat_ = nullptr;
  int formatShown_ = -1;
  QComboBox* cboSize_ = nullptr;
  QComboBox* cboPixelFormat_ = nullptr;
  QComboBox* cboFrameRate_ = nullptr;
  /// Id and value of every control as the dialog found it.
  std::vector<std::pair<int32_t, int32_t>> found_;
};

} // namespace vantelo
