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
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace vantelo {

struct StationContext;
class NumberSpinner;
class SettingsStore;

/// How the browse buttons ask for a name: each gets the box's text and answers the chosen
/// name, or nothing when the user cancelled. The program asks with QFileDialog; tests answer.
struct FileChoosers {
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> imageFile;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> directory;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> caFile;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> maskFile;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> certificateFile;
  std::function<std::optional<QString>(QWidget& parent, const QString& preset)> keyFile;

  static FileChoosers fileDialogs();
};

/// The options dialog. It owns the controls only: every change goes to the procedure of
/// options_dialog.h or apply_options.h over its OptionsForm, and the controls then show the form.
/// Constructing it opens the options; it is modal and lives only while open.
class OptionsDialog final : public QDialog, private OptionsWindow {
  Q_OBJECT

public:
  OptionsDialog(StationContext& ctx, SettingsStore& store, FileChoosers choosers = {},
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
  QWidget* buildWebTab();
  /// Remove on the Web tab: the user selected in the list leaves it.
  void removeSelectedWebUser();
  void showWebUsers();
  /// The time-lapse films' group beside the archive on the Picture tab.
  QWidget* buildFilmFrame();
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
  QSlider* captureRate_ = nullptr;
  QLabel* captureRateText_ = nullptr;
  std::array<QRadioButton*, 2> rateScaleButtons_{};
  QSlider* quality_ = nullptr;
  QLabel* qualityText_ = nullptr;
  std::array<QRadioButton*, 2> soundButtons_{};
  std::array<QRadioButton*, 2> loadModeButtons_{};
  std::array<QRadioButton*, 2> autoStartButtons_{};

  QLineEdit* imageFile_ = nullptr;
  QCheckBox* ftpEnabled_ = nullptr;
  QGroupBox* ftpGroup_ = nullptr;
  QLineEdit* ftpUser_ = nullptr;
  QLineEdit* ftpPassword_ = nullptr;
  QLineEdit* ftpHost_ = nullptr;
  QLineEdit* ftpRemoteFile_ = nullptr;
  QComboBox* ftpProtocol_ = nullptr;
  QCheckBox* ftpAtomicUpload_ = nullptr;
  QCheckBox* webServerEnabled_ = nullptr;
  QLineEdit* webServerPort_ = nullptr;

  QComboBox* videoDevices_ = nullptr;
  QPushButton* sourceButton_ = nullptr;
  QPushButton* formatButton_ = nullptr;
  QPushButton* displayButton_ = nullptr;

  QCheckBox* lanEnabled_ = nullptr;
  QCheckBox* dialUpEnabled_ = nullptr;
  QGroupBox* logonGroup_ = nullptr;
  QLineEdit* logonName_ = nullptr;
  QLineEdit* logonPassword_ = nullptr;
  QLineEdit* logonDomain_ = nullptr;
  QGroupBox* dialUpGroup_ = nullptr;
  QComboBox* dialUpEntries_ = nullptr;

  QCheckBox* switchBoxEnabled_ = nullptr;
  QLineEdit* cameraDirectory_ = nullptr;
  QLineEdit* commPort_ = nullptr;
  NumberSpinner* commPortSpinner_ = nullptr;
  std::array<QCheckBox*, 8> cameras_{};
  QSlider* cycle_ = nullptr;
  QLabel* cycleText_ = nullptr;

  QLineEdit* caption_ = nullptr;
  std::array<QRadioButton*, 2> captionPositionButtons_{};
  QSpinBox* captionSize_ = nullptr;
  QLineEdit* archiveDirectory_ = nullptr;
  QSpinBox* archiveKeepDays_ = nullptr;
  QSpinBox* archiveMaxMB_ = nullptr;
  QCheckBox* alignToClock_ = nullptr;
  QCheckBox* liveEnabled_ = nullptr;
  QLineEdit* livePath_ = nullptr;
  QSpinBox* liveFrameRate_ = nullptr;
  QLineEdit* liveSize_ = nullptr;
  QSpinBox* liveQuality_ = nullptr;
  QSpinBox* liveMaxViewers_ = nullptr;

  QLineEdit* s3CAFile_ = nullptr;

  QListWidget* webUsers_ = nullptr;
  QPushButton* removeWebUser_ = nullptr;

  QCheckBox* motionEnabled_ = nullptr;
  QDoubleSpinBox* motionThreshold_ = nullptr;
  QLineEdit* motionMask_ = nullptr;
  QSpinBox* motionMinimumGap_ = nullptr;
  QComboBox* motionPictures_ = nullptr;
  QSpinBox* motionHeartbeatMinutes_ = nullptr;
  QComboBox* motionPublish_ = nullptr;
  QLineEdit* motionOnMotion_ = nullptr;

  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* applyButton_ = nullptr;
};

/// Opens the options dialog modally over `owner`, centred, as Settings > Options does.
void RunOptionsDialog(QWidget& owner, StationContext& ctx, SettingsStore& store);

} // namespace vantelo
