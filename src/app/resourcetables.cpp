/*
 * Turns tab-separated text resources into lists of menu, toolbar and accelerator entries. The
 * three loaders get their rows from ReadRows, pick cells by position and drop rows they cannot
 * use, so a file that does not open or a bad row gives a shorter list, not an error. Entries keep
 * the order of the file, on which the nesting of submenus rests.
 */
#include "app/resourcetables.h"

#include <QFile>
#include <QStringList>

namespace {

// The rows of a table, each split at tabs; comment lines and blank lines left out.
QList<QStringList> ReadRows(const QString& path)
{
    QList<QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Empty cells are kept, and a line that is not empty gives at least one cell, so the
        // loaders read row[0] without a size check.
        rows.append(line.split(u'\t'));
    }
    return rows;
}

QString Unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u't' || next == u'n' || next == u'\\') {
                out += next == u't' ? u'\t' : next == u'n' ? u'\n' : u'\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Rows may leave out trailing cells; a missing one reads as empty text, which toUInt turns into 0.
QString Column(const QStringList& row, int index)
{
    return index < row.size() ? row[index] : QString();
}

}  // namespace

QList<MenuEntry> LoadMenuTable(const QString& path)
{
    QList<MenuEntry> entries;
    for (const QStringList& row : ReadRows(path)) {
        MenuEntry entry;
        const QString kind = row[0];
        if (kind == u"popup")
            entry.kind = MenuEntry::Popup;
        else if (kind == u"separator")
            entry.kind = MenuEntry::Separator;
        else if (kind == u"item")
            entry.kind = MenuEntry::Item;
        else if (kind == u"submenu")
            entry.kind = MenuEntry::Submenu;
        else if (kind == u"end")
            entry.kind = MenuEntry::EndSubmenu;
        else
            continue;
        entry.id = Column(row, 1).toUInt();
        // Unescaped only after the row was split, so a tab inside the text has to be written as \t
        // in the file.
        entry.text = Unescape(Column(row, 2));
        const QStringList flags = Column(row, 3).split(u',', Qt::SkipEmptyParts);
        entry.grayed = flags.contains(u"grayed");
        entry.inactive = flags.contains(u"inactive");
        entries.append(entry);
    }
    return entries;
}

QList<ToolBarEntry> LoadToolBarTable(const QString& path)
{
    QList<ToolBarEntry> entries;
    for (const QStringList& row : ReadRows(path)) {
        if (row[0] == u"separator") {
            entries.append(ToolBarEntry{});
            continue;
        }
        bool ok = false;
        const UINT id = row[0].toUInt(&ok);
        // An id of 0 is refused because ToolBarEntry uses it to mark a separator.
        if (ok && id != 0)
            entries.append(ToolBarEntry{id, Column(row, 1)});
    }
    return entries;
}

QList<AcceleratorEntry> LoadAcceleratorTable(const QString& path)
{
    QList<AcceleratorEntry> entries;
    for (const QStringList& row : ReadRows(path)) {
        bool ok = false;
        const UINT id = row[0].toUInt(&ok);
        const QKeySequence key = QKeySequence::fromString(Column(row, 1), QKeySequence::PortableText);
        // An empty key cell drops the row; an id of 0 passes here, unlike in the toolbar table.
        if (ok && !key.isEmpty())
            entries.append(AcceleratorEntry{id, key});
    }
    return entries;
}
