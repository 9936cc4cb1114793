#include "query/odbctext.h"

#include <cstring>

namespace OdbcText {

QByteArray CutAtCharacter(QByteArray bytes)
{
    // Walk back over continuation bytes to the lead byte of the last sequence.
    qsizetype lead = bytes.size();
    int continuation = 0;
    while (lead > 0 && continuation < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return bytes;  // nothing but stray continuation bytes: not ours to repair
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    int expected = 1;
    if ((first & 0xE0) == 0xC0)
        expected = 2;
    else if ((first & 0xF0) == 0xE0)
        expected = 3;
    else if ((first & 0xF8) == 0xF0)
        expected = 4;
    if (first >= 0xC0 && continuation + 1 < expected)
        bytes.truncate(lead - 1);
    return bytes;
}

QString FromBuffer(const char* buffer, qsizetype capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return QString();
    const qsizetype length = static_cast<qsizetype>(strnlen(buffer, static_cast<size_t>(capacity)));
    return QString::fromUtf8(CutAtCharacter(QByteArray(buffer, length)));
}

bool IsValidDataSourceName(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]{}(),;?*=!@\\");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

bool IsSameDataSourceName(const QString& a, const QString& b)
{
    // QByteArray folds ASCII letters only, as the driver manager does.
    return a.toUtf8().compare(b.toUtf8(), Qt::CaseInsensitive) == 0;
}

}  // namespace OdbcText
