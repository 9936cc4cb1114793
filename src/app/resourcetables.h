#pragma once

#include "framework/afx.h"

#include <QKeySequence>
#include <QList>
#include <QString>

// The frame's resource tables under res/ (tab-separated; the first comment line of
// each file describes its columns).

struct MenuEntry {
    enum Kind { Popup, Item, Separator, Submenu, EndSubmenu };
    Kind kind = Item;
    UINT id = 0;
    QString text;          // "\t" separates the shortcut shown in the menu
    bool grayed = false;
    bool inactive = false;
};

struct ToolBarEntry {
    UINT id = 0;           // 0: separator
    QString picture;
};

struct AcceleratorEntry {
    UINT id = 0;
    QKeySequence key;
};

QList<MenuEntry> LoadMenuTable(const QString& path = QStringLiteral(":/menu.tsv"));
QList<ToolBarEntry> LoadToolBarTable(const QString& path = QStringLiteral(":/toolbar.tsv"));
QList<AcceleratorEntry> LoadAcceleratorTable(const QString& path = QStringLiteral(":/accelerators.tsv"));
