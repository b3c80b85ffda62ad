/*
 * Builds the tabbed options dialog and ties its widgets to one OptionsForm, form_, which holds
 * what the dialog shows. A user's action goes through react or changeField: a handler changes
 * form_, then showForm copies the whole form back into the widgets, so that values and enabled
 * states that depend on each other stay in step. OpenOptionsForm fills the form before the first
 * showForm, and OK and Apply pass it on with the settings store. All tabs must exist before
 * showForm runs, since it touches widgets on each of them. Every way of closing ends in done,
 * which cancels if need be and closes the form.
 */
#include "options/frm_opts.h"

#include "station/ftp_transport.h"
#include "station/motion_options.h"
#include "station/picture_options.h"
#include "station/station_context.h"
#include "windows/center_form.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace vantelo {

namespace {

constexpr int kTextBoxLimit = 80;
constexpr int kTickInterval = 10;
constexpr int kPanelWidth = 48;

// Returns the control with its own type, so that creating, naming and storing it fit in one
// expression. Controls are mostly made without a parent here; they get one when their layout or
// tab is attached to a widget.
template <typename Control> Control* named(Control* control, const QString& name) {
  control->setObjectName(name);
  return control;
}

// A maxLength of 0 sets no limit and leaves QLineEdit's default in place; the boxes limited here
// pass kTextBoxLimit.
QLineEdit* textBox(const char* name, const char* accessibleName, int maxLength = 0) {
  auto* box = named(new QLineEdit, QLatin1String(name));
  box->setAccessibleName(QLatin1String(accessibleName));
  if (maxLength > 0) {
    box->setMaxLength(maxLength);
  }
  return box;
}

/// A password box that echoes "*" for every character, whatever the style's own choice.
QLineEdit* passwordBox(const char* name, const char* accessibleName) {
  QLineEdit* box = textBox(name, accessibleName, kTextBoxLimit);
  box->setEchoMode(QLineEdit::Password);
  box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  return box;
}

// The buddy link lets a screen reader connect the caption with the control, and a mnemonic in the
// caption would move the focus to it. The control must therefore be created before its label.
QLabel* label(const char* name, const char* caption, QWidget* buddy) {
  auto* l = named(new QLabel(QLatin1String(caption)), QLatin1String(name));
  l->setBuddy(buddy);
  return l;
}

/// The property of a value panel that names what its number is the value of.
constexpr const char* kValueOf = "valueOf";

QLabel* valuePanel(const char* name, const char* valueOf) {
  auto* panel = named(new QLabel, QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setAlignment(Qt::AlignCenter);
  panel->setMinimumWidth(kPanelWidth);
  // Kept on the widget because the accessible name is rewritten with each new number: showValue
  // reads this property to put "Capture Interval: 30" together again.
  panel->setProperty(kValueOf, QLatin1String(valueOf));
  return panel;
}

QSlider* slider(const char* name, const char* accessibleName, SliderRange range) {
  auto* s = named(new QSlider(Qt::Horizontal), QLatin1String(name));
  s->setRange(range.minimum, range.maximum);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(kTickInterval);
  s->setAccessibleName(QLatin1String(accessibleName));
  return s;
}

/// A number box whose lowest value reads as `zeroText` ("Auto", "No limit").
QSpinBox* spinBox(const char* name, const char* accessibleName, SliderRange range,
                  const char* zeroText, const char* suffix) {
  auto* box = named(new QSpinBox, QLatin1String(name));
  box->setRange(range.minimum, range.maximum);
  box->setSpecialValueText(QLatin1String(zeroText));
  box->setSuffix(QLatin1String(suffix));
  box->setAccessibleName(QLatin1String(accessibleName));
  return box;
}

/// A slider with its scale labels spread evenly beneath it and its value panel beside it.
QGroupBox* sliderFrame(const char* caption, const char* name, QSlider* s, QLabel* panel,
                       const std::vector<const char*>& scale) {
  auto* frame = named(new QGroupBox(QLatin1String(caption)), QLatin1String(name));
  auto* grid = new QGridLayout(frame);
  grid->addWidget(s, 0, 0);
  grid->addWidget(panel, 0, 1);
  auto* marks = new QHBoxLayout;
  // A stretch goes between neighbours only, so five labels get four gaps and the outer two sit at
  // the ends of the slider.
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
QGroupBox* optionPair(const char* caption, const char* name, std::array<QRadioButton*, 2>& pair,
                      const char* first, const char* second) {
  auto* frame = named(new QGroupBox(QLatin1String(caption)), QString::fromLatin1(name) + "Frame");
  auto* layout = new QVBoxLayout(frame);
  const char* captions[] = {first, second};
  // Fills the caller's array and numbers the object names to match: "optSound" gives optSound0 and
  // optSound1 inside optSoundFrame. Radio buttons with the same parent exclude each other, so the
  // frame around each pair also keeps the pairs on one tab independent.
  for (size_t i = 0; i < pair.size(); ++i) {
    pair[i] = named(new QRadioButton(QLatin1String(captions[i])),
                    QString::fromLatin1(name) + QString::number(i));
    layout->addWidget(pair[i]);
  }
  layout->addStretch();
  return frame;
}

void showPair(const std::array<QRadioButton*, 2>& pair, bool firstOn) {
  // Both calls are needed. Qt ignores an attempt to uncheck the checked button of an exclusive
  // group, so with firstOn false the first call may do nothing, and it is checking the second
  // button that clears the first. With firstOn true the first call does the work and the second
  // finds nothing to change.
  pair[0]->setChecked(firstOn);
  pair[1]->setChecked(!firstOn);
}

/// A value panel shows its number, and says it to a screen reader after what it is the value of:
/// a label's own name would otherwise hide its text.
void showValue(QLabel* panel, const QString& value) {
  panel->setText(value);
  panel->setAccessibleName(panel->property(kValueOf).toString() + QStringLiteral(": ") + value);
}

void showText(QLineEdit* box, const QString& text) {
  // showForm runs after each keystroke, and setText moves the cursor to the end even if the text
  // is the same. Without this test, typing in the middle of a word would throw the cursor to its
  // end after each letter.
  if (box->text() != text) {
    box->setText(text);
  }
}

void showItems(QComboBox* list, const QStringList& items, int selected) {
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) {
    shown << list->itemText(i);
  }
  // The list is refilled only when its entries really differ, so an ordinary refresh does not tear
  // it down. clear also drops the current item, which is why the selection is set afterwards in
  // either case; an index of -1 shows none.
  if (shown != items) {
    list->clear();
    list->addItems(items);
  }
  list->setCurrentIndex(selected);
}

/// Asks for an existing file.
std::function<std::optional<QString>(QWidget&, const QString&)>
openFileDialog(const QString& title, const QString& filter) {
  // Title and filter are captured by value, as the returned function outlives this call. A
  // cancelled dialog gives an empty name, which becomes nullopt, so callers can tell it from a
  // choice.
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
QComboBox* wordList(const char* name, const char* accessibleName,
                    std::initializer_list<std::pair<const char*, const char*>> words) {
  auto* list = named(new QComboBox, QLatin1String(name));
  list->setAccessibleName(QLatin1String(accessibleName));
  for (const auto& [word, description] : words) {
    list->addItem(QLatin1String(description), QLatin1String(word));
  }
  return list;
}

/// Settings' words are read in any case; one the list does not know shows no item.
void showWord(QComboBox* list, const QString& word) {
  // MatchFixedString ignores case unless told otherwise, so a setting of "Only" finds the item
  // with the data "only". For an unknown word findData returns -1, which clears the selection.
  list->setCurrentIndex(list->findData(word, Qt::UserRole, Qt::MatchFixedString));
}

} // namespace

FileChoosers FileChoosers::fileDialogs() {
  // The functions are given by position, in the order image file, directory, CA file, motion mask.
  // Two of the same type swapped would still compile, so a new chooser has to go in the same place
  // as its member.
  return {
      [](QWidget& parent, const QString& preset) -> std::optional<QString> {
        // A save dialog, because the file need not exist yet. The question about overwriting is
        // turned off, so picking a file that is already there is accepted without a prompt.
        const QString file = QFileDialog::getSaveFileName(
            &parent, QStringLiteral("Local File"), preset, QStringLiteral("JPEG Files (*.jpg)"),
            nullptr, QFileDialog::DontConfirmOverwrite);
        return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
      },
      [](QWidget& parent, const QString& preset) -> std::optional<QString> {
        const QString chosen =
            QFileDialog::getExistingDirectory(&parent, QStringLiteral("Directory"), preset);
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
      },
      openFileDialog(QStringLiteral("CA File"),
                     QStringLiteral("PEM Files (*.pem *.crt);;All Files (*)")),
      openFileDialog(QStringLiteral("Motion Mask"), QStringLiteral("Masks (*.pgm *.png)")),
  };
}

// Choosers can be passed in to replace the file dialogs. Only imageFile is tested: if it is empty,
// the whole set is replaced by fileDialogs, and if it is filled, the set is used as given, so the
// other three must be filled too, since calling an empty std::function throws.
frmOpts::frmOpts(StationContext& ctx, SettingsStore& store, FileChoosers choosers, QWidget* parent)
    : QDialog(parent), ctx_(ctx), store_(store),
      choosers_(choosers.imageFile ? std::move(choosers) : FileChoosers::fileDialogs()) {
  setObjectName(QStringLiteral("frmOpts"));
  setWindowTitle(tr(" Vantelo Options..."));
  setModal(true);

  tabs_ = named(new QTabWidget(this), QStringLiteral("tabOptions"));
  // Every tab's caption stays in sight: the dialog grows to the width of the tab bar.
  tabs_->setUsesScrollButtons(false);
  // Each build function creates its widgets, stores the ones needed later and connects them. The
  // order of these calls is the order of the tabs on screen.
  tabs_->addTab(buildGeneralTab(), tr("General "));
  tabs_->addTab(buildFileTab(), tr("File Specification"));
  tabs_->addTab(buildVideoTab(), tr("Video "));
  tabs_->addTab(buildNetworkTab(), tr("Network Setup "));
  tabs_->addTab(buildSwitchBoxTab(), tr("Switch Box Control "));
  tabs_->addTab(buildPictureTab(), tr("Picture"));
  tabs_->addTab(buildS3Tab(), tr("S3"));
  tabs_->addTab(buildMotionTab(), tr("Motion"));
  // The captions keep their trailing blanks on screen; a screen reader gets the words alone, and
  // each page is named after its tab.
  for (int i = 0; i < tabs_->count(); ++i) {
    const QString name = tabs_->tabText(i).trimmed();
    tabs_->tabBar()->setAccessibleTabName(i, name);
    tabs_->widget(i)->setAccessibleName(name);
  }

  cmdOK_ = named(new QPushButton(tr("&OK")), QStringLiteral("cmdOK"));
  cmdCancel_ = named(new QPushButton(tr("Cancel")), QStringLiteral("cmdCancel"));
  cmdApply_ = named(new QPushButton(tr("&Apply")), QStringLiteral("cmdApply"));
  // Enter presses OK, or the button that has the focus; Escape cancels.
  for (QPushButton* button : {cmdOK_, cmdCancel_, cmdApply_}) {
    button->setAutoDefault(true);
  }
  cmdOK_->setDefault(true);
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    // Only a successful confirmation closes the dialog. Otherwise it stays open, and the form is
    // shown again in case the attempt changed it.
    if (ConfirmOptions(ctx_, store_, form_, *this)) {
      accept();
    } else {
      showForm();
    }
  });
  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdApply_, &QPushButton::clicked, this, [this] {
    // Read before the reaction, because disabling a widget takes the focus away from it and the
    // answer would then be no.
    const bool hadFocus = cmdApply_->hasFocus();
    react([this] { ApplyOptions(ctx_, store_, form_, *this); });
    // Apply disables itself: the focus must not stay on a button that takes no input.
    if (hadFocus && !cmdApply_->isEnabled()) {
      cmdOK_->setFocus();
    }
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  buttons->addWidget(cmdApply_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);
  // The dialog keeps to its layout's size hint, so the user cannot resize it, and it follows when
  // its contents need more room.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The form must be filled before it is shown, and the text must be in the box before it can be
  // selected. From then on the file name is selected as a whole, so typing replaces it.
  OpenOptionsForm(ctx_, store_, form_);
  showForm();
  txtOutFile_->selectAll();
}

QWidget* frmOpts::buildGeneralTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabGeneral"));
  sldCapRate_ = slider("sldCapRate", "Capture Interval", kCapRateRange);
  pnlCapRate_ = valuePanel("pnlCapRate", "Capture Interval");
  auto* scaleLabel = new QLabel(QStringLiteral("Scale:"));
  auto* rateFrame = sliderFrame("Capture Interval", "fraCapRate", sldCapRate_, pnlCapRate_,
                                {"1", "30", "60", "90", "120"});
  auto* scaleRow = new QHBoxLayout;
  scaleRow->addWidget(scaleLabel);
  const char* scaleCaptions[] = {"Seconds", "Minutes"};
  // The index matters beyond the captions: 0 is Seconds and 1 is Minutes, and both the click
  // handlers below and showForm depend on it.
  for (size_t i = 0; i < optScale_.size(); ++i) {
    optScale_[i] = named(new QRadioButton(QLatin1String(scaleCaptions[i])),
                         QStringLiteral("optScale") + QString::number(i));
    scaleRow->addWidget(optScale_[i]);
  }
  scaleRow->addStretch();
  // sliderFrame gives its frame a QGridLayout, which makes the cast valid. Rows 0 and 1 hold the
  // slider with its panel and the scale labels, so the buttons go into row 2 across both columns.
  static_cast<QGridLayout*>(rateFrame->layout())->addLayout(scaleRow, 2, 0, 1, 2);

  sldCapQuality_ = slider("sldCapQuality", "Quality Setting", kCapQualityRange);
  pnlCapQuality_ = valuePanel("pnlCapQuality", "Quality Setting");
  auto* qualityFrame = sliderFrame("Quality Setting", "fraCapQuality", sldCapQuality_,
                                   pnlCapQuality_, {"1", "25", "50", "75", "100"});

  auto* pairs = new QHBoxLayout;
  pairs->addWidget(optionPair("Sound", "optSound", optSound_, "On", "Off"));
  pairs->addWidget(optionPair("Load Program Option", "optLoadmode", optLoadmode_,
                              "Load in System Tray", "Normal Load"));
  pairs->addWidget(
      optionPair("Capture Mode", "optAutoStart", optAutoStart_, "Auto-Start", "Manual Start"));

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(rateFrame);
  layout->addWidget(qualityFrame);
  layout->addLayout(pairs);
  layout->addStretch();

  // Connected only after the ranges are set. A range that starts above 0 moves a new slider off 0
  // and emits valueChanged; a handler connected by then would run showForm while the widgets of
  // later tabs do not exist yet.
  connect(sldCapRate_, &QSlider::valueChanged, this,
          [this](int p) { react([this, p] { CapRateMoved(form_, p); }); });
  connect(sldCapQuality_, &QSlider::valueChanged, this,
          [this](int p) { react([this, p] { CapQualityMoved(form_, p); }); });
  for (size_t i = 0; i < 2; ++i) {
    // The second button of the scale pair means Minutes, so its handler gets !first. In the other
    // three pairs button 0 is the "on" choice (tray, sound on, auto-start), and first is passed or
    // stored as it is. Clicks are used instead of toggles, since one choice toggles two buttons.
    const bool first = i == 0;
    connect(optScale_[i], &QRadioButton::clicked, this,
            [this, first] { react([this, first] { ScaleClicked(ctx_, form_, !first); }); });
    connect(optLoadmode_[i], &QRadioButton::clicked, this,
            [this, first] { react([this, first] { LoadModeClicked(ctx_, form_, first); }); });
    connect(optSound_[i], &QRadioButton::clicked, this, [this, first] {
      react([this, first] {
        form_.optSoundOn = first;
        EnableSave(form_);
      });
    });
    connect(optAutoStart_[i], &QRadioButton::clicked, this, [this, first] {
      react([this, first] {
        form_.optAutoStart = first;
        EnableSave(form_);
      });
    });
  }
  return tab;
}

QWidget* frmOpts::buildFileTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabFile"));
  txtOutFile_ = textBox("txtOutFile", "Local File", kTextBoxLimit);
  auto* cmdBrowse =
      named(new QPushButton(QStringLiteral("&Browse...")), QStringLiteral("cmdBrowse"));
  cmdBrowse->setAccessibleName(QStringLiteral("Browse for the local file"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(label("lblOutFile", "Local File:", txtOutFile_));
  fileRow->addWidget(txtOutFile_, 1);
  fileRow->addWidget(cmdBrowse);

  chkFTPStatus_ =
      named(new QCheckBox(QStringLiteral("Transport via FTP")), QStringLiteral("chkFTPStatus"));
  // The FTP fields share one group box so that showForm can enable or disable them together with a
  // single call. It has no title, hence the accessible name.
  pnlFTP_ = named(new QGroupBox, QStringLiteral("pnlFTP"));
  pnlFTP_->setAccessibleName(QStringLiteral("FTP Settings"));
  txtFTPUserID_ = textBox("txtFTPUserID", "FTP User ID", kTextBoxLimit);
  txtFTPPassword_ = passwordBox("txtFTPPassword", "FTP Password");
  txtFTPRemoteHost_ = textBox("txtFTPRemoteHost", "Remote Host", kTextBoxLimit);
  txtFTPRemoteFile_ = textBox("txtFTPRemoteFile", "Remote File", kTextBoxLimit);
  cboFTPProtocol_ = named(new QComboBox, QStringLiteral("cboFTPProtocol"));
  cboFTPProtocol_->setAccessibleName(QStringLiteral("Protocol"));
  // The items show the very words that are stored as the setting, so the handler below can save
  // the chosen item's text, and showForm can find an item by the same function's name for the
  // protocol.
  for (const FtpProtocol protocol :
       {FtpProtocol::Ftp, FtpProtocol::Ftps, FtpProtocol::FtpsImplicit, FtpProtocol::Sftp}) {
    cboFTPProtocol_->addItem(FtpProtocolSettingName(protocol));
  }
  chkFTPAtomicUpload_ = named(new QCheckBox(QStringLiteral("Publish atomically")),
                              QStringLiteral("chkFTPAtomicUpload"));
  auto* ftp = new QFormLayout(pnlFTP_);
  ftp->addRow(label("lblProtocol", "Protocol:", cboFTPProtocol_), cboFTPProtocol_);
  ftp->addRow(label("lblUserID", "User ID:", txtFTPUserID_), txtFTPUserID_);
  ftp->addRow(label("lblPassword", "Password:", txtFTPPassword_), txtFTPPassword_);
  ftp->addRow(label("lblRemoteHost", "Remote Host:", txtFTPRemoteHost_), txtFTPRemoteHost_);
  ftp->addRow(label("lblRemoteFile", "Remote File:", txtFTPRemoteFile_), txtFTPRemoteFile_);
  ftp->addRow(chkFTPAtomicUpload_);

  chkWebServer_ =
      named(new QCheckBox(QStringLiteral("Activate Web Server")), QStringLiteral("chkWebServer"));
  txtPort_ = textBox("txtPort", "Web Server Port");
  auto* webRow = new QHBoxLayout;
  webRow->addWidget(chkWebServer_);
  webRow->addStretch();
  webRow->addWidget(label("lblPort", "Web Server Port:", txtPort_));
  webRow->addWidget(txtPort_);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(fileRow);
  layout->addWidget(chkFTPStatus_);
  layout->addWidget(pnlFTP_);
  layout->addLayout(webRow);
  layout->addStretch();

  connect(cmdBrowse, &QPushButton::clicked, this, [this] {
    // The file dialog runs before react, so the form is touched only once the user has answered. A
    // cancelled dialog is passed on as nullopt too, and OutFileBrowsed decides what to do with it.
    const std::optional<QString> file = choosers_.imageFile(*this, txtOutFile_->text());
    react([this, &file] { OutFileBrowsed(form_, file); });
  });
  connect(chkFTPStatus_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { FtpStatusClicked(ctx_, form_, on); }); });
  connect(chkWebServer_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { WebServerClicked(ctx_, form_, on); }); });
  connect(cboFTPProtocol_, &QComboBox::activated, this, [this](int index) {
    react([this, index] {
      // The text is taken from the item at the index the user activated. The signal comes only
      // from the user's choice, not from setCurrentIndex in showForm.
      form_.cboFTPProtocol = cboFTPProtocol_->itemText(index);
      EnableSave(form_);
    });
  });
  connect(chkFTPAtomicUpload_, &QCheckBox::clicked, this, [this](bool on) {
    react([this, on] {
      form_.chkFTPAtomicUpload = on;
      EnableSave(form_);
    });
  });
  // Boxes listed here are filled by showForm through shownTexts_; they need no line of their own
  // there.
  connectTextBoxes({
      {txtOutFile_, &OptionsForm::txtOutFile},
      {txtFTPUserID_, &OptionsForm::txtFTPUserID},
      {txtFTPPassword_, &OptionsForm::txtFTPPassword},
      {txtFTPRemoteHost_, &OptionsForm::txtFTPRemoteHost},
      {txtFTPRemoteFile_, &OptionsForm::txtFTPRemoteFile},
      {txtPort_, &OptionsForm::txtPort},
  });
  return tab;
}

QWidget* frmOpts::buildVideoTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabVideo"));
  auto* device =
      named(new QGroupBox(QStringLiteral("Capture Device")), QStringLiteral("fraVideoDevice"));
  cboVideoDevice_ = named(new QComboBox, QStringLiteral("cboVideoDevice"));
  cboVideoDevice_->setAccessibleName(QStringLiteral("Capture Device"));
  cboVideoDevice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  (new QVBoxLayout(device))->addWidget(cboVideoDevice_);

  // The button member is a reference to the dialog's own pointer, so the loop below fills
  // cmdSource_, cmdFormat_ and cmdDisplay_ through this table, which showForm later uses to enable
  // them.
  struct DriverButton {
    QPushButton*& button;
    const char* name;
    const char* caption;
    const char* description;
    DriverDialog dialog;
  };
  const DriverButton buttons[] = {
      {cmdSource_, "cmdSource", "&Source...", "(Input source settings such as brightness or hue)",
       DriverDialog::Source},
      {cmdFormat_, "cmdFormat", "&Format...",
       "(Input format settings such as video compression and size)", DriverDialog::Format},
      {cmdDisplay_, "cmdDisplay", "&Display...",
       "(Combination of source settings and format settings)", DriverDialog::Display},
  };
  auto* grid = new QGridLayout;
  int row = 0;
  for (const DriverButton& b : buttons) {
    b.button = named(new QPushButton(QLatin1String(b.caption)), QLatin1String(b.name));
    // Without this, a button that gets the focus would take over from OK as the dialog's default
    // button.
    b.button->setAutoDefault(false);
    // The offset of 3 skips the "cmd" prefix: "cmdSource" gives the label name "lblSource". Names
    // in the table must therefore keep a prefix of three letters.
    auto* description = named(new QLabel(QLatin1String(b.description)),
                              QStringLiteral("lbl") + QLatin1String(b.name + 3));
    description->setBuddy(b.button);
    grid->addWidget(b.button, row, 0);
    grid->addWidget(description, row, 1);
    ++row;
    // Copied out of the table, because the array is gone when this function returns and the
    // handler runs much later.
    const DriverDialog dialog = b.dialog;
    connect(b.button, &QPushButton::clicked, this, [this, dialog] {
      react([this, dialog] { DriverDialogClicked(ctx_, form_, dialog); });
    });
  }

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(device);
  layout->addLayout(grid);
  layout->addStretch();

  // The handler gets the position in the list, not the device's name. showItems keeps the list
  // equal to the form's, so the index means the same entry in both.
  connect(cboVideoDevice_, &QComboBox::activated, this,
          [this](int i) { react([this, i] { VideoDeviceChosen(ctx_, form_, i); }); });
  return tab;
}

QWidget* frmOpts::buildNetworkTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabNetwork"));
  chkLANStatus_ = named(new QCheckBox(QStringLiteral("Use LAN")), QStringLiteral("chkLANStatus"));
  chkRASStatus_ = named(new QCheckBox(QStringLiteral("Use Dial-Up Networking")),
                        QStringLiteral("chkRASStatus"));
  auto* modes = new QHBoxLayout;
  modes->addWidget(chkLANStatus_);
  modes->addWidget(chkRASStatus_);
  modes->addStretch();

  // The logon fields and the dial-up list below are two frames, but showForm switches both by the
  // same flag, logonEnabled.
  pnlLogon_ = named(new QGroupBox, QStringLiteral("pnlLogon"));
  pnlLogon_->setAccessibleName(QStringLiteral("Dial-Up Logon"));
  txtLogonName_ = textBox("txtLogonName", "Logon Name", kTextBoxLimit);
  txtLogonPwd_ = passwordBox("txtLogonPwd", "Logon Password");
  txtLogonDomain_ = textBox("txtLogonDomain", "Domain");
  auto* domainRow = new QHBoxLayout;
  domainRow->addWidget(txtLogonDomain_);
  domainRow->addWidget(
      named(new QLabel(QStringLiteral("(Optional)")), QStringLiteral("lblOptional")));
  auto* logon = new QFormLayout(pnlLogon_);
  logon->addRow(label("lblLogonName", "Logon Name:", txtLogonName_), txtLogonName_);
  logon->addRow(label("lblLogonPwd", "Password:", txtLogonPwd_), txtLogonPwd_);
  logon->addRow(label("lblLogonDomain", "Domain:", txtLogonDomain_), domainRow);

  fraDialUp_ =
      named(new QGroupBox(QStringLiteral("Dial-Up Selection")), QStringLiteral("fraDialUp"));
  cboDialUpDevice_ = named(new QComboBox, QStringLiteral("cboDialUpDevice"));
  cboDialUpDevice_->setAccessibleName(QStringLiteral("Dial-Up Selection"));
  (new QVBoxLayout(fraDialUp_))->addWidget(cboDialUpDevice_);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(modes);
  layout->addWidget(pnlLogon_);
  layout->addWidget(fraDialUp_);
  layout->addStretch();

  // The two boxes are plain check boxes that do not exclude each other by themselves. How one
  // affects the other is left to the handlers, and showForm then shows whatever states they have
  // put into the form.
  connect(chkLANStatus_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { LanStatusClicked(ctx_, form_, on); }); });
  connect(chkRASStatus_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { RasStatusClicked(ctx_, form_, on); }); });
  connect(cboDialUpDevice_, &QComboBox::activated, this,
          [this](int i) { react([this, i] { DialUpDeviceChosen(ctx_, form_, i); }); });
  connectTextBoxes({
      {txtLogonName_, &OptionsForm::txtLogonName},
      {txtLogonPwd_, &OptionsForm::txtLogonPwd},
      {txtLogonDomain_, &OptionsForm::txtLogonDomain},
  });
  return tab;
}

QWidget* frmOpts::buildSwitchBoxTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabSwitchBox"));
  chkAVESWT_ =
      named(new QCheckBox(QStringLiteral("Use AVE (4/8) PSWT-RS")), QStringLiteral("chkAVESWT"));

  auto* settingsFrame =
      named(new QGroupBox(QStringLiteral("Switch Box Settings")), QStringLiteral("fraSwitchBox"));
  txtDirectory_ = textBox("txtDirectory", "Directory");
  auto* btnBrowse =
      named(new QPushButton(QStringLiteral("Browse...")), QStringLiteral("btnBrowse"));
  btnBrowse->setAutoDefault(false);
  btnBrowse->setAccessibleName(QStringLiteral("Browse for the switch box directory"));
  auto* directoryRow = new QHBoxLayout;
  directoryRow->addWidget(label("lblDirectory", "Directory:", txtDirectory_));
  directoryRow->addWidget(txtDirectory_, 1);
  directoryRow->addWidget(btnBrowse);

  auto* portFrame =
      named(new QGroupBox(QStringLiteral("Comm Port")), QStringLiteral("fraCommPort"));
  txtCommPort_ = textBox("txtCommPort", "Comm Port");
  // The port is shown here but changed only through the scroll bar beside it, so this box has no
  // edit handler and gets its text from the form.
  txtCommPort_->setReadOnly(true);
  txtCommPort_->setMaximumWidth(kPanelWidth);
  VScrollCommPort_ = named(new QScrollBar(Qt::Vertical), QStringLiteral("VScrollCommPort"));
  VScrollCommPort_->setRange(kCommPortSpinner.minimum, kCommPortSpinner.maximum);
  // A page step of 1 makes a click in the trough move by one port, like a click on an arrow.
  VScrollCommPort_->setPageStep(1);
  // Twice the height of the text box, so that both arrows fit into a bar that serves as a spinner.
  VScrollCommPort_->setFixedHeight(2 * txtCommPort_->sizeHint().height());
  VScrollCommPort_->setAccessibleName(QStringLiteral("Comm Port spinner"));
  // Scroll bars take no keyboard focus of their own; this one is the only way to the port.
  VScrollCommPort_->setFocusPolicy(Qt::StrongFocus);
  auto* portRow = new QHBoxLayout(portFrame);
  portRow->addWidget(txtCommPort_);
  portRow->addWidget(VScrollCommPort_);
  portRow->addStretch();

  auto* camerasFrame =
      named(new QGroupBox(QStringLiteral("Active Cameras")), QStringLiteral("fraCameras"));
  auto* cameras = new QGridLayout(camerasFrame);
  // Captions count from 1, while object names and the form's array count from 0. For i = 5 the box
  // reads "6", is named chkCamera5, sits in row 1, column 1 of the four-column grid and writes
  // form_.chkCamera[5].
  for (size_t i = 0; i < chkCamera_.size(); ++i) {
    chkCamera_[i] = named(new QCheckBox(QString::number(i + 1)),
                          QStringLiteral("chkCamera") + QString::number(i));
    chkCamera_[i]->setAccessibleName(QStringLiteral("Camera ") + QString::number(i + 1));
    cameras->addWidget(chkCamera_[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
    connect(chkCamera_[i], &QCheckBox::clicked, this, [this, i](bool on) {
      react([this, i, on] {
        form_.chkCamera[i] = on;
        EnableSave(form_);
      });
    });
  }

  sldCycle_ = slider("sldCycle", "Dwell Interval", kCycleRange);
  pnlCycle_ = valuePanel("pnlCycle", "Dwell Interval");
  auto* cycleFrame =
      sliderFrame("Dwell Interval (ms)", "fraCycle", sldCycle_, pnlCycle_, {"1", "30", "60"});

  auto* inner = new QGridLayout(settingsFrame);
  inner->addLayout(directoryRow, 0, 0, 1, 2);
  inner->addWidget(portFrame, 1, 0);
  inner->addWidget(camerasFrame, 1, 1);
  inner->addWidget(cycleFrame, 2, 0, 1, 2);

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(chkAVESWT_);
  layout->addWidget(settingsFrame);
  layout->addStretch();

  connect(chkAVESWT_, &QCheckBox::clicked, this,
          [this](bool on) { react([this, on] { AveswtClicked(ctx_, form_, on); }); });
  // This box is not given to connectTextBoxes, because an edit has to pass through
  // DirectoryChanged with the station context instead of only storing the text. showForm therefore
  // fills it by name.
  connect(txtDirectory_, &QLineEdit::textEdited, this, [this](const QString& text) {
    react([this, &text] { DirectoryChanged(ctx_, form_, text); });
  });
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    // The box's current text is where the dialog starts. The result goes to the handler even when
    // the user cancelled, as nullopt.
    const std::optional<QString> directory = choosers_.directory(*this, txtDirectory_->text());
    react([this, &directory] { DirectoryBrowsed(ctx_, form_, directory); });
  });
  connect(VScrollCommPort_, &QScrollBar::valueChanged, this,
          [this](int p) { react([this, p] { CommPortMoved(ctx_, form_, p); }); });
  connect(sldCycle_, &QSlider::valueChanged, this,
          [this](int p) { react([this, p] { CycleMoved(ctx_, form_, p); }); });
  return tab;
}

// Joins each text box to a field of the form in both directions: an edit writes the field through
// changeField, and the entry in shownTexts_ lets showForm copy the field back. textEdited fires
// only for the user's own edits, so setText in showForm does not come back here.
void frmOpts::connectTextBoxes(
    std::initializer_list<std::pair<QLineEdit*, QString OptionsForm::*>> boxes) {
  for (const auto& [box, field] : boxes) {
    // Copied: a structured binding is captured by name only from Clang 16 on.
    QString OptionsForm::*member = field;
    connect(box, &QLineEdit::textEdited, this, [this, member](const QString& text) {
      changeField([this, member, &text] { form_.*member = text; });
    });
    shownTexts_.emplace_back(box, member);
  }
}

// The same pairing for check boxes. clicked is emitted for the user's clicks but not by
// setChecked, so showForm can set these boxes without blocking their signals.
void frmOpts::connectCheckBoxes(
    std::initializer_list<std::pair<QCheckBox*, bool OptionsForm::*>> boxes) {
  for (const auto& [box, field] : boxes) {
    bool OptionsForm::*member = field;
    connect(box, &QCheckBox::clicked, this,
            [this, member](bool on) { changeField([this, member, on] { form_.*member = on; }); });
    shownSwitches_.emplace_back(box, member);
  }
}

// The same pairing for whole-number boxes, with one difference: valueChanged is also emitted by
// setValue, so showForm has to block each of these boxes while it sets it. Call this after the
// range is set, or an adjustment of the value would count as an edit.
void frmOpts::connectSpinBoxes(
    std::initializer_list<std::pair<QSpinBox*, int OptionsForm::*>> boxes) {
  for (const auto& [box, field] : boxes) {
    int OptionsForm::*member = field;
    connect(box, &QSpinBox::valueChanged, this, [this, member](int value) {
      changeField([this, member, value] { form_.*member = value; });
    });
    shownNumbers_.emplace_back(box, member);
  }
}

// For fields that need nothing beyond being stored: writes the value, then lets EnableSave note
// that there is something to save. Fields with further consequences have handlers of their own and
// use react directly.
void frmOpts::changeField(const std::function<void()>& write) {
  react([this, &write] {
    write();
    EnableSave(form_);
  });
}

// The one path from a user's action to the screen. The reaction may change several fields, and the
// full refresh afterwards makes all of them visible, whichever tab they are on. It runs before
// this returns, which is why callers may capture their local variables and signal arguments by
// reference; a deferred call would leave those references dangling.
void frmOpts::react(const std::function<void()>& reaction) {
  reaction();
  showForm();
}

QWidget* frmOpts::buildPictureTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabPicture"));

  auto* captionFrame =
      named(new QGroupBox(QStringLiteral("Caption")), QStringLiteral("fraCaption"));
  txtCaption_ = textBox("txtCaption", "Caption");
  txtCaption_->setPlaceholderText(QStringLiteral("%Y-%m-%d %H:%M:%S  Garden"));
  auto* positionFrame =
      optionPair("Position", "optCaptionPosition", optCaptionPosition_, "Top", "Bottom");
  spnCaptionSize_ = spinBox("spnCaptionSize", "Caption size", kCaptionSizeRange, "Auto", " pixels");
  auto* captionForm = new QFormLayout;
  captionForm->addRow(label("lblCaption", "Text (empty: none):", txtCaption_), txtCaption_);
  captionForm->addRow(label("lblCaptionSize", "Text height:", spnCaptionSize_), spnCaptionSize_);
  auto* captionLayout = new QHBoxLayout(captionFrame);
  captionLayout->addLayout(captionForm, 1);
  captionLayout->addWidget(positionFrame);

  auto* archiveFrame =
      named(new QGroupBox(QStringLiteral("Dated Archive")), QStringLiteral("fraArchive"));
  txtArchiveDirectory_ = textBox("txtArchiveDirectory", "Archive directory");
  auto* btnBrowseArchive =
      named(new QPushButton(QStringLiteral("Browse...")), QStringLiteral("btnBrowseArchive"));
  btnBrowseArchive->setAutoDefault(false);
  btnBrowseArchive->setAccessibleName(QStringLiteral("Browse archive directory"));
  auto* directoryRow = new QHBoxLayout;
  directoryRow->addWidget(txtArchiveDirectory_, 1);
  directoryRow->addWidget(btnBrowseArchive);
  spnArchiveKeepDays_ =
      spinBox("spnArchiveKeepDays", "Days kept", kArchiveKeepDaysRange, "No limit", " days");
  spnArchiveMaxMB_ =
      spinBox("spnArchiveMaxMB", "Archive size", kArchiveMaxMBRange, "No limit", " MB");
  auto* archiveForm = new QFormLayout(archiveFrame);
  archiveForm->addRow(
      label("lblArchiveDirectory", "Directory (empty: none):", txtArchiveDirectory_), directoryRow);
  archiveForm->addRow(label("lblArchiveKeepDays", "Keep:", spnArchiveKeepDays_),
                      spnArchiveKeepDays_);
  archiveForm->addRow(label("lblArchiveMaxMB", "At most:", spnArchiveMaxMB_), spnArchiveMaxMB_);

  chkAlignToClock_ = named(new QCheckBox(QStringLiteral("Capture on the clock (:00, :05, ...)")),
                           QStringLiteral("chkAlignToClock"));

  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(captionFrame);
  layout->addWidget(archiveFrame);
  layout->addWidget(chkAlignToClock_);
  // The live view's frame belongs to this tab and is built by its own function, which also makes
  // its connections.
  layout->addWidget(buildLiveFrame());
  layout->addStretch();

  // The widgets of the caption and archive frames are connected one by one and not entered in the
  // shown lists, so each of them also needs its line in showForm. Forgetting that line would leave
  // the box showing a stale value.
  connect(txtCaption_, &QLineEdit::textEdited, this,
          [this](const QString& text) { changeField([this, &text] { form_.txtCaption = text; }); });
  for (size_t i = 0; i < optCaptionPosition_.size(); ++i) {
    // Button 0 is Top, so its index alone decides the flag: a click on button 1 stores false.
    connect(optCaptionPosition_[i], &QRadioButton::clicked, this,
            [this, i] { changeField([this, i] { form_.optCaptionTop = i == 0; }); });
  }
  connect(spnCaptionSize_, &QSpinBox::valueChanged, this,
          [this](int value) { changeField([this, value] { form_.spnCaptionSize = value; }); });
  connect(txtArchiveDirectory_, &QLineEdit::textEdited, this, [this](const QString& text) {
    changeField([this, &text] { form_.txtArchiveDirectory = text; });
  });
  connect(btnBrowseArchive, &QPushButton::clicked, this, [this] {
    // A cancelled dialog gives nullopt and leaves the form alone, so it does not count as a
    // change. A chosen directory is written to the form, and the refresh puts it into the box.
    if (const auto directory = choosers_.directory(*this, txtArchiveDirectory_->text())) {
      changeField([this, &directory] { form_.txtArchiveDirectory = *directory; });
    }
  });
  connect(spnArchiveKeepDays_, &QSpinBox::valueChanged, this,
          [this](int value) { changeField([this, value] { form_.spnArchiveKeepDays = value; }); });
  connect(spnArchiveMaxMB_, &QSpinBox::valueChanged, this,
          [this](int value) { changeField([this, value] { form_.spnArchiveMaxMB = value; }); });
  connect(chkAlignToClock_, &QCheckBox::clicked, this,
          [this](bool on) { changeField([this, on] { form_.chkAlignToClock = on; }); });
  return tab;
}

QWidget* frmOpts::buildLiveFrame() {
  auto* frame = named(new QGroupBox(QStringLiteral("Live View")), QStringLiteral("fraLive"));
  chkLiveEnabled_ = named(new QCheckBox(QStringLiteral("Serve the live view (/live.html)")),
                          QStringLiteral("chkLiveEnabled"));
  txtLivePath_ = textBox("txtLivePath", "Live stream name");
  txtLivePath_->setPlaceholderText(QStringLiteral("live.mjpg"));
  spnLiveFrameRate_ =
      spinBox("spnLiveFrameRate", "Live frame rate", kLiveFrameRateRange, "", " per second");
  txtLiveSize_ = textBox("txtLiveSize", "Live picture size");
  txtLiveSize_->setPlaceholderText(QStringLiteral("1280x720"));
  spnLiveQuality_ = spinBox("spnLiveQuality", "Live quality", kLiveQualityRange, "", "");
  spnLiveMaxViewers_ =
      spinBox("spnLiveMaxViewers", "Live viewers", kLiveMaxViewersRange, "", " viewers");
  auto* form = new QFormLayout(frame);
  form->addRow(chkLiveEnabled_);
  form->addRow(label("lblLivePath", "Stream name:", txtLivePath_), txtLivePath_);
  form->addRow(label("lblLiveFrameRate", "Frames:", spnLiveFrameRate_), spnLiveFrameRate_);
  form->addRow(label("lblLiveSize", "At most (WIDTHxHEIGHT):", txtLiveSize_), txtLiveSize_);
  form->addRow(label("lblLiveQuality", "JPEG quality:", spnLiveQuality_), spnLiveQuality_);
  form->addRow(label("lblLiveMaxViewers", "At once:", spnLiveMaxViewers_), spnLiveMaxViewers_);

  // These calls also enter the boxes for showForm, so a new field of the live view needs its
  // widget and an entry here, and no line in showForm.
  connectCheckBoxes({{chkLiveEnabled_, &OptionsForm::chkLiveEnabled}});
  connectTextBoxes({
      {txtLivePath_, &OptionsForm::txtLivePath},
      {txtLiveSize_, &OptionsForm::txtLiveSize},
  });
  connectSpinBoxes({
      {spnLiveFrameRate_, &OptionsForm::spnLiveFrameRate},
      {spnLiveQuality_, &OptionsForm::spnLiveQuality},
      {spnLiveMaxViewers_, &OptionsForm::spnLiveMaxViewers},
  });
  return frame;
}

QWidget* frmOpts::buildMotionTab() {
  auto* tab = named(new QWidget, QStringLiteral("tabMotion"));
  auto* frame =
      named(new QGroupBox(QStringLiteral("Motion Detection")), QStringLiteral("fraMotion"));
  chkMotionEnabled_ = named(new QCheckBox(QStringLiteral("Watch the camera for motion")),
                            QStringLiteral("chkMotionEnabled"));
  spnMotionThreshold_ = named(new QDoubleSpinBox, QStringLiteral("spnMotionThreshold"));
  // The threshold is a percentage with two decimals, changed by 0.1 with each step. As a double it
  // does not fit connectSpinBoxes, so it has its own connection below and its own blocker in
  // showForm.
  spnMotionThreshold_->setRange(kMotionThresholdMinimum, kMotionThresholdMaximum);
  spnMotionThreshold_->setDecimals(2);
  spnMotionThreshold_->setSingleStep(0.1);
  spnMotionThreshold_->setSuffix(QStringLiteral(" %"));
  spnMotionThreshold_->setAccessibleName(QStringLiteral("Motion threshold"));
  txtMotionMask_ = textBox("txtMotionMask", "Motion mask");
  auto* btnBrowseMask =
      named(new QPushButton(QStringLiteral("Browse...")), QStringLiteral("btnBrowseMask"));
  btnBrowseMask->setAutoDefault(false);
  btnBrowseMask->setAccessibleName(QStringLiteral("Browse motion mask"));
  auto* maskRow = new QHBoxLayout;
  maskRow->addWidget(txtMotionMask_, 1);
  maskRow->addWidget(btnBrowseMask);
  spnMotionMinimumGap_ =
      spinBox("spnMotionMinimumGap", "Motion minimum gap", kMotionMinimumGapRange, "", " seconds");
  // The first word of each pair is what the form stores, the second what the user reads: choosing
  // "Motion pictures and heartbeats only" stores "only". The descriptions can be reworded freely,
  // while the words belong to the settings.
  cboMotionPictures_ = wordList("cboMotionPictures", "Motion pictures",
                                {{"extra", "Interval pictures and motion pictures"},
                                 {"only", "Motion pictures and heartbeats only"}});
  spnMotionHeartbeatMinutes_ = spinBox("spnMotionHeartbeatMinutes", "Heartbeat interval",
                                       kMotionHeartbeatRange, "", " minutes");
  cboMotionPublish_ =
      wordList("cboMotionPublish", "Motion publishing",
               {{"every", "Every picture"}, {"motion", "Motion pictures and heartbeats"}});
  txtMotionOnMotion_ = textBox("txtMotionOnMotion", "Program on motion");
  txtMotionOnMotion_->setPlaceholderText(QStringLiteral("/usr/local/bin/notify --camera yard"));

  auto* form = new QFormLayout(frame);
  form->addRow(chkMotionEnabled_);
  form->addRow(label("lblMotionThreshold", "Changed share:", spnMotionThreshold_),
               spnMotionThreshold_);
  form->addRow(label("lblMotionMask", "Mask (black is ignored):", txtMotionMask_), maskRow);
  form->addRow(label("lblMotionMinimumGap", "Between pictures:", spnMotionMinimumGap_),
               spnMotionMinimumGap_);
  form->addRow(label("lblMotionPictures", "Pictures:", cboMotionPictures_), cboMotionPictures_);
  form->addRow(label("lblMotionHeartbeatMinutes", "Heartbeat every:", spnMotionHeartbeatMinutes_),
               spnMotionHeartbeatMinutes_);
  form->addRow(label("lblMotionPublish", "Upload:", cboMotionPublish_), cboMotionPublish_);
  form->addRow(label("lblMotionOnMotion", "Run on motion:", txtMotionOnMotion_),
               txtMotionOnMotion_);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(frame);
  layout->addStretch();

  connectCheckBoxes({{chkMotionEnabled_, &OptionsForm::chkMotionEnabled}});
  connectTextBoxes({
      {txtMotionMask_, &OptionsForm::txtMotionMask},
      {txtMotionOnMotion_, &OptionsForm::txtMotionOnMotion},
  });
  connectSpinBoxes({
      {spnMotionMinimumGap_, &OptionsForm::spnMotionMinimumGap},
      {spnMotionHeartbeatMinutes_, &OptionsForm::spnMotionHeartbeatMinutes},
  });
  // The two lists differ only in widget and field, so one loop connects both. The stored value is
  // the item's data, not its text, and the pair is copied into plain variables for the lambdas.
  for (const auto& [list, member] :
       {std::pair{cboMotionPictures_, &OptionsForm::cboMotionPictures},
        std::pair{cboMotionPublish_, &OptionsForm::cboMotionPublish}}) {
    QComboBox* words = list;
    QString OptionsForm::*word = member;
    connect(words, &QComboBox::activated, this, [this, words, word](int index) {
      changeField([this, words, word, index] { form_.*word = words->itemData(index).toString(); });
    });
  }
  connect(spnMotionThreshold_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    changeField([this, value] { form_.spnMotionThreshold = value; });
  });
  // As with the archive directory, only a real choice changes the form.
  connect(btnBrowseMask, &QPushButton::clicked, this, [this] {
    if (const auto file = choosers_.maskFile(*this, txtMotionMask_->text())) {
      changeField([this, &file] { form_.txtMotionMask = *file; });
    }
  });
  return tab;
}

QWidget* frmOpts::buildS3Tab() {
  auto* tab = named(new QWidget, QStringLiteral("tabS3"));
  // Most widgets of this tab are local variables, because after building they are reached only
  // through the shown lists and owned by their parent. txtS3CAFile_ is a member since its browse
  // handler reads the current text later.
  auto* chkS3Enabled = named(new QCheckBox(QStringLiteral("Publish into S3-compatible storage")),
                             QStringLiteral("chkS3Enabled"));
  QLineEdit* txtS3Endpoint = textBox("txtS3Endpoint", "S3 endpoint");
  txtS3Endpoint->setPlaceholderText(QStringLiteral("https://s3.example.net"));
  auto* chkS3AllowPlainHttp =
      named(new QCheckBox(QStringLiteral("Allow plain HTTP (pictures travel in clear)")),
            QStringLiteral("chkS3AllowPlainHttp"));
  QLineEdit* txtS3Region = textBox("txtS3Region", "S3 region");
  QLineEdit* txtS3Bucket = textBox("txtS3Bucket", "S3 bucket");
  QLineEdit* txtS3AccessKey = textBox("txtS3AccessKey", "S3 access key");
  QLineEdit* txtS3SecretKey = passwordBox("txtS3SecretKey", "S3 secret key");
  QLineEdit* txtS3LatestKey = textBox("txtS3LatestKey", "S3 latest key");
  txtS3LatestKey->setPlaceholderText(QStringLiteral("STATION/latest.jpg"));
  QLineEdit* txtS3ArchiveKey = textBox("txtS3ArchiveKey", "S3 archive key");
  txtS3ArchiveKey->setPlaceholderText(QStringLiteral("STATION/%Y-%m-%d/%H%M%S.jpg"));
  auto* chkS3PublicRead = named(new QCheckBox(QStringLiteral("Objects readable by anyone")),
                                QStringLiteral("chkS3PublicRead"));
  txtS3CAFile_ = textBox("txtS3CAFile", "S3 CA file");
  auto* btnBrowseS3CAFile =
      named(new QPushButton(QStringLiteral("Browse...")), QStringLiteral("btnBrowseS3CAFile"));
  btnBrowseS3CAFile->setAutoDefault(false);
  btnBrowseS3CAFile->setAccessibleName(QStringLiteral("Browse S3 CA file"));
  auto* caFileRow = new QHBoxLayout;
  caFileRow->addWidget(txtS3CAFile_, 1);
  caFileRow->addWidget(btnBrowseS3CAFile);
  QLineEdit* txtS3StationName = textBox("txtS3StationName", "S3 station name");

  auto* form = new QFormLayout(tab);
  form->addRow(chkS3Enabled);
  form->addRow(label("lblS3Endpoint", "Endpoint:", txtS3Endpoint), txtS3Endpoint);
  form->addRow(chkS3AllowPlainHttp);
  form->addRow(label("lblS3Region", "Region:", txtS3Region), txtS3Region);
  form->addRow(label("lblS3Bucket", "Bucket:", txtS3Bucket), txtS3Bucket);
  form->addRow(label("lblS3AccessKey", "Access key:", txtS3AccessKey), txtS3AccessKey);
  form->addRow(label("lblS3SecretKey", "Secret key:", txtS3SecretKey), txtS3SecretKey);
  form->addRow(label("lblS3LatestKey", "Latest key:", txtS3LatestKey), txtS3LatestKey);
  form->addRow(label("lblS3ArchiveKey", "Archive key (empty: none):", txtS3ArchiveKey),
               txtS3ArchiveKey);
  form->addRow(chkS3PublicRead);
  form->addRow(label("lblS3CAFile", "CA file (empty: the system's):", txtS3CAFile_), caFileRow);
  form->addRow(label("lblS3StationName", "Station name (STATION):", txtS3StationName),
               txtS3StationName);

  connectCheckBoxes({
      {chkS3Enabled, &OptionsForm::chkS3Enabled},
      {chkS3AllowPlainHttp, &OptionsForm::chkS3AllowPlainHttp},
      {chkS3PublicRead, &OptionsForm::chkS3PublicRead},
  });
  connectTextBoxes({
      {txtS3Endpoint, &OptionsForm::txtS3Endpoint},
      {txtS3Region, &OptionsForm::txtS3Region},
      {txtS3Bucket, &OptionsForm::txtS3Bucket},
      {txtS3AccessKey, &OptionsForm::txtS3AccessKey},
      {txtS3SecretKey, &OptionsForm::txtS3SecretKey},
      {txtS3LatestKey, &OptionsForm::txtS3LatestKey},
      {txtS3ArchiveKey, &OptionsForm::txtS3ArchiveKey},
      {txtS3CAFile_, &OptionsForm::txtS3CAFile},
      {txtS3StationName, &OptionsForm::txtS3StationName},
  });
  connect(btnBrowseS3CAFile, &QPushButton::clicked, this, [this] {
    // A cancelled dialog changes nothing. The steps inside are those of changeField, written out:
    // store the path, then mark the form as changed.
    if (const auto file = choosers_.caFile(*this, txtS3CAFile_->text())) {
      react([this, &file] {
        form_.txtS3CAFile = *file;
        EnableSave(form_);
      });
    }
  });
  return tab;
}

// Copies the whole form into the widgets and reads nothing back, so it can be called at any time
// once all tabs are built. It runs after every reaction, keystrokes included, so work done here
// must stay cheap and must not disturb the box in use.
void frmOpts::showForm() {
  // Sliders, spin boxes and the scroll bar emit valueChanged when code sets them, too. Unblocked,
  // each would call its handler as if the user had moved it, changing the form in the middle of
  // being shown and entering this function again. The blockers last until the function returns, so
  // a new widget connected through valueChanged has to be added here or to shownNumbers_.
  const QSignalBlocker blockers[] = {
      QSignalBlocker(sldCapRate_),      QSignalBlocker(sldCapQuality_),
      QSignalBlocker(sldCycle_),        QSignalBlocker(VScrollCommPort_),
      QSignalBlocker(cboVideoDevice_),  QSignalBlocker(cboDialUpDevice_),
      QSignalBlocker(spnCaptionSize_),  QSignalBlocker(spnArchiveKeepDays_),
      QSignalBlocker(spnArchiveMaxMB_), QSignalBlocker(spnMotionThreshold_)};
  const OptionsForm& f = form_;
  // These three loops serve whatever the connect functions registered while the tabs were built.
  // Text is set only where it differs, which spares the cursor in the box being edited.
  for (const auto& [box, member] : shownTexts_) {
    showText(box, f.*member);
  }
  for (const auto& [box, member] : shownSwitches_) {
    box->setChecked(f.*member);
  }
  for (const auto& [box, member] : shownNumbers_) {
    // Blocked one at a time because the boxes are known only from the list; the blocker ends with
    // each turn of the loop.
    const QSignalBlocker quiet(box);
    showNumber(box, f.*member);
  }
  sldCapRate_->setValue(f.sldCapRate);
  showValue(pnlCapRate_, f.pnlCapRate);
  // The pair is passed in reverse, since the flag is true for Minutes, which is button 1. With
  // optScaleMinutes true, optScale_[1] gets checked and Seconds is cleared.
  showPair({optScale_[1], optScale_[0]}, f.optScaleMinutes);
  sldCapQuality_->setValue(f.sldCapQuality);
  showValue(pnlCapQuality_, f.pnlCapQuality);
  showPair(optSound_, f.optSoundOn);
  showPair(optLoadmode_, f.optLoadInTray);
  showPair(optAutoStart_, f.optAutoStart);

  chkFTPStatus_->setChecked(f.chkFTPStatus);
  // Disabling the group disables every field inside it, while chkFTPStatus_ stands outside and
  // remains usable to turn them on again.
  pnlFTP_->setEnabled(f.ftpBoxesEnabled);
  // The stored text is read as a protocol and turned back into its standard name before the
  // lookup, so any spelling that FtpProtocolFromSetting accepts finds its item. A text that it
  // does not accept shows an empty selection instead of a wrong protocol.
  const std::optional<FtpProtocol> protocol = FtpProtocolFromSetting(f.cboFTPProtocol);
  cboFTPProtocol_->setCurrentIndex(
      protocol ? cboFTPProtocol_->findText(FtpProtocolSettingName(*protocol)) : -1);
  chkFTPAtomicUpload_->setChecked(f.chkFTPAtomicUpload);
  chkWebServer_->setChecked(f.chkWebServer);

  // Entries and selection both come from the form, so the list always matches what the index in
  // the handler refers to.
  showItems(cboVideoDevice_, f.cboVideoDevice, f.videoDeviceSelected);
  cmdSource_->setEnabled(f.cmdSourceEnabled);
  cmdFormat_->setEnabled(f.cmdFormatEnabled);
  cmdDisplay_->setEnabled(f.cmdDisplayEnabled);

  chkLANStatus_->setChecked(f.chkLANStatus);
  chkRASStatus_->setChecked(f.chkRASStatus);
  chkLANStatus_->setEnabled(f.networkBoxesEnabled);
  chkRASStatus_->setEnabled(f.networkBoxesEnabled);
  // The logon fields and the dial-up list are useful only together, so one flag governs both.
  pnlLogon_->setEnabled(f.logonEnabled);
  fraDialUp_->setEnabled(f.logonEnabled);
  showItems(cboDialUpDevice_, f.cboDialUpDevice, f.dialUpSelected);

  chkAVESWT_->setChecked(f.chkAVESWT);
  showText(txtDirectory_, f.txtDirectory);
  showText(txtCommPort_, f.txtCommPort);
  VScrollCommPort_->setValue(f.VScrollCommPort);
  // The form's array must have at least as many entries as there are check boxes, since the index
  // is shared.
  for (size_t i = 0; i < chkCamera_.size(); ++i) {
    chkCamera_[i]->setChecked(f.chkCamera[i]);
  }
  sldCycle_->setValue(f.sldCycle);
  showValue(pnlCycle_, f.pnlCycle);

  showText(txtCaption_, f.txtCaption);
  showPair(optCaptionPosition_, f.optCaptionTop);
  spnCaptionSize_->setValue(f.spnCaptionSize);
  showText(txtArchiveDirectory_, f.txtArchiveDirectory);
  spnArchiveKeepDays_->setValue(f.spnArchiveKeepDays);
  spnArchiveMaxMB_->setValue(f.spnArchiveMaxMB);
  chkAlignToClock_->setChecked(f.chkAlignToClock);
  showNumber(spnMotionThreshold_, f.spnMotionThreshold);
  showWord(cboMotionPictures_, f.cboMotionPictures);
  showWord(cboMotionPublish_, f.cboMotionPublish);

  // OK and Apply follow the form as well. This is what makes an EnableSave in a handler visible,
  // and what can disable Apply under the focus, which its click handler deals with.
  cmdOK_->setEnabled(f.cmdOKEnabled);
  cmdApply_->setEnabled(f.cmdApplyEnabled);
}

// Qt keeps override cursors on a stack, so every call with true needs one with false, or the wait
// cursor stays for the whole program. Disabling the dialog keeps clicks and keys from changing the
// form during the work.
void frmOpts::setBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  setEnabled(!busy);
}

// accept, reject, Escape and the window's close button all arrive here, so this is the one place
// for clean-up. The flag is set before the calls, so a second or nested done does not cancel or
// close the form twice, yet it still reaches QDialog::done.
void frmOpts::done(int result) {
  if (!closed_) {
    closed_ = true;
    if (result != QDialog::Accepted) {
      // Anything but OK counts as a cancel and is handled first, while the form is still open.
      // CloseOptionsForm then runs in both cases.
      CancelOptions(ctx_, form_);
    }
    CloseOptionsForm(ctx_, form_);
  }
  QDialog::done(result);
}

// Blocks until the dialog is closed; the dialog lives on the stack, so context, store and owner
// need only outlast this call. The size is settled before centring, because a dialog that grew
// afterwards would no longer sit in the middle.
void RunOptionsDialog(QWidget& owner, StationContext& ctx, SettingsStore& store) {
  frmOpts dialog(ctx, store, FileChoosers::fileDialogs(), &owner);
  dialog.adjustSize();
  CenterForm(dialog);
  dialog.exec();
}

} // namespace vantelo
