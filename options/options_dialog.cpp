/*
 * Builds the tabbed options dialog and keeps its controls and one form object in step. The build
 * functions create the pages and connect the controls; a user's edit then changes the form through
 * react or changeField, and showForm copies the form back into the controls. Signals that also
 * fire on programmatic changes are blocked during that copy, so showing the form starts no new
 * edit. The pages must exist before the form is first shown. OK, Apply and closing hand the same
 * form to the station's procedures, and done ends it once.
 */
#include "options/options_dialog.h"

#include "options/accessible_combo_box.h"
#include "options/number_spinner.h"
#include "options/value_panel.h"

#include "station/ftp_transport.h"
#include "station/motion_options.h"
#include "station/picture_options.h"
#include "station/station_context.h"
#include "station/web_options.h"
#include "windows/accessible_tab_bar.h"
#include "windows/center_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vantelo {

namespace {

// Applied to the boxes that ask for it and to password boxes; the others keep the line edit's own
// default limit.
constexpr int kTextBoxLimit = 80;
constexpr int kTickInterval = 10;
// A minimum for the value panels beside the sliders, but a maximum for the read-only port box on
// the switch box tab.
constexpr int kPanelWidth = 48;

// Hands back the same pointer with its concrete type, so a control can be created, named and
// stored in one expression. The object name is what findChild and style sheet selectors go by.
template <typename Control> Control* named(Control* control, const QString& name) {
  control->setObjectName(name);
  return control;
}

// A maxLength of 0 means that no limit is set here. The accessible name is given separately
// because the visible caption stands in another widget and often ends in a colon.
QLineEdit* textBox(const char* name, const QString& accessibleName, int maxLength = 0) {
  auto* box = named(new QLineEdit, QLatin1String(name));
  box->setAccessibleName(accessibleName);
  if (maxLength > 0) {
    box->setMaxLength(maxLength);
  }
  return box;
}

/// A password box that echoes "*" for every character, whatever the style's own choice.
QLineEdit* passwordBox(const char* name, const QString& accessibleName) {
  QLineEdit* box = textBox(name, accessibleName, kTextBoxLimit);
  box->setEchoMode(QLineEdit::Password);
  // The property takes a character code, and 42 is the asterisk. It overrides the mask character
  // that the current style would supply.
  box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  return box;
}

// The buddy ties the caption to its control for assistive tools, and for a shortcut if the caption
// has an ampersand. It must already exist, so the builders create each control before its label.
QLabel* label(const char* name, const QString& caption, QWidget* buddy) {
  auto* l = named(new QLabel(caption), QLatin1String(name));
  l->setBuddy(buddy);
  return l;
}

// The panel starts empty; showForm fills it from the form's text, not from the slider. The minimum
// width keeps the slider beside it from changing length between short values such as 1 and 100.
QLabel* valuePanel(const char* name, const QString& valueOf) {
  auto* panel = named(new QLabel, QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setAlignment(Qt::AlignCenter);
  panel->setMinimumWidth(kPanelWidth);
  NameValuePanel(*panel, valueOf);
  return panel;
}

// The range is set here, before the builders connect valueChanged. A new slider stands at 0, so a
// range starting at 1 moves it at once, and that move must not count as an edit by the user.
QSlider* slider(const char* name, const QString& accessibleName, SliderRange range) {
  auto* s = named(new QSlider(Qt::Horizontal), QLatin1String(name));
  s->setRange(range.minimum, range.maximum);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(kTickInterval);
  s->setAccessibleName(accessibleName);
  return s;
}

/// A number box whose lowest value reads as `zeroText` ("Auto", "No limit").
QSpinBox* spinBox(const char* name, const QString& accessibleName, SliderRange range,
                  const QString& zeroText, const QString& suffix) {
  auto* box = named(new QSpinBox, QLatin1String(name));
  box->setRange(range.minimum, range.maximum);
  // The special text replaces the whole display, suffix included: a caption size at its minimum
  // reads "Auto", not "Auto pixels". An empty text turns this off, and the lowest value then shows
  // as an ordinary number.
  box->setSpecialValueText(zeroText);
  box->setSuffix(suffix);
  box->setAccessibleName(accessibleName);
  return box;
}

/// A slider with its scale labels spread evenly beneath it and its value panel beside it.
QGroupBox* sliderFrame(const QString& caption, const char* name, QSlider* s, QLabel* panel,
                       const std::vector<const char*>& scale) {
  auto* frame = named(new QGroupBox(caption), QLatin1String(name));
  auto* grid = new QGridLayout(frame);
  grid->addWidget(s, 0, 0);
  grid->addWidget(panel, 0, 1);
  auto* marks = new QHBoxLayout;
  // A stretch goes between neighbours but not at the ends, so the first and last labels sit at the
  // slider's ends: five labels get four stretches. The labels are plain captions and do not set
  // the range; if the slider's range changes, they have to be changed with it.
  for (size_t i = 0; i < scale.size(); ++i) {
    if (i > 0) {
      marks->addStretch();
    }
    marks->addWidget(new QLabel(QLatin1String(scale[i])));
  }
  grid->addLayout(marks, 1, 0);
  return frame;
}

/// An option pair in a frame: button (0) first.
QGroupBox* optionPair(const QString& caption, const char* name, std::array<QRadioButton*, 2>& pair,
                      const QString& first, const QString& second) {
  // The names are derived from one stem: "optSound" gives the frame "optSoundFrame" and the
  // buttons "optSound0" and "optSound1". The common parent frame makes the two buttons exclude
  // each other without touching the pairs in other frames.
  auto* frame = named(new QGroupBox(caption), QString::fromLatin1(name) + "Frame");
  auto* layout = new QVBoxLayout(frame);
  const QString captions[] = {first, second};
  for (size_t i = 0; i < pair.size(); ++i) {
    // The array is the caller's member, filled by reference, so this function must run before the
    // caller connects the buttons.
    pair[i] = named(new QRadioButton(captions[i]), QString::fromLatin1(name) + QString::number(i));
    layout->addWidget(pair[i]);
  }
  layout->addStretch();
  return frame;
}

// Qt ignores an attempt to uncheck the checked button of an exclusive pair. With firstOn false and
// the first button on, line one therefore does nothing, and checking the second button is what
// turns the first off. Neither call emits clicked, so showing a pair starts no reaction.
void showPair(const std::array<QRadioButton*, 2>& pair, bool firstOn) {
  pair[0]->setChecked(firstOn);
  pair[1]->setChecked(!firstOn);
}

// The form is shown after each keystroke, and setText would move the cursor to the end and drop
// the selection and undo history. Comparing first leaves the box the user is typing in alone.
// setText does not emit textEdited, so no blocker is needed.
void showText(QLineEdit* box, const QString& text) {
  if (box->text() != text) {
    box->setText(text);
  }
}

// The items are replaced only when they differ from those shown, which avoids rebuilding the list
// after each unrelated edit. The index is set last because filling an empty list selects its first
// item by itself; -1 shows no selection.
void showItems(QComboBox* list, const QStringList& items, int selected) {
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) {
    shown << list->itemText(i);
  }
  if (shown != items) {
    list->clear();
    list->addItems(items);
  }
  list->setCurrentIndex(selected);
}

/// Asks for an existing file.
std::function<std::optional<QString>(QWidget&, const QString&)>
openFileDialog(const QString& title, const QString& filter) {
  // Title and filter are captured by value because the returned function outlives this call. Qt
  // answers a cancelled dialog with an empty name, which becomes nullopt here, so callers can tell
  // cancelling from a choice.
  return [title, filter](QWidget& parent, const QString& preset) -> std::optional<QString> {
    const QString file = QFileDialog::getOpenFileName(&parent, title, preset, filter);
    return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
  };
}

/// Setting a box's own value again would lay its text out anew under the user's typing.
template <typename Box, typename Value> void showNumber(Box* box, Value value) {
  if (box->value() != value) {
    box->setValue(value);
  }
}

/// A list of a setting's words, each shown by its description; the word is the item's data.
QComboBox* wordList(const char* name, const QString& accessibleName,
                    std::initializer_list<std::pair<const char*, QString>> words) {
  auto* list = named(new QComboBox, QLatin1String(name));
  list->setAccessibleName(accessibleName);
  for (const auto& [word, description] : words) {
    // The form stores the word and the user sees the description, so a translated description does
    // not alter the setting that is written.
    list->addItem(description, QLatin1String(word));
  }
  return list;
}

/// Settings' words are read in any case; one the list does not know shows no item.
void showWord(QComboBox* list, const QString& word) {
  list->setCurrentIndex(list->findData(word, Qt::UserRole, Qt::MatchFixedString));
}

} // namespace

// The entries are matched to the members by position, and they all have the same signature. Two
// swapped entries would still compile and would open the wrong dialog for a button, so a new
// chooser must go in at its member's place.
FileChoosers FileChoosers::fileDialogs() {
  return {
      [](QWidget& parent, const QString& preset) -> std::optional<QString> {
        // A save dialog is used because the picture file need not exist yet. Nothing is written at
        // this point, only a name is chosen, so the question about overwriting is turned off.
        const QString file = QFileDialog::getSaveFileName(
            &parent, OptionsDialog::tr("Local File"), preset,
            OptionsDialog::tr("JPEG Files (*.jpg)"), nullptr, QFileDialog::DontConfirmOverwrite);
        return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
      },
      [](QWidget& parent, const QString& preset) -> std::optional<QString> {
        const QString chosen =
            QFileDialog::getExistingDirectory(&parent, OptionsDialog::tr("Directory"), preset);
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
      },
      openFileDialog(OptionsDialog::tr("CA File"),
                     OptionsDialog::tr("PEM Files (*.pem *.crt);;All Files (*)")),
      openFileDialog(OptionsDialog::tr("Motion Mask"), OptionsDialog::tr("Masks (*.pgm *.png)")),
      openFileDialog(OptionsDialog::tr("Web Certificate File"),
                     OptionsDialog::tr("PEM Files (*.pem *.crt);;All Files (*)")),
      openFileDialog(OptionsDialog::tr("Web Key File"),
                     OptionsDialog::tr("PEM Files (*.pem *.key);;All Files (*)")),
  };
}

// Whether imageFile is set decides for the whole set: if it is empty, the real file dialogs
// replace all the choosers. A caller that supplies imageFile must also supply the others whose
// buttons will be pressed, since calling an empty std::function throws.
OptionsDialog::OptionsDialog(StationContext& ctx, SettingsStore& store, FileChoosers choosers,
                             QWidget* parent)
    : QDialog(parent), ctx_(ctx), store_(store),
      choosers_(choosers.imageFile ? std::move(choosers) : FileChoosers::fileDialogs()) {
  setObjectName(QStringLiteral("frmOpts"));
  setWindowTitle(tr(" Vantelo Options..."));
  setModal(true);

  InstallAccessibleTabBars();
  InstallAccessibleComboBoxes();
  tabs_ = named(new QTabWidget(this), QStringLiteral("tabOptions"));
  // Every tab's caption stays in sight: the dialog grows to the width of the tab bar.
  tabs_->setUsesScrollButtons(false);
  // Each builder returns a page without a parent, and addTab takes ownership of it. The builders
  // also fill the member pointers and the tables that showForm walks, so a page left out here
  // would leave showForm with controls that were never made.
  tabs_->addTab(buildGeneralTab(), tr("General "));
  tabs_->addTab(buildFileTab(), tr("File Specification"));
  tabs_->addTab(buildVideoTab(), tr("Video "));
  tabs_->addTab(buildNetworkTab(), tr("Network Setup "));
  tabs_->addTab(buildSwitchBoxTab(), tr("Switch Box Control "));
  tabs_->addTab(buildPictureTab(), tr("Picture"));
  tabs_->addTab(buildS3Tab(), tr("S3"));
  tabs_->addTab(buildMotionTab(), tr("Motion"));
  tabs_->addTab(buildWebTab(), tr("Web"));
  // The captions keep their trailing blanks on screen; a screen reader gets the words alone, and
  // each page is named after its tab.
  for (int i = 0; i < tabs_->count(); ++i) {
    const QString name = tabs_->tabText(i).trimmed();
    tabs_->tabBar()->setAccessibleTabName(i, name);
    tabs_->widget(i)->setAccessibleName(name);
  }

  okButton_ = named(new QPushButton(tr("&OK")), QStringLiteral("cmdOK"));
  cancelButton_ = named(new QPushButton(tr("Cancel")), QStringLiteral("cmdCancel"));
  applyButton_ = named(new QPushButton(tr("&Apply")), QStringLiteral("cmdApply"));
  // Enter presses OK, or the button that has the focus; Escape cancels.
  for (QPushButton* button : {okButton_, cancelButton_, applyButton_}) {
    button->setAutoDefault(true);
  }
  okButton_->setDefault(true);
  // On success accept leads to done, which closes the form, so nothing is shown again. On failure
  // the dialog stays open, and showForm brings the controls in line with whatever ConfirmOptions
  // left in the form.
  connect(okButton_, &QPushButton::clicked, this, [this] {
    if (ConfirmOptions(ctx_, store_, form_, *this)) {
      accept();
    } else {
      showForm();
    }
  });
  // The Cancel button, Escape and the close box all end in reject and so in done, where the
  // cancelling is handled.
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(applyButton_, &QPushButton::clicked, this, [this] {
    // Read before the call: Qt moves the focus away from a widget that gets disabled, and setBusy
    // may disable the whole dialog meanwhile. Afterwards hasFocus could no longer tell that the
    // user had pressed Apply from the keyboard.
    const bool hadFocus = applyButton_->hasFocus();
    react([this] { ApplyOptions(ctx_, store_, form_, *this); });
    // Apply disables itself: the focus must not stay on a button that takes no input.
    if (hadFocus && !applyButton_->isEnabled()) {
      okButton_->setFocus();
    }
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addWidget(applyButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);
  // The dialog takes the size its layout asks for and cannot be resized by hand; it follows when
  // the contents need more room.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The form is filled first and then shown, with all pages and buttons already built, because
  // showForm reaches into each of them. No reaction runs during this first showing, so opening the
  // options does not count as a change.
  OpenOptionsForm(ctx_, store_, form_);
  showForm();
  // Comes after showForm because setting the text would clear the selection. Typing straight away
  // then replaces the shown file name.
  imageFile_->selectAll();
}

// Lays out the two sliders and three option pairs, then connects them. Simple values are written
// into the form here; those with further consequences go to a procedure of their own.
QWidget* OptionsDialog::buildGeneralTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabGeneral"));
  captureRate_ = slider("sldCapRate", tr("Capture Interval"), kCapRateRange);
  captureRateText_ = valuePanel("pnlCapRate", tr("Capture Interval"));
  auto* scaleLabel = new QLabel(tr("Scale:"));
  auto* rateFrame = sliderFrame(tr("Capture Interval"), "fraCapRate", captureRate_,
                                captureRateText_, {"1", "30", "60", "90", "120"});
  auto* scaleRow = new QHBoxLayout;
  scaleRow->addWidget(scaleLabel);
  const QString scaleCaptions[] = {tr("Seconds"), tr("Minutes")};
  for (size_t i = 0; i < rateScaleButtons_.size(); ++i) {
    // Button 0 is Seconds and button 1 is Minutes. The click handlers below and the reversed pair
    // in showForm both depend on this order.
    rateScaleButtons_[i] =
        named(new QRadioButton(scaleCaptions[i]), QStringLiteral("optScale") + QString::number(i));
    scaleRow->addWidget(rateScaleButtons_[i]);
  }
  scaleRow->addStretch();
  // The cast relies on sliderFrame giving its frame a grid layout. The slider takes row 0 and the
  // marks row 1, so the unit buttons go into row 2 across both columns. Adding the row also makes
  // the frame their parent, which is what makes them exclusive.
  static_cast<QGridLayout*>(rateFrame->layout())->addLayout(scaleRow, 2, 0, 1, 2);

  quality_ = slider("sldCapQuality", tr("Quality Setting"), kCapQualityRange);
  qualityText_ = valuePanel("pnlCapQuality", tr("Quality Setting"));
  auto* qualityFrame = sliderFrame(tr("Quality Setting"), "fraCapQuality", quality_, qualityText_,
                                   {"1", "25", "50", "75", "100"});

  auto* pairs = new QHBoxLayout;
  pairs->addWidget(optionPair(tr("Sound"), "optSound", soundButtons_, tr("On"), tr("Off")));
  pairs->addWidget(optionPair(tr("Load Program Option"), "optLoadmode", loadModeButtons_,
                              tr("Load in System Tray"), tr("Normal Load")));
  pairs->addWidget(optionPair(tr("Capture Mode"), "optAutoStart", autoStartButtons_,
                              tr("Auto-Start"), tr("Manual Start")));

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(rateFrame);
  layout->addWidget(qualityFrame);
  layout->addLayout(pairs);
  layout->addStretch();

  // valueChanged arrives for dragging, keys and the wheel alike. The procedure updates the form,
  // and the showForm that follows refreshes the value panel; showForm blocks the slider's signals,
  // so this does not call itself.
  connect(captureRate_, &QSlider::valueChanged, this,
          [this](int p) { react([this, p] { CapRateMoved(form_, p); }); });
  connect(quality_, &QSlider::valueChanged, this,
          [this](int p) { react([this, p] { CapQualityMoved(form_, p); }); });
  for (size_t i = 0; i < 2; ++i) {
    // The flag is true for the left or upper button. For the unit that is Seconds, so it is
    // negated: clicking Minutes, button 1, passes true to ScaleClicked. For the load mode it
    // passes as it is, true meaning the system tray.
    const bool first = i == 0;
    connect(rateScaleButtons_[i], &QRadioButton::clicked, this,
            [this, first] { react([this, first] { ScaleClicked(ctx_, form_, !first); }); });
    connect(loadModeButtons_[i], &QRadioButton::clicked, this,
            [this, first] { react([this, first] { LoadModeClicked(ctx_, form_, first); }); });
    // clicked is used and not toggled, which would also fire for the button that goes off and for
    // each setChecked in showForm.
    connect(soundButtons_[i], &QRadioButton::clicked, this, [this, first] {
      react([this, first] {
        form_.soundOn = first;
        EnableSave(form_);
      });
    });
    connect(autoStartButtons_[i], &QRadioButton::clicked, this, [this, first] {
      react([this, first] {
        form_.autoStart = first;
        EnableSave(form_);
      });
    });
  }
  return tab;
}

// Puts the local file, the FTP settings and the web server switch on one page. Plain text goes
// through the connectTextBoxes table; the browse button and the FTP and web server switches call
// station procedures.
QWidget* OptionsDialog::buildFileTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabFile"));
  imageFile_ = textBox("txtOutFile", tr("Local File"), kTextBoxLimit);
  auto* cmdBrowse = named(new QPushButton(tr("&Browse...")), QStringLiteral("cmdBrowse"));
  cmdBrowse->setAccessibleName(tr("Browse for the local file"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(label("lblOutFile", tr("Local File:"), imageFile_));
  fileRow->addWidget(imageFile_, 1);
  fileRow->addWidget(cmdBrowse);

  ftpEnabled_ = named(new QCheckBox(tr("Transport via FTP")), QStringLiteral("chkFTPStatus"));
  ftpGroup_ = named(new QGroupBox, QStringLiteral("pnlFTP"));
  ftpGroup_->setAccessibleName(tr("FTP Settings"));
  ftpUser_ = textBox("txtFTPUserID", tr("FTP User ID"), kTextBoxLimit);
  ftpPassword_ = passwordBox("txtFTPPassword", tr("FTP Password"));
  ftpHost_ = textBox("txtFTPRemoteHost", tr("Remote Host"), kTextBoxLimit);
  ftpRemoteFile_ = textBox("txtFTPRemoteFile", tr("Remote File"), kTextBoxLimit);
  ftpProtocol_ = named(new QComboBox, QStringLiteral("cboFTPProtocol"));
  ftpProtocol_->setAccessibleName(tr("Protocol"));
  for (const FtpProtocol protocol :
       {FtpProtocol::Ftp, FtpProtocol::Ftps, FtpProtocol::FtpsImplicit, FtpProtocol::Sftp}) {
    // The items are the setting names themselves, untranslated. The handler below can therefore
    // store an item's text in the form as it is, and showForm can find the item again by that
    // name.
    ftpProtocol_->addItem(FtpProtocolSettingName(protocol));
  }
  ftpAtomicUpload_ =
      named(new QCheckBox(tr("Publish atomically")), QStringLiteral("chkFTPAtomicUpload"));
  auto* ftp = new QFormLayout(ftpGroup_);
  ftp->addRow(label("lblProtocol", tr("Protocol:"), ftpProtocol_), ftpProtocol_);
  ftp->addRow(label("lblUserID", tr("User ID:"), ftpUser_), ftpUser_);
  ftp->addRow(label("lblPassword", tr("Password:"), ftpPassword_), ftpPassword_);
  ftp->addRow(label("lblRemoteHost", tr("Remote Host:"), ftpHost_), ftpHost_);
  ftp->addRow(label("lblRemoteFile", tr("Remote File:"), ftpRemoteFile_), ftpRemoteFile_);
  ftp->addRow(ftpAtomicUpload_);

  webServerEnabled_ =
      named(new QCheckBox(tr("Activate Web Server")), QStringLiteral("chkWebServer"));
  webServerPort_ = textBox("txtPort", tr("Web Server Port"));
  auto* webRow = new QHBoxLayout;
  webRow->addWidget(webServerEnabled_);
  webRow->addStretch();
  webRow->addWidget(label("lblPort", tr("Web Server Port:"), webServerPort_));
  webRow->addWidget(webServerPort_);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(fileRow);
  layout->addWidget(ftpEnabled_);
  layout->addWidget(ftpGroup_);
  layout->addLayout(webRow);
  layout->addStretch();

  connect(cmdBrowse, &QPushButton::clicked, this, [this] {
    // The box's current text is the dialog's starting point. A cancelled choice is passed on too,
    // as nullopt, and OutFileBrowsed decides what it means. The answer can be captured by
    // reference because react runs the lambda before it returns.
    const std::optional<QString> file = choosers_.imageFile(*this, imageFile_->text());
    react([this, &file] { OutFileBrowsed(form_, file); });
  });
  connect(ftpEnabled_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { FtpStatusClicked(ctx_, form_, on); }); });
  connect(webServerEnabled_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { WebServerClicked(ctx_, form_, on); }); });
  // activated reports a choice by the user, not the setCurrentIndex in showForm. It also arrives
  // when the same item is picked again, and that too enables saving.
  connect(ftpProtocol_, &QComboBox::activated, this, [this](int index) {
    react([this, index] {
      form_.ftpProtocol = ftpProtocol_->itemText(index);
      EnableSave(form_);
    });
  });
  connect(ftpAtomicUpload_, &QCheckBox::clicked, this, [this](bool on) {
    react([this, on] {
      form_.ftpAtomicUpload = on;
      EnableSave(form_);
    });
  });
  // These pairs serve both directions: typing writes the member, and showForm writes the member
  // back into the box. None of these boxes needs a line of its own in showForm.
  connectTextBoxes({
      {imageFile_, &OptionsForm::imageFile},
      {ftpUser_, &OptionsForm::ftpUser},
      {ftpPassword_, &OptionsForm::ftpPassword},
      {ftpHost_, &OptionsForm::ftpHost},
      {ftpRemoteFile_, &OptionsForm::ftpRemoteFile},
      {webServerPort_, &OptionsForm::webServerPort},
  });
  return tab;
}

QWidget* OptionsDialog::buildVideoTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabVideo"));
  auto* device = named(new QGroupBox(tr("Capture Device")), QStringLiteral("fraVideoDevice"));
  videoDevices_ = named(new QComboBox, QStringLiteral("cboVideoDevice"));
  videoDevices_->setAccessibleName(tr("Capture Device"));
  // The list is still empty here; the devices arrive with the form. This policy lets the box widen
  // to fit the longest name then.
  videoDevices_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  (new QVBoxLayout(device))->addWidget(videoDevices_);

  struct DriverButton {
    // A reference to the member pointer, so the loop below both creates the button and stores it
    // where showForm expects it.
    QPushButton*& button;
    const char* name;
    const char* caption;
    const char* description;
    DriverDialog dialog;
  };
  const DriverButton buttons[] = {
      {sourceButton_, "cmdSource", QT_TR_NOOP("&Source..."),
       QT_TR_NOOP("(Input source settings such as brightness or hue)"), DriverDialog::Source},
      {formatButton_, "cmdFormat", QT_TR_NOOP("&Format..."),
       QT_TR_NOOP("(Input format settings such as video compression and size)"),
       DriverDialog::Format},
      {displayButton_, "cmdDisplay", QT_TR_NOOP("&Display..."),
       QT_TR_NOOP("(Combination of source settings and format settings)"), DriverDialog::Display},
  };
  auto* grid = new QGridLayout;
  int row = 0;
  for (const DriverButton& b : buttons) {
    b.button = named(new QPushButton(tr(b.caption)), QLatin1String(b.name));
    // With this off, Enter still presses OK while the focus is on this button, and Space presses
    // the button itself. The captions were only marked for translation in the table; tr looks them
    // up here.
    b.button->setAutoDefault(false);
    // Skipping three characters drops the "cmd" prefix: "cmdSource" yields the label name
    // "lblSource". Any name added to the table must begin with a three-letter prefix.
    auto* description =
        named(new QLabel(tr(b.description)), QStringLiteral("lbl") + QLatin1String(b.name + 3));
    description->setBuddy(b.button);
    grid->addWidget(b.button, row, 0);
    grid->addWidget(description, row, 1);
    ++row;
    // Copied because the table is local to this function, while the click handler runs long after
    // it has returned.
    const DriverDialog dialog = b.dialog;
    connect(b.button, &QPushButton::clicked, this, [this, dialog] {
      react([this, dialog] { DriverDialogClicked(ctx_, form_, dialog); });
    });
  }

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(device);
  layout->addLayout(grid);
  layout->addStretch();

  // The index is a position in the form's videoDevices, which showItems copied into the list in
  // the same order.
  connect(videoDevices_, &QComboBox::activated, this,
          [this](int i) { react([this, i] { VideoDeviceChosen(ctx_, form_, i); }); });
  return tab;
}

// Offers LAN and dial-up as two check boxes and not as an exclusive pair, so which combinations
// may stand is left to the click procedures. showForm enables the logon and dial-up groups
// together from one flag.
QWidget* OptionsDialog::buildNetworkTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabNetwork"));
  lanEnabled_ = named(new QCheckBox(tr("Use LAN")), QStringLiteral("chkLANStatus"));
  dialUpEnabled_ =
      named(new QCheckBox(tr("Use Dial-Up Networking")), QStringLiteral("chkRASStatus"));
  auto* modes = new QHBoxLayout;
  modes->addWidget(lanEnabled_);
  modes->addWidget(dialUpEnabled_);
  modes->addStretch();

  logonGroup_ = named(new QGroupBox, QStringLiteral("pnlLogon"));
  logonGroup_->setAccessibleName(tr("Dial-Up Logon"));
  logonName_ = textBox("txtLogonName", tr("Logon Name"), kTextBoxLimit);
  logonPassword_ = passwordBox("txtLogonPwd", tr("Logon Password"));
  logonDomain_ = textBox("txtLogonDomain", tr("Domain"));
  auto* domainRow = new QHBoxLayout;
  domainRow->addWidget(logonDomain_);
  domainRow->addWidget(named(new QLabel(tr("(Optional)")), QStringLiteral("lblOptional")));
  auto* logon = new QFormLayout(logonGroup_);
  logon->addRow(label("lblLogonName", tr("Logon Name:"), logonName_), logonName_);
  logon->addRow(label("lblLogonPwd", tr("Password:"), logonPassword_), logonPassword_);
  // The row's field is a layout holding the box and the word "(Optional)", so the label names the
  // box itself as its buddy.
  logon->addRow(label("lblLogonDomain", tr("Domain:"), logonDomain_), domainRow);

  dialUpGroup_ = named(new QGroupBox(tr("Dial-Up Selection")), QStringLiteral("fraDialUp"));
  dialUpEntries_ = named(new QComboBox, QStringLiteral("cboDialUpDevice"));
  dialUpEntries_->setAccessibleName(tr("Dial-Up Selection"));
  (new QVBoxLayout(dialUpGroup_))->addWidget(dialUpEntries_);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(modes);
  layout->addWidget(logonGroup_);
  layout->addWidget(dialUpGroup_);
  layout->addStretch();

  // The whole form is shown after each of these clicks, so a procedure may change the other check
  // box or the groups as well, and the screen follows.
  connect(lanEnabled_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { LanStatusClicked(ctx_, form_, on); }); });
  connect(dialUpEnabled_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { RasStatusClicked(ctx_, form_, on); }); });
  connect(dialUpEntries_, &QComboBox::activated, this,
          [this](int i) { react([this, i] { DialUpDeviceChosen(ctx_, form_, i); }); });
  connectTextBoxes({
      {logonName_, &OptionsForm::logonName},
      {logonPassword_, &OptionsForm::logonPassword},
      {logonDomain_, &OptionsForm::logonDomain},
  });
  return tab;
}

// Builds the controls of the camera switch box. The directory, port, dwell and on/off handlers
// pass the station context along, so they call procedures and are shown by name in showForm, not
// through the tables.
QWidget* OptionsDialog::buildSwitchBoxTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabSwitchBox"));
  switchBoxEnabled_ =
      named(new QCheckBox(tr("Use AVE (4/8) PSWT-RS")), QStringLiteral("chkAVESWT"));

  auto* settingsFrame =
      named(new QGroupBox(tr("Switch Box Settings")), QStringLiteral("fraSwitchBox"));
  cameraDirectory_ = textBox("txtDirectory", tr("Directory"));
  auto* btnBrowse = named(new QPushButton(tr("Browse...")), QStringLiteral("btnBrowse"));
  btnBrowse->setAutoDefault(false);
  btnBrowse->setAccessibleName(tr("Browse for the switch box directory"));
  auto* directoryRow = new QHBoxLayout;
  directoryRow->addWidget(label("lblDirectory", tr("Directory:"), cameraDirectory_));
  directoryRow->addWidget(cameraDirectory_, 1);
  directoryRow->addWidget(btnBrowse);

  auto* portFrame = named(new QGroupBox(tr("Comm Port")), QStringLiteral("fraCommPort"));
  commPort_ = textBox("txtCommPort", tr("Comm Port"));
  // The text is display only: it comes from the form's commPort, and the user changes it through
  // the spinner beside it.
  commPort_->setReadOnly(true);
  commPort_->setMaximumWidth(kPanelWidth);
  commPortSpinner_ = named(new NumberSpinner, QStringLiteral("VScrollCommPort"));
  commPortSpinner_->setRange(kCommPortSpinner.minimum, kCommPortSpinner.maximum);
  // A click in the spinner's track moves by one port, as an arrow does, where the default page
  // step would jump by ten.
  commPortSpinner_->setPageStep(1);
  // Two text lines high, to leave room for both arrows.
  commPortSpinner_->setFixedHeight(2 * commPort_->sizeHint().height());
  commPortSpinner_->setAccessibleName(tr("Comm Port spinner"));
  // Scroll bars take no keyboard focus of their own; this one is the only way to the port.
  commPortSpinner_->setFocusPolicy(Qt::StrongFocus);
  auto* portRow = new QHBoxLayout(portFrame);
  portRow->addWidget(commPort_);
  portRow->addWidget(commPortSpinner_);
  portRow->addStretch();

  auto* camerasFrame = named(new QGroupBox(tr("Active Cameras")), QStringLiteral("fraCameras"));
  auto* cameras = new QGridLayout(camerasFrame);
  // Names count from 0 and captions from 1, in rows of four: index 5 is "chkCamera5", reads "6"
  // and stands in row 1, column 1. The form's cameras use the same index, which the handler
  // captures by value.
  for (size_t i = 0; i < cameras_.size(); ++i) {
    cameras_[i] = named(new QCheckBox(QString::number(i + 1)),
                        QStringLiteral("chkCamera") + QString::number(i));
    cameras_[i]->setAccessibleName(tr("Camera %1").arg(i + 1));
    cameras->addWidget(cameras_[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
    connect(cameras_[i], &QCheckBox::clicked, this, [this, i](bool on) {
      react([this, i, on] {
        form_.cameras[i] = on;
        EnableSave(form_);
      });
    });
  }

  cycle_ = slider("sldCycle", tr("Dwell Interval"), kCycleRange);
  cycleText_ = valuePanel("pnlCycle", tr("Dwell Interval"));
  auto* cycleFrame =
      sliderFrame(tr("Dwell Interval (ms)"), "fraCycle", cycle_, cycleText_, {"1", "30", "60"});

  auto* inner = new QGridLayout(settingsFrame);
  inner->addLayout(directoryRow, 0, 0, 1, 2);
  inner->addWidget(portFrame, 1, 0);
  inner->addWidget(camerasFrame, 1, 1);
  inner->addWidget(cycleFrame, 2, 0, 1, 2);

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(switchBoxEnabled_);
  layout->addWidget(settingsFrame);
  layout->addStretch();

  connect(switchBoxEnabled_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { AveswtClicked(ctx_, form_, on); }); });
  // Not in a connectTextBoxes table because a typed directory goes to DirectoryChanged and not
  // straight into the member. textEdited is not emitted by setText, so showing the form does not
  // trigger it.
  connect(cameraDirectory_, &QLineEdit::textEdited, this, [this](const QString& text) {
    react([this, &text] { DirectoryChanged(ctx_, form_, text); });
  });
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    const std::optional<QString> directory = choosers_.directory(*this, cameraDirectory_->text());
    // Cancelling reaches DirectoryBrowsed as nullopt, unlike the archive button on the Picture
    // tab, whose handler stops there itself.
    react([this, &directory] { DirectoryBrowsed(ctx_, form_, directory); });
  });
  // The value passed is the scroll position, not the port number. The number runs the other way:
  // in a range of 1 to 4, position 1 stands for number 4. The form's commPortSpinner holds a
  // position as well, so the two must not be mixed up.
  connect(commPortSpinner_, &QScrollBar::valueChanged, this,
          [this](int p) { react([this, p] { CommPortMoved(ctx_, form_, p); }); });
  connect(cycle_, &QSlider::valueChanged, this,
          [this](int p) { react([this, p] { CycleMoved(ctx_, form_, p); }); });
  return tab;
}

void OptionsDialog::connectTextBoxes(
    std::initializer_list<std::pair<QLineEdit*, QString OptionsForm::*>> boxes) {
  // Each pair is connected and then remembered in shownTexts_, copied because the initializer list
  // lasts only for the call. A box passed here is thus kept in step both ways; it must be passed
  // during construction, before the form is first shown.
  for (const auto& [box, field] : boxes) {
    // Copied: a structured binding is captured by name only from Clang 16 on.
    QString OptionsForm::*member = field;
    connect(box, &QLineEdit::textEdited, this, [this, member](const QString& text) {
      changeField([this, member, &text] { form_.*member = text; });
    });
    shownTexts_.emplace_back(box, member);
  }
}

void OptionsDialog::connectCheckBoxes(
    std::initializer_list<std::pair<QCheckBox*, bool OptionsForm::*>> boxes) {
  for (const auto& [box, field] : boxes) {
    bool OptionsForm::*member = field;
    // clicked fires for the user's action alone, so the setChecked that showForm does for this box
    // does not come back as an edit.
    connect(box, &QCheckBox::clicked, this,
            [this, member](bool on) { changeField([this, member, on] { form_.*member = on; }); });
    shownSwitches_.emplace_back(box, member);
  }
}

void OptionsDialog::connectSpinBoxes(
    std::initializer_list<std::pair<QSpinBox*, int OptionsForm::*>> boxes) {
  for (const auto& [box, field] : boxes) {
    int OptionsForm::*member = field;
    // Unlike the signals used for text and check boxes, valueChanged also fires when the program
    // sets the value. showForm therefore blocks each of these boxes while it sets them.
    connect(box, &QSpinBox::valueChanged, this, [this, member](int value) {
      changeField([this, member, value] { form_.*member = value; });
    });
    shownNumbers_.emplace_back(box, member);
  }
}

// Going through react means that whatever EnableSave changes in the form, such as the state of the
// Apply button, is shown in the same step. The written value is the raw input; nothing is checked
// here.
void OptionsDialog::changeField(const std::function<void()>& write) {
  react([this, &write] {
    write();
    EnableSave(form_);
  });
}

// The common path for edits: the form changes first, then all controls are set from it. A check
// box has already flipped itself when its click arrives, so if the procedure leaves the form's
// value as it was, showForm flips the box back. The reaction runs before this returns, so callers
// may capture locals by reference.
void OptionsDialog::react(const std::function<void()>& reaction) {
  reaction();
  showForm();
}

// Holds the caption, archive, film and live view settings. The film and live frames connect
// themselves through the tables; the caption and archive controls are connected one by one below
// and are named one by one in showForm.
QWidget* OptionsDialog::buildPictureTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabPicture"));

  auto* captionFrame = named(new QGroupBox(tr("Caption")), QStringLiteral("fraCaption"));
  caption_ = textBox("txtCaption", tr("Caption"));
  // A placeholder is seen while the box is empty and is not its text, so this sample does not
  // reach the form.
  caption_->setPlaceholderText(tr("%Y-%m-%d %H:%M:%S  Garden"));
  // Button 0 is Top, which the handler below turns into captionOnTop with i == 0; choosing Bottom,
  // button 1, stores false.
  auto* positionFrame = optionPair(tr("Position"), "optCaptionPosition", captionPositionButtons_,
                                   tr("Top"), tr("Bottom"));
  captionSize_ =
      spinBox("spnCaptionSize", tr("Caption size"), kCaptionSizeRange, tr("Auto"), tr(" pixels"));
  auto* captionForm = new QFormLayout;
  captionForm->addRow(label("lblCaption", tr("Text (empty: none):"), caption_), caption_);
  captionForm->addRow(label("lblCaptionSize", tr("Text height:"), captionSize_), captionSize_);
  auto* captionLayout = new QHBoxLayout(captionFrame);
  captionLayout->addLayout(captionForm, 1);
  captionLayout->addWidget(positionFrame);

  auto* archiveFrame = named(new QGroupBox(tr("Dated Archive")), QStringLiteral("fraArchive"));
  archiveDirectory_ = textBox("txtArchiveDirectory", tr("Archive directory"));
  auto* btnBrowseArchive =
      named(new QPushButton(tr("Browse...")), QStringLiteral("btnBrowseArchive"));
  btnBrowseArchive->setAutoDefault(false);
  btnBrowseArchive->setAccessibleName(tr("Browse archive directory"));
  auto* directoryRow = new QHBoxLayout;
  directoryRow->addWidget(archiveDirectory_, 1);
  directoryRow->addWidget(btnBrowseArchive);
  archiveKeepDays_ = spinBox("spnArchiveKeepDays", tr("Days kept"), kArchiveKeepDaysRange,
                             tr("No limit"), tr(" days"));
  archiveMaxMB_ =
      spinBox("spnArchiveMaxMB", tr("Archive size"), kArchiveMaxMBRange, tr("No limit"), tr(" MB"));
  auto* archiveForm = new QFormLayout(archiveFrame);
  archiveForm->addRow(
      label("lblArchiveDirectory", tr("Directory (empty: none):"), archiveDirectory_),
      directoryRow);
  archiveForm->addRow(label("lblArchiveKeepDays", tr("Keep:"), archiveKeepDays_), archiveKeepDays_);
  archiveForm->addRow(label("lblArchiveMaxMB", tr("At most:"), archiveMaxMB_), archiveMaxMB_);

  alignToClock_ = named(new QCheckBox(tr("Capture on the clock (:00, :05, ...)")),
                        QStringLiteral("chkAlignToClock"));

  auto* archiveRow = new QHBoxLayout;
  archiveRow->addWidget(archiveFrame, 1);
  archiveRow->addWidget(buildFilmFrame());

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(captionFrame);
  layout->addLayout(archiveRow);
  layout->addWidget(alignToClock_);
  layout->addWidget(buildLiveFrame());
  layout->addStretch();

  connect(caption_, &QLineEdit::textEdited, this,
          [this](const QString& text) { changeField([this, &text] { form_.caption = text; }); });
  for (size_t i = 0; i < captionPositionButtons_.size(); ++i) {
    connect(captionPositionButtons_[i], &QRadioButton::clicked, this,
            [this, i] { changeField([this, i] { form_.captionOnTop = i == 0; }); });
  }
  // A number box connected by hand needs its own entry in showForm's blockers as well as a line
  // that sets it. Without the blocker, showing a new value would come back as an edit and enable
  // saving.
  connect(captionSize_, &QSpinBox::valueChanged, this,
          [this](int value) { changeField([this, value] { form_.captionSize = value; }); });
  connect(archiveDirectory_, &QLineEdit::textEdited, this, [this](const QString& text) {
    changeField([this, &text] { form_.archiveDirectory = text; });
  });
  connect(btnBrowseArchive, &QPushButton::clicked, this, [this] {
    // A cancelled dialog ends here: the form stays as it is and saving is not enabled. A chosen
    // directory goes into the form, and showForm then puts it into the box.
    if (const auto directory = choosers_.directory(*this, archiveDirectory_->text())) {
      changeField([this, &directory] { form_.archiveDirectory = *directory; });
    }
  });
  connect(archiveKeepDays_, &QSpinBox::valueChanged, this,
          [this](int value) { changeField([this, value] { form_.archiveKeepDays = value; }); });
  connect(archiveMaxMB_, &QSpinBox::valueChanged, this,
          [this](int value) { changeField([this, value] { form_.archiveMaxMB = value; }); });
  connect(alignToClock_, &QCheckBox::clicked, this,
          [this](bool on) { changeField([this, on] { form_.alignToClock = on; }); });
  return tab;
}

// Keeps no member pointers to its controls: the tables filled at the end hold them for showForm,
// and the handlers know which form member each one writes.
QWidget* OptionsDialog::buildFilmFrame() {
  auto* frame = named(new QGroupBox(tr("Time-Lapse Films")), QStringLiteral("fraTimelapse"));
  auto* daily =
      named(new QCheckBox(tr("Film each day after midnight")), QStringLiteral("chkTimelapseDaily"));
  daily->setToolTip(tr("After midnight the day before's archive pictures become one film, "
                       "YYYY-MM-DD.mp4 in the archive directory, that browsers play; "
                       "vantelo --timelapse DAY makes the film of any day with these settings"));
  // The zero text is empty, so the lowest rate shows as a number with its suffix.
  QSpinBox* fps =
      spinBox("spnTimelapseFps", tr("Film frame rate"), kTimelapseFpsRange, {}, tr(" per second"));
  fps->setToolTip(tr("Pictures shown in each second of film"));
  QSpinBox* quality =
      spinBox("spnTimelapseQuality", tr("Film quality"), kTimelapseQualityRange, {}, {});
  // The limits are put into the text from the same range that bounds the box, so the tip stays
  // right when the range changes.
  quality->setToolTip(
      tr("x264's constant rate factor, %1 to %2: lower is better and larger; 23 suits most days")
          .arg(kTimelapseQualityRange.minimum)
          .arg(kTimelapseQualityRange.maximum));
  QLineEdit* size = textBox("txtTimelapseSize", tr("Film size"));
  // Tells what an empty box means; the empty text itself is what goes into the form.
  size->setPlaceholderText(tr("the pictures' size"));
  size->setToolTip(tr("WIDTHxHEIGHT of the films, at most %1x%2; empty: the pictures' size")
                       .arg(kLargestFilm.width())
                       .arg(kLargestFilm.height()));
  auto* form = new QFormLayout(frame);
  form->addRow(daily);
  form->addRow(label("lblTimelapseFps", tr("Frame rate:"), fps), fps);
  form->addRow(label("lblTimelapseQuality", tr("Quality (lower is better):"), quality), quality);
  form->addRow(label("lblTimelapseSize", tr("Size (WIDTHxHEIGHT):"), size), size);

  connectCheckBoxes({{daily, &OptionsForm::timelapseDaily}});
  connectSpinBoxes({
      {fps, &OptionsForm::timelapseFps},
      {quality, &OptionsForm::timelapseQuality},
  });
  connectTextBoxes({{size, &OptionsForm::timelapseSize}});
  return frame;
}

// Follows the pattern of the film frame: create the controls, lay them out, then hand them to the
// tables. The stream name and the size go into the form as typed, while the number boxes keep the
// user within their ranges.
QWidget* OptionsDialog::buildLiveFrame() {
  auto* frame = named(new QGroupBox(tr("Live View")), QStringLiteral("fraLive"));
  liveEnabled_ = named(new QCheckBox(tr("Serve the live view (/live.html)")),
                       QStringLiteral("chkLiveEnabled"));
  livePath_ = textBox("txtLivePath", tr("Live stream name"));
  livePath_->setPlaceholderText(QStringLiteral("live.mjpg"));
  liveFrameRate_ = spinBox("spnLiveFrameRate", tr("Live frame rate"), kLiveFrameRateRange,
                           QString(), tr(" per second"));
  liveSize_ = textBox("txtLiveSize", tr("Live picture size"));
  liveSize_->setPlaceholderText(QStringLiteral("1280x720"));
  liveQuality_ =
      spinBox("spnLiveQuality", tr("Live quality"), kLiveQualityRange, QString(), QString());
  liveMaxViewers_ = spinBox("spnLiveMaxViewers", tr("Live viewers"), kLiveMaxViewersRange,
                            QString(), tr(" viewers"));
  auto* form = new QFormLayout(frame);
  form->addRow(liveEnabled_);
  form->addRow(label("lblLivePath", tr("Stream name:"), livePath_), livePath_);
  form->addRow(label("lblLiveFrameRate", tr("Frames:"), liveFrameRate_), liveFrameRate_);
  form->addRow(label("lblLiveSize", tr("At most (WIDTHxHEIGHT):"), liveSize_), liveSize_);
  form->addRow(label("lblLiveQuality", tr("JPEG quality:"), liveQuality_), liveQuality_);
  form->addRow(label("lblLiveMaxViewers", tr("At once:"), liveMaxViewers_), liveMaxViewers_);

  connectCheckBoxes({{liveEnabled_, &OptionsForm::liveEnabled}});
  connectTextBoxes({
      {livePath_, &OptionsForm::livePath},
      {liveSize_, &OptionsForm::liveSize},
  });
  connectSpinBoxes({
      {liveFrameRate_, &OptionsForm::liveFrameRate},
      {liveQuality_, &OptionsForm::liveQuality},
      {liveMaxViewers_, &OptionsForm::liveMaxViewers},
  });
  return frame;
}

// Mixes table-driven controls with three kinds handled by hand: the threshold, which is a double,
// the word lists, and the mask's browse button.
QWidget* OptionsDialog::buildMotionTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabMotion"));
  auto* frame = named(new QGroupBox(tr("Motion Detection")), QStringLiteral("fraMotion"));
  motionEnabled_ =
      named(new QCheckBox(tr("Watch the camera for motion")), QStringLiteral("chkMotionEnabled"));
  motionThreshold_ = named(new QDoubleSpinBox, QStringLiteral("spnMotionThreshold"));
  motionThreshold_->setRange(kMotionThresholdMinimum, kMotionThresholdMaximum);
  // The box rounds to two decimals, so 1.234 would show as 1.23. The form keeps its own value
  // then, because showForm blocks the box's signal; a changed number in the box replaces it.
  motionThreshold_->setDecimals(2);
  motionThreshold_->setSingleStep(0.1);
  motionThreshold_->setSuffix(QStringLiteral(" %"));
  motionThreshold_->setAccessibleName(tr("Motion threshold"));
  motionMask_ = textBox("txtMotionMask", tr("Motion mask"));
  auto* btnBrowseMask = named(new QPushButton(tr("Browse...")), QStringLiteral("btnBrowseMask"));
  btnBrowseMask->setAutoDefault(false);
  btnBrowseMask->setAccessibleName(tr("Browse motion mask"));
  auto* maskRow = new QHBoxLayout;
  maskRow->addWidget(motionMask_, 1);
  maskRow->addWidget(btnBrowseMask);
  motionMinimumGap_ = spinBox("spnMotionMinimumGap", tr("Motion minimum gap"),
                              kMotionMinimumGapRange, QString(), tr(" seconds"));
  // The words "extra" and "only" are what the form stores, and showWord looks for them when the
  // form is shown. The descriptions beside them can be reworded freely, the words cannot.
  motionPictures_ = wordList("cboMotionPictures", tr("Motion pictures"),
                             {{"extra", tr("Interval pictures and motion pictures")},
                              {"only", tr("Motion pictures and heartbeats only")}});
  motionHeartbeatMinutes_ = spinBox("spnMotionHeartbeatMinutes", tr("Heartbeat interval"),
                                    kMotionHeartbeatRange, QString(), tr(" minutes"));
  motionPublish_ =
      wordList("cboMotionPublish", tr("Motion publishing"),
               {{"every", tr("Every picture")}, {"motion", tr("Motion pictures and heartbeats")}});
  motionOnMotion_ = textBox("txtMotionOnMotion", tr("Program on motion"));
  // Only an example of a command line; an empty box stays empty in the form.
  motionOnMotion_->setPlaceholderText(QStringLiteral("/usr/local/bin/notify --camera yard"));

  auto* form = new QFormLayout(frame);
  form->addRow(motionEnabled_);
  form->addRow(label("lblMotionThreshold", tr("Changed share:"), motionThreshold_),
               motionThreshold_);
  form->addRow(label("lblMotionMask", tr("Mask (black is ignored):"), motionMask_), maskRow);
  form->addRow(label("lblMotionMinimumGap", tr("Between pictures:"), motionMinimumGap_),
               motionMinimumGap_);
  form->addRow(label("lblMotionPictures", tr("Pictures:"), motionPictures_), motionPictures_);
  form->addRow(label("lblMotionHeartbeatMinutes", tr("Heartbeat every:"), motionHeartbeatMinutes_),
               motionHeartbeatMinutes_);
  form->addRow(label("lblMotionPublish", tr("Upload:"), motionPublish_), motionPublish_);
  form->addRow(label("lblMotionOnMotion", tr("Run on motion:"), motionOnMotion_), motionOnMotion_);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(frame);
  layout->addStretch();

  connectCheckBoxes({{motionEnabled_, &OptionsForm::motionEnabled}});
  connectTextBoxes({
      {motionMask_, &OptionsForm::motionMask},
      {motionOnMotion_, &OptionsForm::motionOnMotion},
  });
  connectSpinBoxes({
      {motionMinimumGap_, &OptionsForm::motionMinimumGap},
      {motionHeartbeatMinutes_, &OptionsForm::motionHeartbeatMinutes},
  });
  for (const auto& [list, member] : {std::pair{motionPictures_, &OptionsForm::motionPictures},
                                     std::pair{motionPublish_, &OptionsForm::motionPublish}}) {
    // Plain copies, for the same reason as in connectTextBoxes: structured bindings cannot be
    // captured by all compilers.
    QComboBox* words = list;
    QString OptionsForm::*word = member;
    connect(words, &QComboBox::activated, this, [this, words, word](int index) {
      // Stores the item's hidden word, not the text that is displayed: the second entry of the
      // pictures list writes "only".
      changeField([this, words, word, index] { form_.*word = words->itemData(index).toString(); });
    });
  }
  // connectSpinBoxes takes whole-number boxes, so this one is connected here and appears by name
  // in showForm, both among the blockers and among the values.
  connect(motionThreshold_, &QDoubleSpinBox::valueChanged, this,
          [this](double value) { changeField([this, value] { form_.motionThreshold = value; }); });
  connect(btnBrowseMask, &QPushButton::clicked, this, [this] {
    if (const auto file = choosers_.maskFile(*this, motionMask_->text())) {
      changeField([this, &file] { form_.motionMask = *file; });
    }
  });
  return tab;
}

// Most controls here are locals, since the tables remember them for showForm. The CA file box is a
// member because its browse handler reads the box's text later.
QWidget* OptionsDialog::buildS3Tab() {
  auto* tab = named(new QWidget, QStringLiteral("tabS3"));
  auto* s3Enabled = named(new QCheckBox(tr("Publish into S3-compatible storage")),
                          QStringLiteral("chkS3Enabled"));
  QLineEdit* s3Endpoint = textBox("txtS3Endpoint", tr("S3 endpoint"));
  s3Endpoint->setPlaceholderText(QStringLiteral("https://s3.example.net"));
  auto* s3AllowPlainHttp = named(new QCheckBox(tr("Allow plain HTTP (pictures travel in clear)")),
                                 QStringLiteral("chkS3AllowPlainHttp"));
  QLineEdit* s3Region = textBox("txtS3Region", tr("S3 region"));
  QLineEdit* s3Bucket = textBox("txtS3Bucket", tr("S3 bucket"));
  QLineEdit* s3AccessKey = textBox("txtS3AccessKey", tr("S3 access key"));
  // Masked, and limited in length by passwordBox; the other S3 boxes set no limit of their own.
  QLineEdit* s3SecretKey = passwordBox("txtS3SecretKey", tr("S3 secret key"));
  QLineEdit* s3LatestKey = textBox("txtS3LatestKey", tr("S3 latest key"));
  s3LatestKey->setPlaceholderText(QStringLiteral("STATION/latest.jpg"));
  QLineEdit* s3ArchiveKey = textBox("txtS3ArchiveKey", tr("S3 archive key"));
  s3ArchiveKey->setPlaceholderText(QStringLiteral("STATION/%Y-%m-%d/%H%M%S.jpg"));
  auto* s3PublicRead =
      named(new QCheckBox(tr("Objects readable by anyone")), QStringLiteral("chkS3PublicRead"));
  s3CAFile_ = textBox("txtS3CAFile", tr("S3 CA file"));
  auto* btnBrowseS3CAFile =
      named(new QPushButton(tr("Browse...")), QStringLiteral("btnBrowseS3CAFile"));
  btnBrowseS3CAFile->setAutoDefault(false);
  btnBrowseS3CAFile->setAccessibleName(tr("Browse S3 CA file"));
  auto* caFileRow = new QHBoxLayout;
  caFileRow->addWidget(s3CAFile_, 1);
  caFileRow->addWidget(btnBrowseS3CAFile);
  QLineEdit* s3StationName = textBox("txtS3StationName", tr("S3 station name"));

  auto* form = new QFormLayout(tab);
  form->addRow(s3Enabled);
  form->addRow(label("lblS3Endpoint", tr("Endpoint:"), s3Endpoint), s3Endpoint);
  form->addRow(s3AllowPlainHttp);
  form->addRow(label("lblS3Region", tr("Region:"), s3Region), s3Region);
  form->addRow(label("lblS3Bucket", tr("Bucket:"), s3Bucket), s3Bucket);
  form->addRow(label("lblS3AccessKey", tr("Access key:"), s3AccessKey), s3AccessKey);
  form->addRow(label("lblS3SecretKey", tr("Secret key:"), s3SecretKey), s3SecretKey);
  form->addRow(label("lblS3LatestKey", tr("Latest key:"), s3LatestKey), s3LatestKey);
  form->addRow(label("lblS3ArchiveKey", tr("Archive key (empty: none):"), s3ArchiveKey),
               s3ArchiveKey);
  form->addRow(s3PublicRead);
  // The field is the row with the browse button, so the label is tied to the text box through its
  // buddy.
  form->addRow(label("lblS3CAFile", tr("CA file (empty: the system's):"), s3CAFile_), caFileRow);
  form->addRow(label("lblS3StationName", tr("Station name (STATION):"), s3StationName),
               s3StationName);

  connectCheckBoxes({
      {s3Enabled, &OptionsForm::s3Enabled},
      {s3AllowPlainHttp, &OptionsForm::s3AllowPlainHttp},
      {s3PublicRead, &OptionsForm::s3PublicRead},
  });
  connectTextBoxes({
      {s3Endpoint, &OptionsForm::s3Endpoint},
      {s3Region, &OptionsForm::s3Region},
      {s3Bucket, &OptionsForm::s3Bucket},
      {s3AccessKey, &OptionsForm::s3AccessKey},
      {s3SecretKey, &OptionsForm::s3SecretKey},
      {s3LatestKey, &OptionsForm::s3LatestKey},
      {s3ArchiveKey, &OptionsForm::s3ArchiveKey},
      {s3CAFile_, &OptionsForm::s3CAFile},
      {s3StationName, &OptionsForm::s3StationName},
  });
  connect(btnBrowseS3CAFile, &QPushButton::clicked, this, [this] {
    // Cancelling changes nothing. A chosen name is written into the form and not into the box; the
    // box gets it through its entry in shownTexts_ when react shows the form.
    if (const auto file = choosers_.caFile(*this, s3CAFile_->text())) {
      react([this, &file] {
        form_.s3CAFile = *file;
        EnableSave(form_);
      });
    }
  });
  return tab;
}

// Covers HTTPS, the two PEM files and the list of users. There is no button for adding a user: the
// name and password are written into the form like any other text. Removing one acts at once on
// the form through removeSelectedWebUser.
QWidget* OptionsDialog::buildWebTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabWeb"));
  auto* tls = named(new QCheckBox(tr("HTTPS only (TLS)")), QStringLiteral("chkWebTLS"));
  QLineEdit* certificate = textBox("txtWebCertificateFile", tr("Web certificate file"));
  certificate->setPlaceholderText(tr("empty: a certificate of the station's own"));
  QLineEdit* key = textBox("txtWebKeyFile", tr("Web key file"));
  // Describes one file box with its browse button. The two member pointers choose which form field
  // is written and which chooser is asked, so one loop serves both rows. The finished layout is
  // kept in row until the form layout below takes it.
  struct FileRow {
    QLineEdit* box;
    const char* name;
    const char* accessibleName;
    QString OptionsForm::*member;
    std::function<std::optional<QString>(QWidget&, const QString&)> FileChoosers::*chooser;
    QHBoxLayout* row = nullptr;
  };
  FileRow files[] = {
      {certificate, "btnBrowseWebCertificateFile", QT_TR_NOOP("Browse web certificate file"),
       &OptionsForm::webCertificateFile, &FileChoosers::certificateFile},
      {key, "btnBrowseWebKeyFile", QT_TR_NOOP("Browse web key file"), &OptionsForm::webKeyFile,
       &FileChoosers::keyFile},
  };
  for (FileRow& file : files) {
    auto* browse = named(new QPushButton(tr("Browse...")), QLatin1String(file.name));
    browse->setAutoDefault(false);
    browse->setAccessibleName(tr(file.accessibleName));
    file.row = new QHBoxLayout;
    file.row->addWidget(file.box, 1);
    file.row->addWidget(browse);
    // The fields are copied into the handler because the array is gone once this function returns.
    // For the key row, choosers_.*chooser calls keyFile and member names webKeyFile.
    connect(browse, &QPushButton::clicked, this,
            [this, box = file.box, member = file.member, chooser = file.chooser] {
              if (const auto chosen = (choosers_.*chooser)(*this, box->text())) {
                changeField([this, member, &chosen] { form_.*member = *chosen; });
              }
            });
  }

  webUsers_ = named(new QListWidget, QStringLiteral("lstWebUsers"));
  webUsers_->setAccessibleName(tr("Web users"));
  webUsers_->setSelectionMode(QAbstractItemView::SingleSelection);
  constexpr int kUserRowsShown = 4;
  // Room for four lines of text plus the frame above and below: with a line spacing of 16 and a
  // frame of 1, that is 66 pixels. Further users are reached by scrolling.
  webUsers_->setFixedHeight(webUsers_->fontMetrics().lineSpacing() * kUserRowsShown +
                            2 * webUsers_->frameWidth());
  removeWebUser_ = named(new QPushButton(tr("&Remove")), QStringLiteral("cmdWebRemoveUser"));
  removeWebUser_->setAutoDefault(false);
  removeWebUser_->setAccessibleName(tr("Remove the selected web user"));
  // In a box of its own that keeps its height: the button's alignment would let the row grow and
  // spread the tab's rows apart.
  auto* usersRow = new QWidget;
  usersRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* usersLayout = new QHBoxLayout(usersRow);
  usersLayout->setContentsMargins(0, 0, 0, 0);
  usersLayout->addWidget(webUsers_, 1);
  usersLayout->addWidget(removeWebUser_, 0, Qt::AlignTop);
  // Delete in the list does what Remove beside it does.
  auto* removeKey = new QAction(webUsers_);
  removeKey->setShortcut(QKeySequence::Delete);
  // Limits the key to the time when the list itself has the focus. With a wider context, Delete
  // pressed in one of the text boxes could remove a user.
  removeKey->setShortcutContext(Qt::WidgetShortcut);
  webUsers_->addAction(removeKey);

  QLineEdit* userName = textBox("txtWebUserName", tr("Web user name"));
  QLineEdit* password = passwordBox("txtWebPassword", tr("Web user password"));

  auto* form = new QFormLayout(tab);
  form->addRow(tls);
  form->addRow(label("lblWebCertificateFile", tr("Certificate file (PEM):"), certificate),
               files[0].row);
  form->addRow(label("lblWebKeyFile", tr("Key file (PEM):"), key), files[1].row);
  form->addRow(label("lblWebUsers", tr("Users (none: no password asked):"), webUsers_), usersRow);
  form->addRow(label("lblWebUserName", tr("Add or set the password of:"), userName), userName);
  form->addRow(label("lblWebPassword", tr("Password (kept as a hash):"), password), password);

  connectCheckBoxes({{tls, &OptionsForm::webTLS}});
  connectTextBoxes({
      {certificate, &OptionsForm::webCertificateFile},
      {key, &OptionsForm::webKeyFile},
      {userName, &OptionsForm::webUserName},
      {password, &OptionsForm::webPassword},
  });
  // Moving through the list changes no setting, so this bypasses react and just updates the
  // button. The signal is blocked while the list is rebuilt, and showWebUsers sets the button
  // itself for that case.
  connect(webUsers_, &QListWidget::currentRowChanged, this,
          [this] { removeWebUser_->setEnabled(webUsers_->currentItem() != nullptr); });
  connect(removeWebUser_, &QPushButton::clicked, this, &OptionsDialog::removeSelectedWebUser);
  connect(removeKey, &QAction::triggered, this, &OptionsDialog::removeSelectedWebUser);
  return tab;
}

void OptionsDialog::removeSelectedWebUser() {
  // The button is disabled without a selection, but the Delete key can still arrive then, hence
  // the check below.
  const QListWidgetItem* selected = webUsers_->currentItem();
  if (selected == nullptr) {
    return;
  }
  const bool hadFocus = removeWebUser_->hasFocus();
  // Row and name are taken before the reaction: showForm may clear the list, which deletes the
  // selected item and leaves the pointer dangling.
  const int row = webUsers_->currentRow();
  const QString name = selected->text();
  react([this, &name] { RemoveWebUserClicked(ctx_, form_, name); });
  // The next user is selected, so that Remove can go on from the keyboard.
  webUsers_->setCurrentRow(std::min(row, webUsers_->count() - 1));
  // With no user left, the button is disabled and cannot hold the focus, so the list takes it.
  if (hadFocus && !removeWebUser_->isEnabled()) {
    webUsers_->setFocus();
  }
}

// Rebuilds the list when its names differ from the form's, in content or order. Otherwise it is
// left alone, so that typing elsewhere in the dialog does not disturb the selection.
void OptionsDialog::showWebUsers() {
  QStringList shown;
  for (int i = 0; i < webUsers_->count(); ++i) {
    shown << webUsers_->item(i)->text();
  }
  if (shown != form_.webUserNames) {
    // The selection is remembered by name because rows shift when users come or go. If that name
    // is no longer there, indexOf gives -1 and nothing is selected.
    const QString selected =
        webUsers_->currentItem() != nullptr ? webUsers_->currentItem()->text() : QString();
    const QSignalBlocker quiet(webUsers_);
    webUsers_->clear();
    webUsers_->addItems(form_.webUserNames);
    webUsers_->setCurrentRow(static_cast<int>(form_.webUserNames.indexOf(selected)));
  }
  // Needed on each path: the list's signals were blocked during a rebuild, so the connected
  // handler has not updated the button.
  removeWebUser_->setEnabled(webUsers_->currentItem() != nullptr);
}

// Copies the form into the controls and changes nothing in the form. It runs after each reaction,
// so it has to cope with being called at every keystroke and must not start a reaction itself.
void OptionsDialog::showForm() {
  // The sliders, spinner and number boxes emit valueChanged even when the program sets them.
  // Unblocked, that would run react and so this function again, and could enable saving with no
  // edit made. The blockers last until the function ends. They stop signals, not repainting.
  const QSignalBlocker blockers[] = {
      QSignalBlocker(captureRate_),  QSignalBlocker(quality_),
      QSignalBlocker(cycle_),        QSignalBlocker(commPortSpinner_),
      QSignalBlocker(videoDevices_), QSignalBlocker(dialUpEntries_),
      QSignalBlocker(captionSize_),  QSignalBlocker(archiveKeepDays_),
      QSignalBlocker(archiveMaxMB_), QSignalBlocker(motionThreshold_)};
  const OptionsForm& f = form_;
  // Controls registered through the connect functions are handled by these three loops; the ones
  // connected by hand follow by name.
  for (const auto& [box, member] : shownTexts_) {
    showText(box, f.*member);
  }
  for (const auto& [box, member] : shownSwitches_) {
    box->setChecked(f.*member);
  }
  for (const auto& [box, member] : shownNumbers_) {
    // The table's number boxes are not among the blockers above, so each is silenced while it is
    // set.
    const QSignalBlocker quiet(box);
    showNumber(box, f.*member);
  }
  captureRate_->setValue(f.captureRate);
  ShowPanelValue(*captureRateText_, f.captureRateText);
  // showPair checks its first button when the flag is true. The buttons are stored as Seconds,
  // Minutes, so they are passed in reverse: rateInMinutes true checks button 1, Minutes.
  showPair({rateScaleButtons_[1], rateScaleButtons_[0]}, f.rateInMinutes);
  quality_->setValue(f.quality);
  ShowPanelValue(*qualityText_, f.qualityText);
  showPair(soundButtons_, f.soundOn);
  showPair(loadModeButtons_, f.loadInTray);
  showPair(autoStartButtons_, f.autoStart);

  ftpEnabled_->setChecked(f.ftpEnabled);
  ftpGroup_->setEnabled(f.ftpBoxesEnabled);
  // The form's text is first read as a protocol and then looked up under that protocol's own name,
  // so another spelling that the reader accepts still finds its item. Text that names no protocol
  // shows an empty selection, while the form keeps it as it is.
  const std::optional<FtpProtocol> protocol = FtpProtocolFromSetting(f.ftpProtocol);
  ftpProtocol_->setCurrentIndex(protocol ? ftpProtocol_->findText(FtpProtocolSettingName(*protocol))
                                         : -1);
  ftpAtomicUpload_->setChecked(f.ftpAtomicUpload);
  webServerEnabled_->setChecked(f.webServerEnabled);

  // The list comes before its index within showItems, because the index has a meaning only in the
  // new list. The three driver buttons below are enabled one by one, as the form says.
  showItems(videoDevices_, f.videoDevices, f.videoDeviceSelected);
  sourceButton_->setEnabled(f.sourceEnabled);
  formatButton_->setEnabled(f.formatEnabled);
  displayButton_->setEnabled(f.displayEnabled);

  lanEnabled_->setChecked(f.lanEnabled);
  dialUpEnabled_->setChecked(f.dialUpEnabled);
  lanEnabled_->setEnabled(f.networkBoxesEnabled);
  dialUpEnabled_->setEnabled(f.networkBoxesEnabled);
  // One flag governs both groups: the logon boxes and the list of dial-up entries are usable
  // together or not at all.
  logonGroup_->setEnabled(f.logonEnabled);
  dialUpGroup_->setEnabled(f.logonEnabled);
  showItems(dialUpEntries_, f.dialUpEntries, f.dialUpSelected);

  switchBoxEnabled_->setChecked(f.switchBoxEnabled);
  showText(cameraDirectory_, f.cameraDirectory);
  showText(commPort_, f.commPort);
  // Sets the position, not the number. The blocker silences valueChanged, but the spinner's
  // sliderChange is a virtual call and still tells a screen reader the new number.
  commPortSpinner_->setValue(f.commPortSpinner);
  for (size_t i = 0; i < cameras_.size(); ++i) {
    cameras_[i]->setChecked(f.cameras[i]);
  }
  cycle_->setValue(f.cycle);
  ShowPanelValue(*cycleText_, f.cycleText);

  showText(caption_, f.caption);
  showPair(captionPositionButtons_, f.captionOnTop);
  captionSize_->setValue(f.captionSize);
  showText(archiveDirectory_, f.archiveDirectory);
  archiveKeepDays_->setValue(f.archiveKeepDays);
  archiveMaxMB_->setValue(f.archiveMaxMB);
  alignToClock_->setChecked(f.alignToClock);
  // Goes through showNumber because the box shows the form again while the user is still typing in
  // it.
  showNumber(motionThreshold_, f.motionThreshold);
  showWord(motionPictures_, f.motionPictures);
  showWord(motionPublish_, f.motionPublish);

  showWebUsers();

  // Both buttons follow the form's flags, so an edit makes them available through EnableSave and
  // this line, not by touching the buttons directly.
  okButton_->setEnabled(f.okEnabled);
  applyButton_->setEnabled(f.applyEnabled);
}

// Called by the station's procedures through the OptionsWindow reference that OK and Apply pass
// them. Qt keeps override cursors on a stack, so each call with true needs one with false after
// it, or the wait cursor stays. While busy, the whole dialog takes no input.
void OptionsDialog::setBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  setEnabled(!busy);
}

void OptionsDialog::done(int result) {
  // The flag is set before the procedures run, so a second call to done, even from within them,
  // neither cancels nor closes the form again.
  if (!closed_) {
    closed_ = true;
    // Any result but Accepted counts as cancelling. CancelOptions comes first, while the form is
    // still open, and CloseOptionsForm follows for both outcomes. After OK, ConfirmOptions has
    // already done its part.
    if (result != QDialog::Accepted) {
      CancelOptions(ctx_, form_);
    }
    CloseOptionsForm(ctx_, form_);
  }
  // Runs on each call: it hides the dialog, stores the result and ends the exec loop.
  QDialog::done(result);
}

// The constructor already opens the form, before the window is visible. The size is settled before
// centring, which would otherwise work from a provisional size. exec returns once done has run;
// its result is not needed, since the buttons' handlers have acted by then.
void RunOptionsDialog(QWidget& owner, StationContext& ctx, SettingsStore& store) {
  OptionsDialog dialog(ctx, store, FileChoosers::fileDialogs(), &owner);
  dialog.adjustSize();
  CenterForm(dialog);
  dialog.exec();
}

} // namespace vantelo
