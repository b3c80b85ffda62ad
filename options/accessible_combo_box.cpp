/*
 * Gives Qt's accessibility layer an interface for combo boxes that reports the chosen text as the
 * value and leaves the name to the widget or its label. Qt calls the installed factory with a
 * class name, and the interface it gets back reads everything live from the box, keeping no state
 * of its own. The popup view and an editable box's line edit are children found by index, so
 * childCount, child and indexOfChild must agree on the numbering.
 */
#include "options/accessible_combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace vantelo {

namespace {

/// A combo box: its popup list is its first child, an editable box's line edit its second.
class AccessibleComboBox final : public QAccessibleWidget {
public:
  explicit AccessibleComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
    addControllingSignal(QStringLiteral("activated(int)"));
  }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Value) {
      // The widget's accessible name, else its label's text without the mnemonic.
      return QAccessibleWidget::text(kind);
    }
    return box().isEditable() ? box().lineEdit()->text() : box().currentText();
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = box().view()->isVisible();
    state.editable = box().isEditable();
    return state;
  }

  int childCount() const override { return box().isEditable() ? 2 : 1; }

  QAccessibleInterface* child(int index) const override {
    if (index == 0) {
      return QAccessible::queryAccessibleInterface(box().view());
    }
    if (index == 1 && box().isEditable()) {
      return QAccessible::queryAccessibleInterface(box().lineEdit());
    }
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) {
      return -1;
    }
    if (child->object() == box().view()) {
      return 0;
    }
    return box().isEditable() && child->object() == box().lineEdit() ? 1 : -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    // Null means that no child lies at the point. The popup view is left out here, so a box
    // without a line edit has nothing to offer.
    if (!box().isEditable()) {
      return nullptr;
    }
    const QRect edit(box().lineEdit()->mapToGlobal(QPoint(0, 0)), box().lineEdit()->size());
    return edit.contains(x, y) ? child(1) : nullptr;
  }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

  void doAction(const QString& name) override {
    if (name != showMenuAction() && name != pressAction()) {
      return;
    }
    if (box().view()->isVisible()) {
      box().hidePopup();
    } else {
      box().showPopup();
    }
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QComboBox& box() const { return *static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* accessibleComboBox(const QString& className, QObject* object) {
  // Null for other classes leaves them to the remaining factories and to Qt's own interfaces.
  if (className == QLatin1String("QComboBox")) {
    return new AccessibleComboBox(static_cast<QComboBox*>(object));
  }
  return nullptr;
}

} // namespace

void InstallAccessibleComboBoxes() {
  // The initialiser of a function's static runs only on the first call, so later dialogs can call
  // this again without installing anything twice.
  static const bool installed = [] {
    QAccessible::installFactory(accessibleComboBox);
    return true;
  }();
  static_cast<void>(installed);
}

} // namespace vantelo
