#pragma once

#include <QCoreApplication>
#include <QString>

#include <concepts>
#include <vector>

namespace vantelo {

/// A text the station shows a person, kept as its English template and the arguments that fill
/// it, so that each reader gets it in its own language: the journal, the service's status and
/// the console the English of the source texts, the windows and the tray's tooltip the user's
/// language from the program's catalogue. Arguments are texts of the same kind; a path, a
/// number or a peer's reason is an argument given as it is.
class ShownText {
  Q_DECLARE_TR_FUNCTIONS(vantelo::ShownText)

public:
  ShownText() = default;

  /// One of the station's own texts: `source` is its English template, "%1" ... "%99" standing
  /// for the arguments in the order arg() adds them. The build has lupdate read `of` as a
  /// spelling of tr, so every template given here is in the catalogue.
  [[nodiscard]] static ShownText of(const char* source);
  /// A text in no language of the station's: a path, a host name, a peer's answer. Given
  /// arguments, it is a template too, one of punctuation alone ("%1: %2") that joins texts.
  [[nodiscard]] static ShownText verbatim(const QString& text);
  /// What the system says of an error number: the C library's English description for the
  /// journal, and for a person the description in the language of the process's locale.
  [[nodiscard]] static ShownText systemError(int errorNumber);
  /// The texts one after the other with `separator` between them.
  [[nodiscard]] static ShownText joined(const std::vector<ShownText>& parts,
                                        const QString& separator);

  /// This text with its next argument filled in.
  [[nodiscard]] ShownText arg(const ShownText& value) const;
  [[nodiscard]] ShownText arg(const QString& value) const { return arg(verbatim(value)); }
  [[nodiscard]] ShownText arg(std::integral auto value) const {
    return arg(verbatim(QString::number(value)));
  }
  template <typename First, typename... More>
  requires(sizeof...(More) > 0) [[nodiscard]] ShownText
      arg(const First& first, const More&... more) const {
    return arg(first).arg(more...);
  }

  /// The text in the source's English.
  [[nodiscard]] QString english() const { return render(Language::English); }
  /// The text in the language of the installed catalogue; English where it has none.
  [[nodiscard]] QString translated() const { return render(Language::Translated); }
  [[nodiscard]] bool isEmpty() const { return english().isEmpty(); }
  /// Texts are the same when they read the same in English.
  [[nodiscard]] bool operator==(const ShownText& other) const {
    return english() == other.english();
  }

private:
  enum class Language { English, Translated };
  [[nodiscard]] QString render(Language language) const;

  /// The catalogue's template; when null, englishText_ and shownText_ are the template.
  const char* source_ = nullptr;
  QString englishText_;
  QString shownText_;
  std::vector<ShownText> arguments_;
};

} // namespace vantelo
