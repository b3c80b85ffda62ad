#pragma once

#include <QScrollBar>

namespace vantelo {

/// A vertical spinner over a scroll bar, whose top arrow raises the number: the number is
/// maximum + minimum - position, the scroll bar's own position running the other way. A screen
/// reader is told the number (and may set it), never the position.
class NumberSpinner final : public QScrollBar {
  Q_OBJECT

public:
  explicit NumberSpinner(QWidget* parent = nullptr);

  [[nodiscard]] int number() const { return numberAt(value()); }
  void setNumber(int number) { setValue(numberAt(number)); }

protected:
  void sliderChange(SliderChange change) override;

private:
  /// The mapping is its own inverse: a position gives its number, a number its position.
  [[nodiscard]] int numberAt(int position) const { return maximum() + minimum() - position; }
};

} // namespace vantelo
