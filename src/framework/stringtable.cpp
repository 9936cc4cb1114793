/*
 * Looks up strings by number in a table that is parsed from a resource at the first lookup and
 * stays unchanged afterwards. An unknown id gives an empty string; AfxHasString tells that case
 * from an entry whose text is empty.
 */
#include "framework/stringtable.h"

#include <QFile>
#include <QHash>

namespace {

QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // Read from left to right in one pass, so an escaped backslash followed by n stays a
        // backslash and an n. Unknown escapes and a backslash at the end are kept as they are.
        if (ch == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (next == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

QHash<UINT, QString> ReadTable()
{
    QHash<UINT, QString> table;
    QFile file(QStringLiteral(":/strings.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;  // no table: every string is empty
    const QString content = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        const UINT id = line.left(tab).trimmed().toUInt(&ok);
        // Only the first tab separates; later ones belong to the text. When an id occurs twice,
        // the later line wins.
        if (ok)
            table.insert(id, Unescape(line.mid(tab + 1)));
    }
    return table;
}

const QHash<UINT, QString>& Table()
{
    static const QHash<UINT, QString> table = ReadTable();
    return table;
}

}  // namespace

QString AfxLoadString(UINT id)
{
    return Table().value(id);
}

bool AfxHasString(UINT id)
{
    return Table().contains(id);
}
