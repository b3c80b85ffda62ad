#include "tray/about_form.h"

#include "tray/tray_icons.h"
#include "tray/version_texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace vantelo {
namespace {

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

} // namespace

AboutForm::AboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral(" About Vantelo"));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgIcon"));
  picture->setPixmap(StationIcon().pixmap(32, 32));
  auto* product = namedLabel(this, "lblProduct", QStringLiteral("Palomir/Vantelo \u2122"));
  QFont bold = product->font();
  bold.setBold(true);
  product->setFont(bold);
  auto* okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("OKButton"));
  okButton->setToolTip(QStringLiteral("About Close button"));
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QGridLayout(this);
  layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(product, 0, 1);
  layout->addWidget(namedLabel(this, "lblCompany", QStringLiteral("Halvern Corporation")), 1, 1);
  layout->addWidget(namedLabel(this, "lblVersion", AboutFormVersionText(CurrentStationVersion())),
                    2, 1);
  layout->addWidget(okButton, 3, 1, Qt::AlignRight);
}

} // namespace vantelo
