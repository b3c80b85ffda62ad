#pragma once

#include "interfaces/message_box.h"

#include <QStringList>

namespace vantelo::test {

/// Records every message box and answers it with its default button at once.
class RecordingMessageBox : public MessageBox {
public:
  MessageAnswer show(const QString& text, MessageButtons buttons, const QString& title) override {
    texts.append(text);
    titles.append(title);
    allOk = allOk && buttons == MessageButtons::Ok;
    return MessageAnswer::Ok;
  }

  QStringList texts;
  QStringList titles;
  bool allOk = true;
};

} // namespace vantelo::test
