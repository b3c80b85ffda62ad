#pragma once

#include "interfaces/message_box.h"

#include <QList>
#include <QStringList>

namespace vantelo::test {

/// Records every message box, in the order shown, and answers it at once: as told, else with its
/// default button.
class RecordingMessageBox final : public MessageBox {
public:
  MessageAnswer show(const QString& text, MessageButtons offered, MessageIcon icon,
                     const QString& title) override {
    texts.append(text);
    titles.append(title);
    buttons.append(offered);
    icons.append(icon);
    return answers.isEmpty() ? DefaultAnswer(offered) : answers.takeFirst();
  }

  /// What the next boxes answer, in turn; once none is left, each answers its default.
  QList<MessageAnswer> answers;

  QStringList texts;
  QStringList titles;
  QList<MessageButtons> buttons;
  QList<MessageIcon> icons;
};

} // namespace vantelo::test
