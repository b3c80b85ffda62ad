#include "tray/about_box.h"

#include "tray/tray_icons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace vantelo {
namespace {

void emphasise(QLabel& label, AboutBoxTexts::Emphasis emphasis) {
  if (emphasis == AboutBoxTexts::Emphasis::None) {
    return;
  }
  QFont font = label.font();
  if (emphasis == AboutBoxTexts::Emphasis::Heading) {
    font.setPointSize(font.pointSize() + 4);
  }
  font.setBold(true);
  label.setFont(font);
}

} // namespace

void BuildAboutBox(QDialog& box, const AboutBoxTexts& texts) {
  box.setObjectName(QString::fromLatin1(texts.windowName));
  box.setAttribute(Qt::WA_DeleteOnClose);
  box.setWindowTitle(texts.windowTitle);

  auto* layout = new QGridLayout(&box);
  auto* picture = new QLabel(&box);
  picture->setObjectName(QString::fromLatin1(texts.iconName));
  picture->setPixmap(StationIcon().pixmap(32, 32));
  picture->setAccessibleName(QCoreApplication::translate("vantelo::AboutBox", "Vantelo icon"));
  const int lineCount = static_cast<int>(texts.lines.size());
  layout->addWidget(picture, 0, 0, lineCount, 1, Qt::AlignTop);
  for (int row = 0; row < lineCount; ++row) {
    const AboutBoxTexts::Line& line = texts.lines[static_cast<std::size_t>(row)];
    auto* label = new QLabel(line.text, &box);
    label->setObjectName(QString::fromLatin1(line.name));
    label->setWordWrap(texts.wrapLines);
    emphasise(*label, line.emphasis);
    layout->addWidget(label, row, 1);
  }

  auto* okButton = new QPushButton(QCoreApplication::translate("vantelo::AboutBox", "OK"), &box);
  okButton->setObjectName(QString::fromLatin1(texts.okName));
  if (!texts.okToolTip.isEmpty()) {
    okButton->setToolTip(texts.okToolTip);
  }
  okButton->setDefault(true);
  QObject::connect(okButton, &QPushButton::clicked, &box, &QDialog::close);
  layout->addWidget(okButton, lineCount, 1, Qt::AlignRight);
  if (texts.minimumWidth > 0) {
    box.setMinimumWidth(texts.minimumWidth);
  }
  // Its texts are set once, so the box keeps the size they need: not resizable, it gets no
  // resize handle from the window manager.
  box.adjustSize();
  box.setFixedSize(box.size());
}

} // namespace vantelo
