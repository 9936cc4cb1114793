/*
 * One line of text follows a run from start to end: the constructor shows the running time, Tick
 * renews it, and one of the End methods replaces it with the outcome. They all read the same
 * clock, started before the pane was made. Once ended, Tick changes nothing and the destructor
 * leaves the text alone. SetResultCount belongs after the end, as it extends the final text.
 */
#include "query/statementpane.h"

#include "framework/framewnd.h"
#include "query/cancelgate.h"

#include <QLocale>

namespace {
constexpr qint64 kTickMs = 250;  // as often as the row count
}

StatementPane::StatementPane(CFrameWnd* frame, const CancelGate& gate, const QElapsedTimer& clock, bool selection)
    : m_pFrame(frame), m_gate(gate), m_clock(clock),
      m_strPrefix(selection ? QStringLiteral("selection: ") : QString())
{
    Show(QStringLiteral("Running for %1 s").arg(Seconds(m_clock.elapsed())));
}

StatementPane::~StatementPane()
{
    if (m_bEnded)
        return;
    // The gate is read here, so it has to outlive the pane.
    if (m_gate.Cancelled())
        EndCancelled();
    else
        EndFailed();
}

void StatementPane::Tick()
{
    if (m_bEnded)
        return;
    const qint64 now = m_clock.elapsed();
    // Calls may come more often than this; those within 250 ms of the last shown time are dropped.
    if (now - m_nLastTick < kTickMs)
        return;
    m_nLastTick = now;
    Show(QStringLiteral("Running for %1 s").arg(Seconds(now)));
}

void StatementPane::EndRows(qint64 rows)
{
    End(QStringLiteral("%1 in %2 s").arg(RowsText(rows), Seconds(m_clock.elapsed())));
}

void StatementPane::EndAffected(SQLLEN count)
{
    End(QStringLiteral("%1 in %2 s").arg(AffectedText(count), Seconds(m_clock.elapsed())));
}

void StatementPane::EndCancelled()
{
    End(QStringLiteral("Cancelled after %1 s").arg(Seconds(m_clock.elapsed())));
}

void StatementPane::EndFailed()
{
    End(QStringLiteral("Failed after %1 s").arg(Seconds(m_clock.elapsed())));
}

void StatementPane::SetResultCount(int count)
{
    // The addition is stored, so Text() has it too: "3 rows in 0.12 s, 1 of 2 results". A second
    // call would append again.
    if (count > 1)
        Show(m_strText += ResultOfText(1, count));
}

QString StatementPane::Seconds(qint64 ms)
{
    // Two decimals: 1234 ms gives 1.23, with the locale's decimal sign.
    return QLocale().toString(static_cast<double>(ms) / 1000.0, 'f', 2);
}

QString StatementPane::RowsText(qint64 rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(QLocale().toString(rows));
}

QString StatementPane::AffectedText(SQLLEN count)
{
    if (count < 0)
        return QStringLiteral("Done");
    return count == 1 ? QStringLiteral("1 row affected")
                      : QStringLiteral("%1 rows affected").arg(QLocale().toString(static_cast<qint64>(count)));
}

QString StatementPane::ResultOfText(int index, int count)
{
    return QStringLiteral(", %1 of %2 results").arg(QLocale().toString(index), QLocale().toString(count));
}

void StatementPane::End(const QString& text)
{
    // Set before Show, which adds the prefix only while running; m_strText already carries it and
    // would otherwise show it twice.
    m_bEnded = true;
    m_strText = m_strPrefix + text;
    Show(m_strText);
}

void StatementPane::Show(const QString& text)
{
    // The pointer turns null when the frame is destroyed, which may happen before the run ends.
    if (m_pFrame != nullptr)
        m_pFrame->SetStatementText(m_bEnded ? text : m_strPrefix + text);
}
