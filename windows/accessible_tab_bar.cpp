/*
 * Gives Qt's accessibility layer its own description of tab bars. The factory answers for QTabBar
 * with an AccessibleTabBar, which makes one AccessibleTab per index when it is first asked for and
 * keeps its id. Tabs hold no copy of names, places or states but read them from the bar at each
 * call. The bar's interface deletes the tab interfaces it registered when it goes.
 */
#include "windows/accessible_tab_bar.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTabBar>

namespace vantelo {

namespace {

/// One tab of a bar; it has no object of its own.
class AccessibleTab final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  AccessibleTab(QTabBar* bar, int index) : bar_(bar), index_(index) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // With two base classes the action part lies at another address than the object, and a void
    // pointer carries no type to correct that, so the cast must come first.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  // A reader may hold a tab after the bar is destroyed, which nulls the QPointer, or after tabs
  // were removed: index 3 is invalid once the bar has three tabs. The index names a position, so
  // after a removal it describes whichever tab stands there now.
  bool isValid() const override { return bar_ != nullptr && index_ < bar_->count(); }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(bar_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text kind) const override {
    if (!isValid()) {
      return {};
    }
    if (kind == QAccessible::Name) {
      const QString name = bar_->accessibleTabName(index_);
      // The ampersand marks the shortcut letter and is not part of the name: "&Video" is read as
      // "Video".
      return name.isEmpty() ? QString(bar_->tabText(index_)).remove(QLatin1Char('&')) : name;
    }
    return kind == QAccessible::Description ? bar_->tabToolTip(index_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) {
      return {};
    }
    const QRect tab = bar_->tabRect(index_);
    // tabRect is relative to the bar, while accessibility rectangles are in screen coordinates.
    return {bar_->mapToGlobal(tab.topLeft()), tab.size()};
  }

  QAccessible::Role role() const override { return QAccessible::PageTab; }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = index_ == bar_->currentIndex();
    state.focused = state.selected && bar_->hasFocus();
    state.disabled = !bar_->isTabEnabled(index_);
    // A single tab can be hidden while its bar is shown, so both are asked.
    state.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
    return state;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (isValid() && name == pressAction()) {
      bar_->setCurrentIndex(index_);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<QTabBar> bar_;
  int index_;
};

/// The bar: its tabs are its children (a bar that scrolls its tabs is not used here, so the
/// scroll buttons are left out).
class AccessibleTabBar final : public QAccessibleWidget {
public:
  explicit AccessibleTabBar(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~AccessibleTabBar() override {
    // The tabs have no QObject whose end would take them out of Qt's cache, so they are deleted
    // here by id.
    for (const QAccessible::Id id : std::as_const(tabs_)) {
      QAccessible::deleteAccessibleInterface(id);
    }
  }
  // A copy would hold the same ids and delete the tabs a second time.
  AccessibleTabBar(const AccessibleTabBar&) = delete;
  AccessibleTabBar& operator=(const AccessibleTabBar&) = delete;

  int childCount() const override { return bar().count(); }

  // Gives the same interface for an index each time, which indexOfChild relies on to find it by
  // pointer. The range is checked against the bar's present count, so an entry kept for a removed
  // tab is not handed out until the bar has that many tabs again.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= bar().count()) {
      return nullptr;
    }
    if (const auto known = tabs_.constFind(index); known != tabs_.constEnd()) {
      return QAccessible::accessibleInterface(*known);
    }
    auto* tab = new AccessibleTab(&bar(), index);
    // Registering hands the interface to Qt's cache, which owns it from then on; only the id is
    // kept.
    tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = tabs_.cbegin(); it != tabs_.cend(); ++it) {
      if (QAccessible::accessibleInterface(it.value()) == child) {
        return it.key();
      }
    }
    return -1;
  }

  // The point is in screen coordinates, like the tabs' rect().
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < bar().count(); ++i) {
      QAccessibleInterface* tab = child(i);
      if (tab->rect().contains(x, y)) {
        return tab;
      }
    }
    return nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    // A bar without tabs has the current index -1, for which child() gives null.
    return bar().hasFocus() ? child(bar().currentIndex()) : nullptr;
  }

private:
  QTabBar& bar() const { return *static_cast<QTabBar*>(widget()); }

  // Mutable because child() is const in Qt's interface yet creates tabs on demand.
  mutable QHash<int, QAccessible::Id> tabs_;
};

// Qt asks with the object's class name and then with those of its base classes, so a class derived
// from QTabBar arrives here too. Null leaves the object to other factories.
QAccessibleInterface* accessibleTabBar(const QString& className, QObject* object) {
  if (className == QLatin1String("QTabBar")) {
    return new AccessibleTabBar(static_cast<QTabBar*>(object));
  }
  return nullptr;
}

} // namespace

void InstallAccessibleTabBars() {
  // The static's initializer runs once, so further calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(accessibleTabBar);
    return true;
  }();
  static_cast<void>(installed);
}

} // namespace vantelo
