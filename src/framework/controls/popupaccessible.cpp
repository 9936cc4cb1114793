/*
 * Extends the application's accessible children with the visible menus that name the application
 * as their parent. The base class's windows keep their indexes and the menus follow: with two
 * windows, the first menu is child 2. Each query gathers the menus afresh, so an index holds only
 * until a menu opens or closes.
 */
#include "framework/controls/popupaccessible.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace {

// The context menus showing now: popup menus whose own parent is the application.
QList<QAccessibleInterface*> OwnerlessPopups()
{
    QList<QAccessibleInterface*> popups;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<QMenu*>(window) == nullptr || !window->isVisible())
            continue;
        QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(window);
        if (popup == nullptr)
            continue;
        // A menu dropped from a menu bar or another menu has that as its parent and is already
        // reachable there.
        const QAccessibleInterface* parent = popup->parent();
        if (parent != nullptr && parent->object() == qApp)
            popups += popup;
    }
    return popups;
}

QAccessibleInterface* Factory(const QString& key, QObject* object)
{
    if (object != nullptr && object == qApp && key == QLatin1String("QApplication"))
        return new CPopupAccessible;
    // Null lets Qt ask its other factories about the object.
    return nullptr;
}

}  // namespace

void CPopupAccessible::Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}

int CPopupAccessible::childCount() const
{
    return QAccessibleApplication::childCount() + static_cast<int>(OwnerlessPopups().size());
}

int CPopupAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr)
        return -1;
    const int window = QAccessibleApplication::indexOfChild(child);
    if (window != -1)
        return window;
    // The cast only suits the list's element type; the search compares pointers and changes
    // nothing.
    const int popup = static_cast<int>(OwnerlessPopups().indexOf(const_cast<QAccessibleInterface*>(child)));
    return popup == -1 ? -1 : QAccessibleApplication::childCount() + popup;
}

QAccessibleInterface* CPopupAccessible::child(int index) const
{
    const int windows = QAccessibleApplication::childCount();
    if (index < windows)
        return QAccessibleApplication::child(index);
    const QList<QAccessibleInterface*> popups = OwnerlessPopups();
    return index - windows < popups.size() ? popups.at(index - windows) : nullptr;
}
