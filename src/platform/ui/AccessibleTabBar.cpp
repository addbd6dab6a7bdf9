// A tab bar's accessible interface with one child per tab, each reporting its own name,
// place, selection and whether it is on.
#include "ui/AccessibleTabBar.h"
#include "ui/AccessibleFactory.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTabBar>

namespace ui {

namespace {

// Stands for one tab of a bar, known only by its bar and index. It has no QObject of its own and
// no children, and it offers the press action as its only extra interface.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The bar is held through a QPointer, so once the bar is deleted m_bar reads null and isValid
    // turns false.
    AccessibleTab(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // The index must still be within the bar's tab count, since tabs can be removed after this
    // interface was made.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    // Tab names come from the bar and cannot be set here.
    void setText(QAccessible::Text, const QString&) override {}

    // The caption as read aloud.
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return QString();
        switch (kind) {
        // The mnemonic mark is dropped: "&File" is read as "File", and "A&&B" as "A&B".
        case QAccessible::Name: return AccessibleCaption(m_bar->tabText(m_index));
        case QAccessible::Description: return m_bar->tabToolTip(m_index);
        default: return QString();
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect tab = m_bar->tabRect(m_index);
        // tabRect is in the bar's coordinates, and tools expect screen ones.
        return QRect(m_bar->mapToGlobal(tab.topLeft()), tab.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.selected = m_index == m_bar->currentIndex();
        // Only the current tab can have focus, and only while the bar itself has it.
        s.focused = s.selected && m_bar->hasFocus();
        s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        // A tab is off when either the bar or the tab itself is disabled, and then it cannot take
        // focus either.
        s.disabled = !m_bar->isEnabled() || !m_bar->isTabEnabled(m_index);
        s.focusable = !s.disabled;
        return s;
    }

    QStringList actionNames() const override
    {
        // A disabled or vanished tab offers no action at all.
        return isValid() && !state().disabled ? QStringList{pressAction()} : QStringList();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override
    {
        // The check through actionNames means a press on a tab that has become disabled or has
        // gone does nothing.
        if (action == pressAction() && actionNames().contains(action))
            m_bar->setCurrentIndex(m_index);
    }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

// Makes each tab's interface on first request, registers it with QAccessible and keeps its id by
// index. Later requests for that index then return the same interface.
class AccessibleTabBar : public QAccessibleWidget
{
public:
    explicit AccessibleTabBar(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    // The registry owns every interface registered with it, so the tab interfaces made here are
    // deleted along with the bar's interface.
    ~AccessibleTabBar() override
    {
        for (const QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Bar()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= Bar()->count())
            return nullptr;
        // An index already asked for gives back the interface registered then.
        if (const auto known = m_tabs.constFind(index); known != m_tabs.cend())
            return QAccessible::accessibleInterface(*known);
        auto* tab = new AccessibleTab(Bar(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only tabs already handed out by child are known here, and any other interface gives -1.
        for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point is in screen coordinates. tabAt answers -1 when no tab lies under it.
        const int index = Bar()->tabAt(Bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

private:
    QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }

    // Mutable because child, a const method, fills it.
    mutable QHash<int, QAccessible::Id> m_tabs;
};

} // namespace

void UseAccessibleTabBars()
{
    InstallAccessibleInterface<QTabBar, AccessibleTabBar>();
}

} // namespace ui
