#pragma once

// A walk through a window's accessibility tree as a screen reader makes it.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QMetaEnum>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace vantelo::test {

/// What a screen reader finds wrong in a window's accessibility tree: a control without a name,
/// two controls of one name, a combo box named by the item it shows, a slider or spin box that
/// keeps its value to itself, a label whose name hides the text it shows, a control that reports
/// the keyboard focus while another one has it, and a control that takes the focus unseen.
inline QStringList AccessibilityFaults(QWidget& window) {
  const QList<QAccessible::Role> controls = {
      QAccessible::PushButton, QAccessible::CheckBox,     QAccessible::RadioButton,
      QAccessible::ComboBox,   QAccessible::EditableText, QAccessible::Slider,
      QAccessible::ScrollBar,  QAccessible::SpinBox,      QAccessible::PageTab,
      QAccessible::List,       QAccessible::Grouping,     QAccessible::Graphic,
      QAccessible::MenuItem};
  const QList<QAccessible::Role> valued = {QAccessible::Slider, QAccessible::ScrollBar,
                                           QAccessible::SpinBox};
  const auto roleName = [](QAccessible::Role role) {
    return QLatin1String(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
  };
  QStringList faults;
  QMap<QString, int> names;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    if (node == nullptr) {
      return;
    }
    const QString name = node->text(QAccessible::Name);
    const QString objectName = node->object() != nullptr ? node->object()->objectName() : QString();
    // A combo box's list is its own popup, announced through the combo box.
    const bool popupList = node->role() == QAccessible::List && node->parent() != nullptr &&
                           node->parent()->role() == QAccessible::ComboBox;
    if (controls.contains(node->role()) && !popupList) {
      if (name.trimmed().isEmpty()) {
        faults << QStringLiteral("nameless %1 '%2'").arg(roleName(node->role()), objectName);
      } else if (name != name.trimmed()) {
        faults << QStringLiteral("blanks around '%1'").arg(name);
      } else if (node->role() != QAccessible::Grouping && node->role() != QAccessible::Graphic) {
        names[name] += 1;
      }
      if (node->role() == QAccessible::ComboBox && !name.isEmpty() &&
          name == node->text(QAccessible::Value)) {
        faults << QStringLiteral("combo box '%1' named by its item").arg(objectName);
      }
      if (valued.contains(node->role()) && (node->valueInterface() == nullptr ||
                                            node->text(QAccessible::Value).isEmpty())) {
        faults << QStringLiteral("%1 '%2' hides its value").arg(roleName(node->role()), name);
      }
    }
    // Tabbing onto a control nobody sees leaves the user nowhere.
    if (const auto* widget = qobject_cast<const QWidget*>(node->object());
        widget != nullptr && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
        widget->size().isEmpty()) {
      faults << QStringLiteral("%1 '%2' takes the focus at size 0").arg(roleName(node->role()), name);
    }
    if (auto* label = qobject_cast<QLabel*>(node->object());
        label != nullptr && node->role() == QAccessible::StaticText && !label->text().isEmpty() &&
        !name.contains(label->text())) {
      faults << QStringLiteral("'%1' hides '%2'").arg(name, label->text());
    }
    // A part without an object of its own (a tab) has the focus of the control it is part of,
    // and a widget with a focus proxy (a tab widget's tab bar) the focus of its proxy.
    const QObject* focusOwner = node->object() != nullptr || node->parent() == nullptr
                                    ? node->object()
                                    : node->parent()->object();
    const auto* focusTaker = qobject_cast<const QWidget*>(focusOwner);
    while (focusTaker != nullptr && focusTaker->focusProxy() != nullptr) {
      focusTaker = focusTaker->focusProxy();
    }
    if (node->state().focused &&
        (focusTaker == nullptr || focusTaker != QApplication::focusWidget())) {
      faults << QStringLiteral("%1 '%2' reports the focus of '%3'")
                    .arg(roleName(node->role()), name,
                         QApplication::focusWidget() != nullptr
                             ? QApplication::focusWidget()->objectName()
                             : QStringLiteral("nothing"));
    }
    for (int i = 0; i < node->childCount(); ++i) {
      walk(node->child(i));
    }
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  for (auto it = names.cbegin(); it != names.cend(); ++it) {
    if (it.value() > 1) {
      faults << QStringLiteral("%1 controls named '%2'").arg(it.value()).arg(it.key());
    }
  }
  return faults;
}

} // namespace vantelo::test
