#pragma once

#include <QAccessibleObject>

// The application as assistive tools see it, with the popup menus that belong to no menu
// (context menus) among its children. Qt lists only the windows that are not popups there,
// and a popup menu reaches the tree only through the menu bar or menu it drops from: a
// context menu says the application is its parent, but the application did not list it,
// so a screen reader walking the tree never found it or its items. Such a menu is listed
// after the windows while it shows.
class CPopupAccessible final : public QAccessibleApplication {
public:
    // Makes the application's interface this one; once, before anything asks for it.
    static void Install();

    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* child(int index) const override;
};
