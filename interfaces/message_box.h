#pragma once

#include <QString>

namespace vantelo {

/// The buttons a message box offers; the first of each set is the default answer.
enum class MessageButtons { Ok, OkCancel, YesNo };

enum class MessageAnswer { Ok, Cancel, Yes, No };

/// What a box is about, shown as its icon: a notice, a failure the user should act on, or a
/// question.
enum class MessageIcon { Information, Warning, Question };

/// The answer of a box nobody can click: the first button of its set.
constexpr MessageAnswer DefaultAnswer(MessageButtons buttons) {
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

/// Every message box of the program goes through this one interface, so tests record them and an
/// unattended station (no display) answers with the default button at once instead of waiting.
class MessageBox {
public:
  static constexpr const char* kDefaultTitle = "Palomir/Vantelo";

  virtual ~MessageBox() = default;
  virtual MessageAnswer show(const QString& text, MessageButtons buttons = MessageButtons::Ok,
                             MessageIcon icon = MessageIcon::Information,
                             const QString& title = QString::fromLatin1(kDefaultTitle)) = 0;
};

} // namespace vantelo
