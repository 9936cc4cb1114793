/*
 * Turns a stored entry into the short texts a list row shows, its first line and its outcome; both
 * methods only read the entry.
 */
#include "history/historyentry.h"

#include <QLocale>

QString HistoryEntry::FirstLine() const
{
    qsizetype end = 0;
    while (end < text.size()) {
        const char16_t c = text.at(end).unicode();
        // Stops at the first break of any kind, so "a\r\nb" gives "a". A text that starts with a
        // break gives an empty line, and one without a break is returned whole.
        if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029)
            break;
        ++end;
    }
    return text.left(end);
}

QString HistoryEntry::OutcomeText() const
{
    const QLocale locale;
    // Two decimals: 1234 ms reads 1.23, and 4 ms reads 0.00.
    const QString seconds = locale.toString(double(durationMs) / 1000.0, 'f', 2);
    switch (outcome.kind) {
    case HistoryOutcome::Rows:
        return outcome.count == 1 ? QStringLiteral("1 row in %1 s").arg(seconds)
                                  : QStringLiteral("%1 rows in %2 s").arg(locale.toString(outcome.count), seconds);
    case HistoryOutcome::RowsAffected:
        return outcome.count == 1
                   ? QStringLiteral("1 row affected in %1 s").arg(seconds)
                   : QStringLiteral("%1 rows affected in %2 s").arg(locale.toString(outcome.count), seconds);
    case HistoryOutcome::Done:
        return QStringLiteral("Done in %1 s").arg(seconds);
    case HistoryOutcome::Cancelled:
        return QStringLiteral("Cancelled after %1 s").arg(seconds);
    // Failed shares the last return with a kind outside the enum, so every path returns a text.
    case HistoryOutcome::Failed:
        break;
    }
    return QStringLiteral("Failed after %1 s").arg(seconds);
}
