/*
 * Draws the capture drivers' format, source and display dialogs for the library. The provider
 * registers ShowDriverDialog, which turns a requested dialog number into a set of parts and runs a
 * DriverDialogWindow modally. Building the window reads formats, modes and controls from the
 * driver and notes in formatShown_ and found_ what was set. Picture controls write to the driver
 * at once, a format waits for OK, and a camera mode goes into the shared TheFormatDialogExchange
 * instead of to the driver. Pointers left null tell accept which parts were built.
 */
#include "options/driver_dialogs.h"

#include "options/accessible_combo_box.h"
#include "options/value_panel.h"

#include "korrin32.h"
#include "station/camera_mode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace vantelo {

namespace {

constexpr int32_t kMaxFormats = 64;
constexpr int32_t kMaxControls = 64;
constexpr int32_t kItemBytes = 32;
constexpr int32_t kMaxModes = 512;

// Reads the lowest byte first: 0x32595559 yields 0x59, 0x55, 0x59, 0x32 and so "YUY2". The
// unsigned cast keeps a code with its top bit set from being shifted as a negative number.
QString FourCc(int32_t code) {
  QString text;
  for (int shift = 0; shift < 32; shift += 8) {
    text += QLatin1Char(static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF));
  }
  return text;
}

// Compression 0 is named by depth alone, as in "640 x 480, 24-bit RGB"; anything else shows its
// code first, as in "640 x 480, YUY2 (16-bit)".
QString FormatText(const KORRIN32_FORMAT& format) {
  const QString kind = format.compression == 0
                           ? DriverDialogWindow::tr("%1-bit RGB").arg(format.bitCount)
                           : DriverDialogWindow::tr("%1 (%2-bit)")
                                 .arg(FourCc(format.compression))
                                 .arg(format.bitCount);
  return QStringLiteral("%1 x %2, %3").arg(format.width).arg(format.height).arg(kind);
}

/// A name fit for an object name: the control's name without blanks and punctuation.
QString ObjectNameOf(const char* prefix, const QString& name) {
  // With the prefix "chk", "White Balance, Auto" becomes "chkWhiteBalanceAuto".
  QString bare;
  for (const QChar c : name) {
    if (c.isLetterOrNumber()) {
      bare += c;
    }
  }
  return QLatin1String(prefix) + bare;
}

std::vector<KORRIN32_MODE> ModesOf(int32_t window) {
  std::vector<KORRIN32_MODE> modes(kMaxModes);
  const int32_t count = MIPTVDriverModes(window, modes.data(), kMaxModes);
  // The reported count may not match what was written: a negative one yields an empty list, and
  // one above the buffer's size is cut to kMaxModes.
  modes.resize(static_cast<size_t>(std::clamp(count, 0, kMaxModes)));
  return modes;
}

// This blank-free form, such as "1280x720", is the item data that selectValue looks up and accept
// hands on, so it must be built the same way everywhere. The caption with blanks is only for show.
QString SizeWord(int32_t width, int32_t height) {
  return QStringLiteral("%1x%2").arg(width).arg(height);
}

std::vector<KORRIN32_CONTROL> ControlsOf(int32_t window) {
  std::vector<KORRIN32_CONTROL> controls(kMaxControls);
  const int32_t count = MIPTVDriverControls(window, controls.data(), kMaxControls);
  controls.resize(static_cast<size_t>(std::min(count, kMaxControls)));
  return controls;
}

// Blocks until the user closes the dialog and then returns 1 for OK and Cancel alike; 0 only says
// that there is no such dialog.
int32_t ShowDriverDialog(int32_t window, int32_t dialog, const char*, void*) {
  DriverDialogWindow::Parts parts = DriverDialogWindow::Parts::Both;
  switch (dialog) {
  case KORRIN32_DLG_VIDEOFORMAT:
    parts = DriverDialogWindow::Parts::Format;
    break;
  case KORRIN32_DLG_VIDEOSOURCE:
    parts = DriverDialogWindow::Parts::Source;
    break;
  case KORRIN32_DLG_VIDEODISPLAY:
    break;
  default:
    // No driver here compresses: there is no compression dialog.
    return 0;
  }
  DriverDialogWindow shown(window, parts, QApplication::activeWindow());
  shown.exec();
  return 1;
}

} // namespace

DriverDialogProvider::DriverDialogProvider() {
  // The flags announce the same three dialogs that ShowDriverDialog has cases for; a new kind
  // needs both.
  MIPTVSetDialogProvider(ShowDriverDialog,
                         KORRIN32_CAPS_DLG_VIDEOFORMAT | KORRIN32_CAPS_DLG_VIDEOSOURCE |
                             KORRIN32_CAPS_DLG_VIDEODISPLAY,
                         nullptr);
}

DriverDialogProvider::~DriverDialogProvider() {
  MIPTVSetDialogProvider(nullptr, 0, nullptr);
}

DriverDialogWindow::DriverDialogWindow(int32_t captureWindow, Parts parts, QWidget* parent)
    : QDialog(parent), window_(captureWindow) {
  // Both arrays are indexed by the value of Parts, so their order must follow the enumerators:
  // Format 0, Source 1, Both 2.
  static constexpr std::array<const char*, 3> titles = {
      QT_TR_NOOP("Video Format"), QT_TR_NOOP("Video Source"), QT_TR_NOOP("Video Display")};
  static constexpr std::array<const char*, 3> names = {"dlgVideoFormat", "dlgVideoSource",
                                                       "dlgVideoDisplay"};
  const auto part = static_cast<size_t>(parts);
  setObjectName(QLatin1String(names[part]));
  setWindowTitle(tr(titles[part]));
  setModal(true);
  InstallAccessibleComboBoxes();

  auto* layout = new QVBoxLayout(this);
  // A part that is not wanted is not built, and its combo box pointers stay null, which accept
  // relies on.
  if (parts != Parts::Source) {
    layout->addWidget(buildFormats());
    layout->addWidget(buildModes());
  }
  if (parts != Parts::Format) {
    layout->addWidget(buildControls());
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));
  buttons->setAccessibleName(tr("Dialog buttons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* DriverDialogWindow::buildFormats() {
  auto* frame = new QGroupBox(tr("Format and size"));
  frame->setObjectName(QStringLiteral("fraFormat"));
  cboFormat_ = new QComboBox(frame);
  cboFormat_->setObjectName(QStringLiteral("cboFormat"));
  cboFormat_->setAccessibleName(frame->title());
  std::array<KORRIN32_FORMAT, kMaxFormats> formats{};
  const int32_t count =
      std::min(MIPTVDriverFormats(window_, formats.data(), kMaxFormats), kMaxFormats);
  int32_t width = 0, height = 0, bits = 0, compression = 0;
  GetVidDevHW(window_, &width, &height, &bits, &compression);
  for (int32_t i = 0; i < count; ++i) {
    const KORRIN32_FORMAT& f = formats[static_cast<size_t>(i)];
    cboFormat_->addItem(FormatText(f));
    // With no matching format formatShown_ stays -1 and the list shows no selection; with several
    // equal ones the last wins. The items keep the driver's order, because accept passes the
    // item's index back as the format's number.
    if (f.width == width && f.height == height && f.bitCount == bits &&
        f.compression == compression) {
      formatShown_ = i;
    }
  }
  cboFormat_->setCurrentIndex(formatShown_);
  (new QVBoxLayout(frame))->addWidget(cboFormat_);
  return frame;
}

QWidget* DriverDialogWindow::buildModes() {
  auto* frame = new QGroupBox(tr("Camera mode"));
  frame->setObjectName(QStringLiteral("fraMode"));
  auto* form = new QFormLayout(frame);
  const auto list = [frame, form](const char* name, const QString& caption) {
    auto* box = new QComboBox(frame);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(caption);
    form->addRow(caption + QLatin1Char(':'), box);
    return box;
  };
  cboSize_ = list("cboSize", tr("Size"));
  cboPixelFormat_ = list("cboPixelFormat", tr("Pixel format"));
  cboFrameRate_ = list("cboFrameRate", tr("Frame rate"));
  cboSize_->addItem(tr("Largest"), QStringLiteral("largest"));
  cboPixelFormat_->addItem(tr("Auto"), QStringLiteral("auto"));
  cboFrameRate_->addItem(tr("Highest"), 0);

  std::vector<KORRIN32_MODE> modes = ModesOf(window_);
  // Largest first, as the camera's own tools list them.
  std::sort(modes.begin(), modes.end(), [](const KORRIN32_MODE& a, const KORRIN32_MODE& b) {
    // The product is formed in 64 bits so that large dimensions cannot overflow; equal areas fall
    // back to the higher frame rate.
    const int64_t pixelsA = int64_t{a.format.width} * a.format.height;
    const int64_t pixelsB = int64_t{b.format.width} * b.format.height;
    return pixelsA != pixelsB ? pixelsA > pixelsB : a.frameRate > b.frameRate;
  });
  // Each list collects distinct values on its own. Modes of 1280x720 at 30, 1280x720 at 15 and
  // 640x480 at 30 give two sizes and two rates, so a user can also pick a combination that no
  // single mode has.
  for (const KORRIN32_MODE& mode : modes) {
    const QString size = SizeWord(mode.format.width, mode.format.height);
    if (cboSize_->findData(size) < 0) {
      cboSize_->addItem(QStringLiteral("%1 x %2").arg(mode.format.width).arg(mode.format.height),
                        size);
    }
    const QString format = CameraFormatWord(mode.pixels);
    if (!format.isEmpty() && cboPixelFormat_->findData(format) < 0) {
      cboPixelFormat_->addItem(format, format);
    }
    if (mode.frameRate > 0 && cboFrameRate_->findData(mode.frameRate) < 0) {
      cboFrameRate_->addItem(tr("%1 fps").arg(mode.frameRate), mode.frameRate);
    }
  }

  const CameraChoice& shown = TheFormatDialogExchange().values;
  const QString size = shown.size.trimmed();
  const QString format = shown.format.trimmed();
  // The stored words may carry blanks or another case, while findData needs the exact item data,
  // so they are normalised first: " nv12 " is looked up as "NV12".
  selectValue(cboSize_,
              size.toLower() == QLatin1String("largest") ? QStringLiteral("largest") : size, size);
  selectValue(cboPixelFormat_,
              format.toLower() == QLatin1String("auto") ? QStringLiteral("auto") : format.toUpper(),
              format);
  // A negative rate counts as 0, which is the data of "Highest". That item is present from the
  // start, so the text made from the raw rate is not used then.
  selectValue(cboFrameRate_, std::max(shown.frameRate, 0), tr("%1 fps").arg(shown.frameRate));
  return frame;
}

void DriverDialogWindow::selectValue(QComboBox* list, const QVariant& value, const QString& text) {
  int index = list->findData(value);
  if (index < 0) {
    list->addItem(text, value);
    index = list->count() - 1;
  }
  list->setCurrentIndex(index);
}

QWidget* DriverDialogWindow::buildControls() {
  auto* frame = new QGroupBox(tr("Picture"));
  frame->setObjectName(QStringLiteral("fraControls"));
  auto* form = new QFormLayout(frame);
  const std::vector<KORRIN32_CONTROL> controls = ControlsOf(window_);
  if (controls.empty()) {
    form->addRow(new QLabel(tr("This device has no picture settings."), frame));
  }
  for (const KORRIN32_CONTROL& c : controls) {
    // Noted before the user can touch anything, because changes go to the driver at once and
    // reject needs the earlier values.
    found_.emplace_back(c.id, c.value);
    const QString name = QString::fromUtf8(c.name);
    const int32_t id = c.id;
    // The id is copied since the handlers outlive the local list of controls.
    const auto set = [this, id](int value) { MIPTVDriverSetControl(window_, id, value); };
    switch (c.kind) {
    case KORRIN32_CONTROL_BOOLEAN: {
      auto* box = new QCheckBox(name, frame);
      box->setObjectName(ObjectNameOf("chk", name));
      box->setChecked(c.value != 0);
      connect(box, &QCheckBox::toggled, this, [set](bool on) { set(on ? 1 : 0); });
      form->addRow(box);
      break;
    }
    case KORRIN32_CONTROL_MENU: {
      auto* list = new QComboBox(frame);
      list->setObjectName(ObjectNameOf("cbo", name));
      list->setAccessibleName(name);
      for (int32_t value = c.minimum; value <= c.maximum; ++value) {
        char item[kItemBytes] = {};
        // Values for which the driver has no text are left out, so index and value can differ:
        // with 0 to 3 and no text for 2, the item at index 2 stands for 3. Hence the value is kept
        // as item data.
        if (MIPTVDriverControlItem(window_, id, value, item, kItemBytes) != 0) {
          list->addItem(QString::fromUtf8(item), value);
        }
      }
      list->setCurrentIndex(list->findData(c.value));
      connect(list, &QComboBox::activated, this,
              [list, set](int index) { set(list->itemData(index).toInt()); });
      form->addRow(name + QLatin1Char(':'), list);
      break;
    }
    default: {
      auto* slider = new QSlider(Qt::Horizontal, frame);
      slider->setObjectName(ObjectNameOf("sld", name));
      slider->setAccessibleName(name);
      slider->setRange(c.minimum, c.maximum);
      slider->setSingleStep(c.step);
      // Set before valueChanged is connected, so that opening the dialog writes nothing back to
      // the driver.
      slider->setValue(c.value);
      slider->setMinimumWidth(200);
      auto* value = new QLabel(frame);
      value->setObjectName(ObjectNameOf("pnl", name));
      value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
      NameValuePanel(*value, name);
      ShowPanelValue(*value, QString::number(c.value));
      connect(slider, &QSlider::valueChanged, this, [set, value](int v) {
        ShowPanelValue(*value, QString::number(v));
        set(v);
      });
      auto* row = new QHBoxLayout;
      row->addWidget(slider);
      row->addWidget(value);
      auto* caption = new QLabel(name + QLatin1Char(':'), frame);
      caption->setBuddy(slider);
      form->addRow(caption, row);
      break;
    }
    }
  }
  return frame;
}

void DriverDialogWindow::accept() {
  // The driver is asked to switch only for a real selection that differs from the one shown at
  // opening.
  if (cboFormat_ != nullptr && cboFormat_->currentIndex() >= 0 &&
      cboFormat_->currentIndex() != formatShown_) {
    MIPTVDriverSetFormat(window_, cboFormat_->currentIndex());
  }
  if (cboSize_ != nullptr) {
    FormatDialogExchange& exchange = TheFormatDialogExchange();
    const CameraChoice chosen{cboSize_->currentData().toString(),
                              cboPixelFormat_->currentData().toString(),
                              cboFrameRate_->currentData().toInt()};
    // The flag is written on every OK, so a result left from an earlier dialog does not linger.
    // The comparison uses the trimmed words, as buildModes did.
    exchange.chosen = chosen.size != exchange.values.size.trimmed() ||
                      chosen.format != exchange.values.format.trimmed() ||
                      chosen.frameRate != std::max(exchange.values.frameRate, 0);
    if (exchange.chosen) {
      exchange.values = chosen;
    }
  }
  QDialog::accept();
}

void DriverDialogWindow::reject() {
  // Every control is written back, changed or not. For a format dialog found_ is empty and nothing
  // is sent.
  for (const auto& [id, value] : found_) {
    MIPTVDriverSetControl(window_, id, value);
  }
  QDialog::reject();
}

} // namespace vantelo
