#pragma once

#include "station/apply_options.h"
#include "station/options_dialog.h"
#include "station/options_form.h"

#include <QDialog>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace vantelo {

struct StationContext;
class SettingsStore;

/// How the browse buttons ask for a name: each gets the box's text and answers the chosen
/// name, or nothing when the user cancelled. The program asks with QFileDialog; tests answer.
struct FileChoosers {
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> imageFile;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> directory;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> caFile;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> maskFile;

  static FileChoosers fileDialogs();
};

/// The options dialog. It owns the controls only: every change goes to the procedure of
/// options_dialog.h or apply_options.h over its OptionsForm, and the controls then show the form.
/// Constructing it opens the options; it is modal and lives only while open.
class frmOpts final : public QDialog, private OptionsWindow {
  Q_OBJECT

public:
  frmOpts(StationContext& ctx, SettingsStore& store, FileChoosers choosers = {},
          QWidget* parent = nullptr);

  QTabWidget& tabs() const { return *tabs_; }

  /// Closing by OK, Cancel or the close box.
  void done(int result) override;

private:
  QWidget* buildGeneralTab();
  QWidget* buildFileTab();
  QWidget* buildVideoTab();
  QWidget* buildNetworkTab();
  QWidget* buildSwitchBoxTab();
  QWidget* buildPictureTab();
  QWidget* buildS3Tab();
  /// The live view's group on the Picture tab.
  QWidget* buildLiveFrame();
  QWidget* buildMotionTab();

  /// Every edit of one of these boxes writes its text into the form's member and enables saving;
  /// the boxes show their members.
  void connectTextBoxes(std::initializer_list<std::pair<QLineEdit*, QString OptionsForm::*>> boxes);
  /// The same for check boxes and their members.
  void connectCheckBoxes(std::initializer_list<std::pair<QCheckBox*, bool OptionsForm::*>> boxes);
  /// The same for number boxes and their members.
  void connectSpinBoxes(std::initializer_list<std::pair<QSpinBox*, int OptionsForm::*>> boxes);
  /// A change that Apply takes over: it writes the form and, until Apply, only enables saving.
  void changeField(const std::function<void()>& write);
  /// Runs a reaction and shows the form it left.
  void react(const std::function<void()>& reaction);
  /// Shows the form in the controls without their change signals.
  void showForm();
  void setBusy(bool busy) override;

  StationContext& ctx_;
  SettingsStore& store_;
  FileChoosers choosers_;
  OptionsForm form_;
  bool closed_ = false;

  std::vector<std::pair<QLineEdit*, QString OptionsForm::*>> shownTexts_;
  std::vector<std::pair<QCheckBox*, bool OptionsForm::*>> shownSwitches_;
  std::vector<std::pair<QSpinBox*, int OptionsForm::*>> shownNumbers_;

  QTabWidget* tabs_ = nullptr;
  QSlider* sldCapRate_ = nullptr;
  QLabel* pnlCapRate_ = nullptr;
  std::array<QRadioButton*, 2> optScale_{};
  QSlider* sldCapQuality_ = nullptr;
  QLabel* pnlCapQuality_ = nullptr;
  std::array<QRadioButton*, 2> optSound_{};
  std::array<QRadioButton*, 2> optLoadmode_{};
  std::array<QRadioButton*, 2> optAutoStart_{};

  QLineEdit* txtOutFile_ = nullptr;
  QCheckBox* chkFTPStatus_ = nullptr;
  QGroupBox* pnlFTP_ = nullptr;
  QLineEdit* txtFTPUserID_ = nullptr;
  QLineEdit* txtFTPPassword_ = nullptr;
  QLineEdit* txtFTPRemoteHost_ = nullptr;
  QLineEdit* txtFTPRemoteFile_ = nullptr;
  QComboBox* cboFTPProtocol_ = nullptr;
  QCheckBox* chkFTPAtomicUpload_ = nullptr;
  QCheckBox* chkWebServer_ = nullptr;
  QLineEdit* txtPort_ = nullptr;

  QComboBox* cboVideoDevice_ = nullptr;
  QPushButton* cmdSource_ = nullptr;
  QPushButton* cmdFormat_ = nullptr;
  QPushButton* cmdDisplay_ = nullptr;

  QCheckBox* chkLANStatus_ = nullptr;
  QCheckBox* chkRASStatus_ = nullptr;
  QGroupBox* pnlLogon_ = nullptr;
  QLineEdit* txtLogonName_ = nullptr;
  QLineEdit* txtLogonPwd_ = nullptr;
  QLineEdit* txtLogonDomain_ = nullptr;
  QGroupBox* fraDialUp_ = nullptr;
  QComboBox* cboDialUpDevice_ = nullptr;

  QCheckBox* chkAVESWT_ = nullptr;
  QLineEdit* txtDirectory_ = nullptr;
  QLineEdit* txtCommPort_ = nullptr;
  QScrollBar* VScrollCommPort_ = nullptr;
  std::array<QCheckBox*, 8> chkCamera_{};
  QSlider* sldCycle_ = nullptr;
  QLabel* pnlCycle_ = nullptr;

  QLineEdit* txtCaption_ = nullptr;
  std::array<QRadioButton*, 2> optCaptionPosition_{};
  QSpinBox* spnCaptionSize_ = nullptr;
  QLineEdit* txtArchiveDirectory_ = nullptr;
  QSpinBox* spnArchiveKeepDays_ = nullptr;
  QSpinBox* spnArchiveMaxMB_ = nullptr;
  QCheckBox* chkAlignToClock_ = nullptr;
  QCheckBox* chkLiveEnabled_ = nullptr;
  QLineEdit* txtLivePath_ = nullptr;
  QSpinBox* spnLiveFrameRate_ = nullptr;
  QLineEdit* txtLiveSize_ = nullptr;
  QSpinBox* spnLiveQuality_ = nullptr;
  QSpinBox* spnLiveMaxViewers_ = nullptr;

  QLineEdit* txtS3CAFile_ = nullptr;

  QCheckBox* chkMotionEnabled_ = nullptr;
  QDoubleSpinBox* spnMotionThreshold_ = nullptr;
  QLineEdit* txtMotionMask_ = nullptr;
  QSpinBox* spnMotionMinimumGap_ = nullptr;
  QComboBox* cboMotionPictures_ = nullptr;
  QSpinBox* spnMotionHeartbeatMinutes_ = nullptr;
  QComboBox* cboMotionPublish_ = nullptr;
  QLineEdit* txtMotionOnMotion_ = nullptr;

  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  QPushButton* cmdApply_ = nullptr;
};

/// Opens the options dialog modally over `owner`, centred, as Settings > Options does.
void RunOptionsDialog(QWidget& owner, StationContext& ctx, SettingsStore& store);

} // namespace vantelo
