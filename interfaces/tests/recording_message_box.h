#pragma once

#include "interfaces/message_box.h"

#include <QList>
#include <QStringList>

namespace vantelo::test {

/// Records every message box, in the order shown, and answers it with its default button at once.
class RecordingMessageBox final : public MessageBox {
public:
  MessageAnswer show(const QString& text, MessageButtons offered, const QString& title) override {
    texts.append(text);
    titles.append(title);
    buttons.append(offered);
    return MessageAnswer::Ok;
  }

  QStringList texts;
  QStringList titles;
  QList<MessageButtons> buttons;
};

} // namespace vantelo::test
