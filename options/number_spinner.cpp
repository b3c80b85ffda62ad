/*
 * Shows a screen reader the spinner's number in place of the mirrored scroll position. The
 * constructor registers a factory with Qt, which calls it when an interface for a widget is
 * wanted. Reads and writes then go through the number, and sliderChange reports each new one.
 */
#include "options/number_spinner.h"

#include <QAccessibleWidget>

namespace vantelo {

namespace {

/// The spinner as a screen reader meets it: a spin box whose value is the number.
class AccessibleNumberSpinner final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit AccessibleNumberSpinner(NumberSpinner* spinner)
      : QAccessibleWidget(spinner, QAccessible::SpinBox) {}

  // Qt finds the value methods through this cast; without it the reader would see no adjustable
  // value.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) {
      return QString::number(spinner().number());
    }
    return QAccessibleWidget::text(kind);
  }

  QVariant currentValue() const override { return spinner().number(); }
  // In a range of 1 to 4, number 3 becomes position 2, and listeners of valueChanged react as to a
  // click.
  void setCurrentValue(const QVariant& value) override { spinner().setNumber(value.toInt()); }
  QVariant maximumValue() const override { return spinner().maximum(); }
  QVariant minimumValue() const override { return spinner().minimum(); }
  QVariant minimumStepSize() const override { return spinner().singleStep(); }

private:
  NumberSpinner& spinner() const { return *static_cast<NumberSpinner*>(widget()); }
};

QAccessibleInterface* accessibleNumberSpinner(const QString& className, QObject* object) {
  if (className == QLatin1String(NumberSpinner::staticMetaObject.className())) {
    return new AccessibleNumberSpinner(static_cast<NumberSpinner*>(object));
  }
  // Null lets Qt try its other factories.
  return nullptr;
}

} // namespace

NumberSpinner::NumberSpinner(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  // The static initialiser runs once, however many spinners are made.
  static const bool installed = [] {
    QAccessible::installFactory(accessibleNumberSpinner);
    return true;
  }();
  static_cast<void>(installed);
}

void NumberSpinner::sliderChange(SliderChange change) {
  if (change != SliderValueChange) {
    QScrollBar::sliderChange(change);
    return;
  }
  // The scroll bar would announce its position.
  QAccessibleValueChangeEvent event(this, number());
  QAccessible::updateAccessibility(&event);
  // The base class is bypassed for value changes, so the repaint is asked for here.
  update();
}

} // namespace vantelo
