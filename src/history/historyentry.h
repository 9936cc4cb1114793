#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// How a run ended. The numbers are stored in the history file: they stay.
struct HistoryOutcome {
    enum Kind { Rows = 0, RowsAffected = 1, Done = 2, Failed = 3, Cancelled = 4 };
    Kind kind = Failed;
    // Rows listed (Rows, and Failed or Cancelled after some rows), rows affected
    // (RowsAffected); -1 when there is no count.
    qint64 count = -1;

    bool operator==(const HistoryOutcome&) const = default;
};

// One statement that was run.
struct HistoryEntry {
    qint64 id = 0;          // given by the store
    QDateTime ranAt;        // when the run started
    QString dataSource;     // the data source's name, never its connection string
    qint64 durationMs = 0;
    HistoryOutcome outcome;
    QString text;           // whole in Add and Text; only its start in a search's rows

    // The first line of `text`, whichever line break ends it.
    QString FirstLine() const;
    // "12 rows in 0.02 s", "3 rows affected in 0.01 s", "Done in 0.01 s", "Failed after
    // 0.04 s", "Cancelled after 0.52 s": numbers in the user's locale.
    QString OutcomeText() const;
};
