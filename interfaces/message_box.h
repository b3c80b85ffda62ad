#pragma once

#include <QString>

namespace vantelo {

/// The buttons a message box offers; the first of each set is the default answer.
enum class MessageButtons { Ok, OkCancel };

enum class MessageAnswer { Ok, Cancel };

/// Every message box of the program goes through this one interface, so tests record them and an
/// unattended station (no display) answers with the default button at once instead of waiting.
class MessageBox {
public:
  static constexpr const char* kDefaultTitle = "Palomir/Vantelo";

  virtual ~MessageBox() = default;
  virtual MessageAnswer show(const QString& text, MessageButtons buttons = MessageButtons::Ok,
                             const QString& title = QString::fromLatin1(kDefaultTitle)) = 0;
};

} // namespace vantelo
