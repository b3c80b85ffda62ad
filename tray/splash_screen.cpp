#include "tray/splash_screen.h"

#include "tray/tray_icons.h"
#include "tray/version_texts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace vantelo {
namespace {

QPixmap splashPicture() {
  QPixmap picture(360, 200);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 0, picture.height());
  sky.setColorAt(0, QColor(0x10, 0x30, 0x60));
  sky.setColorAt(1, QColor(0x40, 0x80, 0xc0));
  painter.fillRect(picture.rect(), sky);
  painter.drawPixmap(QRect(24, 24, 64, 64), StationIcon().pixmap(32, 32));
  painter.setPen(Qt::white);
  QFont title = painter.font();
  title.setPointSize(20);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(100, 30, 250, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Palomir/Vantelo"));
  QFont small = painter.font();
  small.setPointSize(10);
  small.setBold(false);
  painter.setFont(small);
  painter.drawText(QRect(100, 70, 250, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   VersionText(CurrentStationVersion()));
  painter.drawText(QRect(24, 150, 320, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   SplashScreen::tr("Unattended camera station"));
  return picture;
}

} // namespace

SplashScreen::SplashScreen(std::chrono::milliseconds duration, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), SplashTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("SplashScreen"));
  setModal(true);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgSplash"));
  picture->setPixmap(splashPicture());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(picture);
  SplashTimer_->setObjectName(QStringLiteral("SplashTimer"));
  SplashTimer_->setSingleShot(true);
  // A coarse timer may fire a few percent early; the splash promises its full time.
  SplashTimer_->setTimerType(Qt::PreciseTimer);
  SplashTimer_->setInterval(duration);
  connect(SplashTimer_, &QTimer::timeout, this, &QDialog::accept);
}

void SplashScreen::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  SplashTimer_->start();
}

void SplashScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

} // namespace vantelo
