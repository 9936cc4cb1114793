// Running a statement and listing its result.

#include "query/correlinview.h"

#include "common/guarded.h"
#include "framework/framewnd.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/messageservice.h"
#include "framework/controls/richeditctrl.h"
#include "framework/waitcursor.h"
#include "history/historyrun.h"
#include "query/cancelgate.h"
#include "query/cellreader.h"
#include "query/celltext.h"
#include "query/fetchprogress.h"
#include "query/odbctext.h"
#include "query/resultwalker.h"
#include "query/rowsetreader.h"
#include "query/runlock.h"
#include "query/statementpane.h"
#include "query/workdone.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr SQLINTEGER kNativeSqlSize = 4096;
constexpr SQLSMALLINT kColumnNameSize = 256;
// A list this large had a result behind it that the driver may have held whole.
constexpr size_t kTrimAfterBytes = size_t(4) << 20;

const char kQueryError[] = "Error In Query Statement.";
const char kNoTranslation[] = "(Current Driver Does Not Support Text Formatting)";
const char kFetchError[] = "Error fetching rows: the list holds the rows read before the failure.\n";

// The run's statement handle, freed on every way out of the run.
class StatementHandle final {
public:
    StatementHandle() = default;
    ~StatementHandle() { Free(); }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    SQLHSTMT* Out() { return &m_h; }
    SQLHSTMT Get() const { return m_h; }
    void Free()
    {
        if (m_h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_h);
        m_h = SQL_NULL_HSTMT;
    }

private:
    SQLHSTMT m_h = SQL_NULL_HSTMT;
};

// Ends the run's wait cursor when the run ends, unless a diagnostics report already did.
class RunWaitCursor final {
public:
    explicit RunWaitCursor(CCmdTarget& target) : m_target(target), m_nDepth(AfxWaitCursorDepth())
    {
        m_target.BeginWaitCursor();
    }
    ~RunWaitCursor() { End(); }
    RunWaitCursor(const RunWaitCursor&) = delete;
    RunWaitCursor& operator=(const RunWaitCursor&) = delete;

    // Shows it again after a report ended it while the run goes on.
    void Resume()
    {
        if (AfxWaitCursorDepth() <= m_nDepth)
            m_target.BeginWaitCursor();
    }
    void End()
    {
        if (AfxWaitCursorDepth() > m_nDepth)
            m_target.EndWaitCursor();
    }

private:
    CCmdTarget& m_target;
    int m_nDepth;
};

// The rows a worker appends to the list while the run goes on; announced to the list's
// views as they arrive, and once more at the end.
class SharedAppend final {
public:
    explicit SharedAppend(CListModel& list) : m_pList(&list) { m_pList->BeginSharedAppend(); }
    ~SharedAppend() { End(); }
    SharedAppend(const SharedAppend&) = delete;
    SharedAppend& operator=(const SharedAppend&) = delete;
    void End()
    {
        if (m_pList != nullptr)
            m_pList->EndSharedAppend();
        m_pList = nullptr;
    }

private:
    CListModel* m_pList;
};

// The list's store would leave the cache folder with less room than the profile allows.
QString StoreFullText(int rows, uint64_t minFree)
{
    return QStringLiteral("Stopped fetching: the cache folder %1 would have less than %2 MB free. "
                          "The list holds the first %3 rows.")
        .arg(CRowArena::Folder())
        .arg(minFree >> 20)
        .arg(rows);
}

QString CancelledText(int rows)
{
    return rows == 1 ? QStringLiteral("Cancelled after 1 row.") : QStringLiteral("Cancelled after %1 rows.").arg(rows);
}

std::atomic<bool> g_bRowArrayFetch{true};

// The driver's count of the rows a statement without a result changed; -1 when it has none.
SQLLEN RowsAffected(SQLHSTMT statement)
{
    SQLLEN count = -1;
    if (COrrelinView::IsOdbcFailure(SQLRowCount(statement, &count)))
        return -1;
    return count;
}

}  // namespace

void SetRowArrayFetch(bool enabled)
{
    g_bRowArrayFetch.store(enabled);
}

// The C run time's formatting: "%.2f" rounds the exact binary value (-0.125 gives -0.12),
// where Qt's own formatting would round half away from zero.
QString IntToString(int value)
{
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    return QString::fromLatin1(text, n);
}

QString DoubleToString(double value)
{
    char text[400];  // "%.2f" of the largest double is 312 characters
    const int n = std::snprintf(text, sizeof text, "%.2f", value);
    return QString::fromLatin1(text, std::min(n, static_cast<int>(sizeof text) - 1));
}

char* DuplicateString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    char* copy = new char[static_cast<size_t>(utf8.size()) + 1];
    std::memcpy(copy, utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
    return copy;
}

QString COrrelinView::SqlTypeName(SQLSMALLINT type)
{
    switch (type) {
    case SQL_CHAR: return QStringLiteral("CHAR");
    case SQL_NUMERIC: return QStringLiteral("NUMERIC");
    case SQL_DECIMAL: return QStringLiteral("DECIMAL");
    case SQL_INTEGER: return QStringLiteral("INTEGER");
    case SQL_SMALLINT: return QStringLiteral("SMALLINT");
    case SQL_FLOAT: return QStringLiteral("FLOAT");
    case SQL_REAL: return QStringLiteral("REAL");
    case SQL_DOUBLE: return QStringLiteral("DOUBLE");
    case SQL_VARCHAR: return QStringLiteral("VARCHAR");
    case SQL_TYPE_DATE: return QStringLiteral("DATE");
    case SQL_TYPE_TIME: return QStringLiteral("TIME");
    case SQL_TYPE_TIMESTAMP: return QStringLiteral("TIMESTAMP");
    case SQL_INTERVAL_YEAR: return QStringLiteral("INTERVAL_YEAR");
    case SQL_INTERVAL_MONTH: return QStringLiteral("INTERVAL_MONTH");
    case SQL_INTERVAL_DAY: return QStringLiteral("INTERVAL_DAY");
    case SQL_INTERVAL_HOUR: return QStringLiteral("INTERVAL_HOUR");
    case SQL_INTERVAL_MINUTE: return QStringLiteral("INTERVAL_MINUTE");
    case SQL_INTERVAL_SECOND: return QStringLiteral("INTERVAL_SECOND");
    case SQL_INTERVAL_YEAR_TO_MONTH: return QStringLiteral("INTERVAL_YEAR_TO_MONTH");
    case SQL_INTERVAL_DAY_TO_HOUR: return QStringLiteral("INTERVAL_DAY_TO_HOUR");
    case SQL_INTERVAL_DAY_TO_MINUTE: return QStringLiteral("INTERVAL_DAY_TO_MINUTE");
    case SQL_INTERVAL_DAY_TO_SECOND: return QStringLiteral("INTERVAL_DAY_TO_SECOND");
    case SQL_INTERVAL_HOUR_TO_MINUTE: return QStringLiteral("INTERVAL_HOUR_TO_MINUTE");
    case SQL_INTERVAL_HOUR_TO_SECOND: return QStringLiteral("INTERVAL_HOUR_TO_SECOND");
    case SQL_INTERVAL_MINUTE_TO_SECOND: return QStringLiteral("INTERVAL_MINUTE_TO_SECOND");
    case SQL_GUID: return QStringLiteral("GUID");
    case SQL_WLONGVARCHAR: return QStringLiteral("WLONGVARCHAR");
    case SQL_WVARCHAR: return QStringLiteral("WVARCHAR");
    case SQL_WCHAR: return QStringLiteral("WCHAR");
    case SQL_BIT: return QStringLiteral("BIT");
    case SQL_TINYINT: return QStringLiteral("TINYINT");
    case SQL_BIGINT: return QStringLiteral("BIGINT");
    case SQL_LONGVARBINARY: return QStringLiteral("LONGVARBINARY");
    case SQL_VARBINARY: return QStringLiteral("VARBINARY");
    case SQL_BINARY: return QStringLiteral("BINARY");
    case SQL_LONGVARCHAR: return QStringLiteral("LONGVARCHAR");
    default: return QStringLiteral("UNKNOWN");
    }
}

void COrrelinView::OnRun()
{
    Guarded(kUnhandledError, [this] {
        // Selected text runs alone, exactly as held; without a selection, the whole text.
        const QString selected = m_editQuery->GetSelText();
        const bool selection = !selected.isEmpty();
        const QString text = selection ? selected : m_editQuery->GetWindowText();
        if (text.isEmpty()) {
            AfxMessageBox(QStringLiteral("Must Have SOMETHING In The Query TextBox!"), MB_OK);
            m_editQuery->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Not trimmed: blanks only are run, and the driver says what it makes of them.
        const std::unique_ptr<char[]> statement(DuplicateString(text));
        RunAndReconnect(statement.get(), selection);
    });
}

void COrrelinView::RunQuery(const char* statement, bool selection)
{
    Guarded(kUnhandledError, [&] {
        QElapsedTimer clock;
        clock.start();
        // Both end before any report of an exception: the statement never outlives the run.
        StatementHandle stmt;
        RunWaitCursor wait(*this);
        m_editMessages->SetWindowText(QString());

        // The last result's rows are let go of on the worker below: a large list takes long
        // enough to free to hold the window.
        CListModel::Storage lastResult = m_listResults->Model()->TakeRows();
        std::vector<ResultCopy> lastResults;
        lastResults.swap(m_results);
        KeepResults({}, QString(), false);
        m_listResults->DeleteAllItems();
        const int headerItems = m_listResults->GetHeaderItemCount();
        for (int i = 0; i < headerItems; ++i)
            m_listResults->DeleteColumn(0);

        // Cancelling asks the driver to stop the call in flight (prepare, execute, a fetch)
        // and the run to make no driver call on the statement after it; the rows read so
        // far stay.
        CancelGate gate;
        CHistoryRun history(statement, m_strDataSource, [&gate] { return gate.Cancelled(); });
        RunLock lock(GetParentFrame(),
                           std::vector<QWidget*>{m_comboDataSources, m_comboTables, m_btnTables, m_btnColumns, m_btnSprocs, m_btnClear,
                            m_btnReturnAll, m_editQuery, m_btnRun},
                           [&gate] { gate.Cancel(); });
        StatementPane pane(GetParentFrame(), gate, clock, selection);
        // A call that may take long, made while the window answers.
        const auto inWorker = [&](const std::function<void()>& call, const std::function<void()>& tick = {}) {
            WorkDone::WaitFor(call, [&] {
                gate.Repeat();
                pane.Tick();
                if (tick)
                    tick();
            });
        };
        // A driver call that a cancel may interrupt; not made once cancelled.
        const auto cancellable = [&gate](const std::function<void()>& call) {
            if (gate.Enter()) {
                call();
                gate.Leave();
            }
        };
        inWorker([&] {
            lastResult.Free();
            lastResults.clear();
        });

        SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, stmt.Out());
        if (IsOdbcFailure(rc)) {
            stmt.Free();
            wait.End();
            pane.EndFailed();
            MessageBox(QString::asprintf("Error Allocating Handle: %d\n", static_cast<int>(static_cast<SQLSMALLINT>(rc))),
                       QString(), MB_OK);
            return;
        }
        gate.Arm(m_hdbc, stmt.Get());

        // An early look at the statement; it is never executed in this form.
        inWorker([&] {
            cancellable([&] { rc = SQLPrepare(stmt.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement)), SQL_NTS); });
        });
        if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO) {
            ShowDiagnostics(rc, QString::fromLatin1(kQueryError), SQL_HANDLE_STMT, stmt.Get());
            wait.Resume();
        }

        // Some drivers write into the text they translate: give them a copy of their own,
        // as large as the output.
        const size_t typedLength = std::strlen(statement);
        const size_t inputSize = std::max(typedLength + 1, static_cast<size_t>(kNativeSqlSize));
        const std::unique_ptr<char[]> input(new char[inputSize]());
        std::memcpy(input.get(), statement, typedLength);
        const std::unique_ptr<char[]> translated(new char[kNativeSqlSize]());
        SQLINTEGER translatedLength = 0;
        rc = SQLNativeSql(m_hdbc, reinterpret_cast<SQLCHAR*>(input.get()), SQL_NTS,
                          reinterpret_cast<SQLCHAR*>(translated.get()), kNativeSqlSize, &translatedLength);
        std::string toExecute(statement, typedLength);
        if (IsOdbcFailure(rc)) {
            m_editMessages->SetWindowText(QString::fromLatin1(kNoTranslation));
        } else {
            const size_t got = strnlen(translated.get(), kNativeSqlSize);
            // A translation cut by the buffer is neither run nor shown: the text as typed runs.
            // Some drivers report a cut translation's length as what they wrote (the buffer
            // less its terminator), not as the whole length: a full buffer counts as cut.
            const bool cut = got >= static_cast<size_t>(kNativeSqlSize)
                             || (rc == SQL_SUCCESS_WITH_INFO
                                 && (translatedLength >= kNativeSqlSize - 1 || translatedLength == SQL_NO_TOTAL
                                     || got >= static_cast<size_t>(kNativeSqlSize - 1)));
            if (!cut) {
                toExecute.assign(translated.get(), got);
                // A selection runs as translated; the box keeps what was typed.
                if (!selection && toExecute != std::string_view(statement, typedLength))
                    m_editQuery->ReplaceText(QString::fromUtf8(toExecute.data(), static_cast<qsizetype>(got)));
            }
        }

        if (!gate.Cancelled()) {
            inWorker([&] {
                cancellable([&] { rc = SQLExecDirect(stmt.Get(), reinterpret_cast<SQLCHAR*>(toExecute.data()), SQL_NTS); });
            });
        }
        const bool cancelled = gate.Cancelled();
        if (cancelled) {
            // No rows were read: the counts say so rather than keep the last run's.
            m_staticColumns->setText(IntToString(0));
            m_staticRows->setText(IntToString(0));
        }
        if (cancelled && IsOdbcFailure(rc)) {
            ShowDiagnostics(rc, CancelledText(0) + u'\n', SQL_HANDLE_STMT, stmt.Get());
            return;
        }
        if (cancelled && static_cast<SQLSMALLINT>(rc) != SQL_NO_DATA) {
            // Cancelled before the statement was sent, or the driver finished it anyway.
            m_editMessages->SetWindowText(CancelledText(0));
            return;
        }
        if (static_cast<SQLSMALLINT>(rc) == SQL_NO_DATA) {
            // A searched update or delete that matched no row: done, with no result set.
            m_staticColumns->setText(IntToString(0));
            m_staticRows->setText(IntToString(0));
            pane.EndAffected(RowsAffected(stmt.Get()));
            history.Finished(stmt.Get(), 0, 0, false, cancelled);
            RefreshTablesAfter(toExecute);  // the SQLite driver ends a DDL statement after a comment so
            return;
        }
        if (IsOdbcFailure(rc)) {
            ShowDiagnostics(rc, QString::fromLatin1(kQueryError), SQL_HANDLE_STMT, stmt.Get());
            return;
        }

        SQLSMALLINT columns = 0;
        rc = SQLNumResultCols(stmt.Get(), &columns);
        if (IsOdbcFailure(rc)) {
            ShowDiagnostics(rc, QString::asprintf("Error getting number of columns: %d\n",
                                                  static_cast<int>(static_cast<SQLSMALLINT>(rc))),
                            SQL_HANDLE_STMT, stmt.Get());
            return;
        }
        columns = std::max<SQLSMALLINT>(columns, 0);
        m_staticColumns->setText(IntToString(columns));

        const size_t records = static_cast<size_t>(std::max<int>(columns, kColumnInfoRecords)) + 1;
        if (m_columnInfo.size() < records)
            m_columnInfo.resize(records);
        const int width = 3 * m_listResults->GetStringWidth(QStringLiteral("TEST"));
        std::vector<bool> unsignedColumns(static_cast<size_t>(columns) + 1, false);
        for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k) {
            SQLCHAR name[kColumnNameSize] = {};
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT dataType = 0;
            SQLULEN columnSize = 0;
            SQLSMALLINT decimalDigits = 0;
            SQLSMALLINT nullable = 0;
            rc = SQLDescribeCol(stmt.Get(), k, name, kColumnNameSize, &nameLength, &dataType, &columnSize,
                                &decimalDigits, &nullable);
            if (IsOdbcFailure(rc)) {
                wait.End();
                pane.EndFailed();
                AfxMessageBox(QStringLiteral("Error in Describing columns"), MB_OK);
                return;
            }
            if (dataType == SQL_INTEGER || dataType == SQL_SMALLINT) {
                // A column the driver cannot describe further is taken as signed.
                SQLLEN isUnsigned = SQL_FALSE;
                if (!IsOdbcFailure(SQLColAttribute(stmt.Get(), k, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned)))
                    unsignedColumns[k] = isUnsigned == SQL_TRUE;
            }
            m_listResults->ModifyStyle(0, WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT);
            m_listResults->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_HEADERDRAGDROP
                                            | LVS_EX_FULLROWSELECT);
            const char* nameText = reinterpret_cast<const char*>(name);
            size_t nameBytes = strnlen(nameText, kColumnNameSize - 1);
            if (nameLength >= kColumnNameSize)
                nameBytes = CellText::CutAtCharacter(nameText, nameBytes);
            const QString heading = QString::fromUtf8(nameText, static_cast<qsizetype>(nameBytes));
            m_listResults->InsertColumn(k - 1, heading, LVCFMT_LEFT, width);

            ColumnInfo& info = m_columnInfo[k];
            info.typeName = SqlTypeName(dataType);
            info.typeCode = IntToString(dataType);
            info.name = heading;
            info.nameLength = IntToString(nameLength);
            info.columnSize = IntToString(static_cast<int>(static_cast<uint32_t>(columnSize)));
            info.nullable = nullable != SQL_NO_NULLS ? QStringLiteral("Yes") : QStringLiteral("No");
        }

        // Each column's type code, read back from its record once rather than per cell.
        // The list keeps each value as its kind says and shows it through the column's codec.
        std::vector<CellText::CellKind> kinds(static_cast<size_t>(columns) + 1, CellText::CellKind::Text);
        bool textColumns = false;
        for (int k = 1; k <= columns; ++k) {
            const int typeCode = std::atoi(m_columnInfo[k].typeCode.toLatin1().constData());
            kinds[k] = CellText::KindOf(typeCode);
            if (kinds[k] == CellText::CellKind::Integer && unsignedColumns[k])
                kinds[k] = CellText::CellKind::UnsignedInteger;
            if (typeCode == SQL_BINARY || typeCode == SQL_VARBINARY || typeCode == SQL_LONGVARBINARY)
                kinds[k] = CellReader::BinaryForm(m_hdbc);
            textColumns = textColumns || CellText::IsText(kinds[k]);
            m_listResults->Model()->SetColumnCodec(k - 1, CellText::CodecFor(kinds[k]));
        }

        int rows = 0;
        SQLRETURN failedFetch = SQL_SUCCESS;
        // The driver has said there are no more rows: the list is the whole result, even
        // when a cancel came while it was saying so.
        bool reachedEnd = false;
        bool storeFull = false;
        if (columns > 0) {
            CListModel& list = *m_listResults->Model();
            SharedAppend append(list);
            FetchProgress progress(GetParentFrame());
            CellReader reader(stmt.Get());
            RowsetReader block(stmt.Get());
            const bool bound = g_bRowArrayFetch
                               && block.Bind(kinds, textColumns ? RowsetReader::LongTextsOf(m_hdbc)
                                                                : RowsetReader::LongTexts::AtRow);
            // Each row becomes one list item, its cells written straight into the list's
            // storage by the worker; this thread shows the rows as they arrive.
            // A fetch that returns as a cancel comes may find the cursor closed under it:
            // its row is not read, and its "no more rows" does not end the result (the SQLite
            // driver closes the statement on a cancel, and its fetch then says so).
            const auto perCell = [&] {
                while (gate.Enter()) {
                    rc = SQLFetch(stmt.Get());
                    const bool stopped = gate.Leave();
                    const auto fetched = static_cast<SQLSMALLINT>(rc);
                    if (fetched == SQL_NO_DATA) {
                        reachedEnd = !stopped;
                        break;
                    }
                    if (fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) {
                        failedFetch = rc;
                        break;
                    }
                    if (stopped)
                        break;
                    list.BeginRow(columns);
                    for (int k = 1; k <= columns; ++k)
                        reader.Read(static_cast<SQLUSMALLINT>(k), kinds[k], list);
                    list.EndRow();
                    ++rows;
                }
            };
            // The same a rowset at a time: a row the driver marks as failed ends the list
            // as a failed fetch does. The rows of a rowset fetched as a cancel came are in
            // the buffers already and listed; a short one still ends the result.
            const auto rowsets = [&] {
                while (gate.Enter()) {
                    rc = block.Fetch();
                    const bool stopped = gate.Leave();
                    const auto fetched = static_cast<SQLSMALLINT>(rc);
                    if (fetched == SQL_NO_DATA) {
                        reachedEnd = !stopped;
                        break;
                    }
                    if (fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) {
                        failedFetch = rc;
                        break;
                    }
                    const size_t got = block.Rows();
                    if (got < block.Capacity())
                        reachedEnd = true;
                    for (size_t r = 0; r < got; ++r) {
                        const SQLUSMALLINT status = block.Status(r);
                        if (status == SQL_ROW_ERROR) {
                            failedFetch = SQL_ERROR;
                            return;
                        }
                        if (status == SQL_ROW_NOROW)
                            break;
                        list.BeginRow(columns);
                        for (int k = 1; k <= columns; ++k)
                            block.Cell(r, static_cast<size_t>(k), list);
                        list.EndRow();
                        ++rows;
                    }
                }
            };
            inWorker(
                [&] {
                    try {
                        if (bound)
                            rowsets();
                        else
                            perCell();
                    } catch (const CListModel::StoreFull&) {
                        storeFull = true;  // the row being read is left out
                    }
                },
                [&] {
                    list.Flush();
                    progress.Show(list.RowCountAll());
                });
            append.End();
        }
        if (storeFull) {
            // The list holds part of the result only.
            pane.EndFailed();
            m_editMessages->SetWindowText(StoreFullText(rows, m_listResults->Model()->MinFreeBytes()));
        } else if (gate.Cancelled() && !reachedEnd) {
            pane.EndCancelled();
            // The rows fetched so far stay listed and counted.
            if (IsOdbcFailure(failedFetch))
                ShowDiagnostics(failedFetch, CancelledText(rows) + u'\n', SQL_HANDLE_STMT, stmt.Get());
            else
                m_editMessages->SetWindowText(CancelledText(rows));
        } else if (failedFetch != SQL_SUCCESS) {
            // The list is partial: say so, with the driver's reasons.
            pane.EndFailed();
            ShowDiagnostics(failedFetch, QString::fromLatin1(kFetchError), SQL_HANDLE_STMT, stmt.Get());
        } else if (columns > 0) {
            pane.EndRows(rows);
        } else {
            pane.EndAffected(RowsAffected(stmt.Get()));
        }
        // Before the further results: the driver's count is the first result's.
        history.Finished(stmt.Get(), columns, rows, failedFetch != SQL_SUCCESS, gate.Cancelled() && !reachedEnd);
        if (!gate.Cancelled() && failedFetch == SQL_SUCCESS && !storeFull) {
            // The first result stays as listed; the statement's further ones are read now,
            // while the run may still be cancelled, and kept for View > Next Result.
            std::vector<ResultCopy> rest;
            inWorker([&] { rest = ResultWalker(stmt.Get(), gate).ReadRest(); });
            if (!rest.empty())
                pane.SetResultCount(static_cast<int>(rest.size()) + 1);
            KeepResults(std::move(rest), pane.Text(), selection);
        }
        m_staticRows->setText(IntToString(rows));
        // Some drivers take long to let go of a large result (one held whole in memory):
        // they do it on the worker, which is quicker than from this thread, while the
        // filled list and its count are already painted and the window answers.
        lock.EndCancel();
        // What the driver freed stays with the process until the heap is trimmed (glibc
        // hands back little on its own). Trimming walks the whole heap, tens of
        // milliseconds: worth it after a large result only.
        const bool trim = m_listResults->Model()->MemoryUsed() >= kTrimAfterBytes;
        WorkDone::WaitFor([&] {
            gate.Finish();
            stmt.Free();
            if (trim)
                malloc_trim(0);
        });
        RefreshTablesAfter(toExecute);
    });
}
