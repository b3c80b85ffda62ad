#include "tray/debug_window.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace vantelo {

DebugWindow::DebugWindow(bool& debugMode, QWidget* parent)
    : QWidget(parent, Qt::Window), debugMode_(debugMode), lines_(new QListWidget(this)) {
  setObjectName(QStringLiteral("frmDebug"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr(" Debug Window"));
  lines_->setObjectName(QStringLiteral("lstDebug"));
  lines_->setAccessibleName(tr("Debug lines"));
  lines_->setUniformItemSizes(true); // hundreds of lines a minute stay cheap to lay out
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lines_);
  resize(480, 320);
}

void DebugWindow::addLine(const QString& line) {
  lines_->addItem(line);
  lines_->scrollToBottom();
}

int DebugWindow::lineCount() const {
  return lines_->count();
}

void DebugWindow::clearLines() {
  lines_->clear();
}

void DebugWindow::closeEvent(QCloseEvent* event) {
  debugMode_ = false;
  QWidget::closeEvent(event);
}

} // namespace vantelo
