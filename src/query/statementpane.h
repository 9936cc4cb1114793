#pragma once

#include <sql.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class CancelGate;
class CFrameWnd;

// What a run's statement did, in the frame's statement pane: while it runs, the time since
// Run; then its rows, its rows affected, or that it was cancelled or failed, with the time
// it took. The numbers in the user's locale.
class StatementPane final {
public:
    // `clock` was started at Run; `selection`: only the selected text runs.
    StatementPane(CFrameWnd* frame, const CancelGate& gate, const QElapsedTimer& clock, bool selection);
    // A run that stops without saying how it ended was cancelled or failed.
    ~StatementPane();
    StatementPane(const StatementPane&) = delete;
    StatementPane& operator=(const StatementPane&) = delete;

    // While the run goes on, a few times a second: the running time.
    void Tick();

    void EndRows(qint64 rows);
    // The driver's count of rows affected; -1 when it has none.
    void EndAffected(SQLLEN count);
    void EndCancelled();
    void EndFailed();
    // The statement gave `count` results: the ended text says it shows the first.
    void SetResultCount(int count);
    // The ended text, as shown.
    QString Text() const { return m_strText; }

    static QString Seconds(qint64 ms);
    // "1 row", "1,000 rows".
    static QString RowsText(qint64 rows);
    // "3 rows affected", "0 rows affected"; "Done" without a count (-1).
    static QString AffectedText(SQLLEN count);
    // ", 2 of 3 results".
    static QString ResultOfText(int index, int count);

private:
    void End(const QString& text);
    void Show(const QString& text);

    QPointer<CFrameWnd> m_pFrame;
    const CancelGate& m_gate;
    QElapsedTimer m_clock;
    QString m_strPrefix;
    QString m_strText;
    qint64 m_nLastTick = 0;
    bool m_bEnded = false;
};
