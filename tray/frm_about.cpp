#include "tray/frm_about.h"

#include "tray/tray_icons.h"
#include "tray/version_texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace vantelo {
namespace {

QLabel* wrappedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About Vantelo"));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("picIcon"));
  picture->setPixmap(StationIcon().pixmap(32, 32));
  auto* title = wrappedLabel(this, "lblTitle", QStringLiteral("Palomir/Vantelo"));
  QFont large = title->font();
  large.setPointSize(large.pointSize() + 4);
  large.setBold(true);
  title->setFont(large);
  auto* okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("cmdOK"));
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QGridLayout(this);
  layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(title, 0, 1);
  layout->addWidget(wrappedLabel(this, "lblVersion", frmAboutVersionText(CurrentStationVersion())),
                    1, 1);
  layout->addWidget(
      wrappedLabel(this, "lblDescription",
                   QStringLiteral("An unattended camera station: it takes a picture at a fixed "
                                  "interval, writes it as a JPEG file, uploads it by FTP and "
                                  "serves it over HTTP.")),
      2, 1);
  layout->addWidget(
      wrappedLabel(this, "lblDisclaimer",
                   QStringLiteral("This program is provided as is, without warranty of any "
                                  "kind. You use it at your own risk.")),
      3, 1);
  layout->addWidget(okButton, 4, 1, Qt::AlignRight);
  setMinimumWidth(360);
}

} // namespace vantelo
