#include "tray/frm_debug.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace vantelo {

frmDebug::frmDebug(bool& debugMode, QWidget* parent)
    : QWidget(parent, Qt::Window), debugMode_(debugMode), lstDebug_(new QListWidget(this)) {
  setObjectName(QStringLiteral("frmDebug"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral(" Debug Window"));
  lstDebug_->setObjectName(QStringLiteral("lstDebug"));
  lstDebug_->setAccessibleName(QStringLiteral("Debug lines"));
  lstDebug_->setUniformItemSizes(true); // hundreds of lines a minute stay cheap to lay out
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lstDebug_);
  resize(480, 320);
}

void frmDebug::addLine(const QString& line) {
  lstDebug_->addItem(line);
  lstDebug_->scrollToBottom();
}

int frmDebug::lineCount() const {
  return lstDebug_->count();
}

void frmDebug::clearLines() {
  lstDebug_->clear();
}

void frmDebug::closeEvent(QCloseEvent* event) {
  debugMode_ = false;
  QWidget::closeEvent(event);
}

} // namespace vantelo
