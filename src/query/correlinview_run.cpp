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
#include "query/fetchprogress.h"
#include "query/odbctext.h"
#include "query/runlock.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

constexpr SQLINTEGER kNativeSqlSize = 4096;
constexpr SQLSMALLINT kColumnNameSize = 256;
constexpr SQLLEN kCellSize = 150;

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

// The worker's "done" to the waiting event loop: a counter the loop watches as a file.
// The worker touches no Qt object, so no state of Qt's is shared between the threads.
class WorkDone final {
public:
    WorkDone() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (m_fd < 0)
            throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    ~WorkDone() { close(m_fd); }
    WorkDone(const WorkDone&) = delete;
    WorkDone& operator=(const WorkDone&) = delete;

    int Descriptor() const { return m_fd; }
    void Signal()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
    }
    void Clear()
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(m_fd, &count, sizeof count);
    }

private:
    int m_fd;
};

// The run's driver calls that may take long (preparing, executing, fetching) are made on a
// thread of their own while the window goes on answering in a local event loop, as under
// a modal progress dialog. Returns once `work` has returned, throwing what it threw;
// `tick` runs on this thread every few tens of milliseconds meanwhile.
constexpr int kTickMs = 40;

void WaitForWork(const std::function<void()>& work, const std::function<void()>& tick = {})
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QTimer ticker;
    if (tick) {
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&tick] { tick(); });
        ticker.start(kTickMs);
    }
    WorkDone finished;
    QSocketNotifier notifier(finished.Descriptor(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        finished.Clear();
        loop.quit();
    });
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        finished.Signal();
    });
    // The loop also ends when the application is told to quit: the work is waited for
    // all the same, the window still answering.
    while (!done.load()) {
        loop.exec();
        // Once the application has been told to quit, exec returns at once: wait without spinning.
        if (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

QString CancelledText(int rows)
{
    return rows == 1 ? QStringLiteral("Cancelled after 1 row.") : QStringLiteral("Cancelled after %1 rows.").arg(rows);
}

// Length of `text` (n bytes) without a trailing incomplete UTF-8 sequence.
size_t CutAtCharacter(const char* text, size_t n)
{
    size_t i = n;
    int continuation = 0;
    while (i > 0 && continuation < 3 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0)
        return n;
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return needed > continuation ? i - 1 : n;
}

// How a column's values are read and shown, from its SQL type code. A decimal column wider
// than a double's digits is read as the driver's text; an integer column the driver calls
// unsigned is shown unsigned.
enum class CellKind { Text, Bit, Double, Decimal, Integer, UnsignedInteger };

CellKind KindOf(int typeCode)
{
    switch (typeCode) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
        return CellKind::Double;
    case SQL_INTEGER:
    case SQL_SMALLINT:
        return CellKind::Integer;
    case SQL_BIT:
        return CellKind::Bit;
    default:
        return CellKind::Text;
    }
}

constexpr size_t kNumberSize = OdbcText::kFixedTwoSize;
constexpr size_t kIntegerSize = 16;  // "%d" of a 32-bit value is at most 11

// The bytes a cell of this kind may need in the list.
size_t RoomFor(CellKind kind)
{
    switch (kind) {
    case CellKind::Double:
    case CellKind::Decimal:
        return kNumberSize;
    case CellKind::Integer:
    case CellKind::UnsignedInteger:
        return kIntegerSize;
    default:
        return static_cast<size_t>(kCellSize);
    }
}

// IsOdbcFailure's test, written out here because it runs for every cell.
bool Failed(SQLRETURN rc)
{
    const auto code = static_cast<SQLSMALLINT>(rc);
    return code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO;
}

// Reads cell values straight into the list's storage and forms their text there. A cell
// with no value (NULL, or a failed read, which must never show what the bytes held before)
// has length 0.
// The text of a cell read as SQL_C_CHAR into a kCellSize buffer: cut only where the driver
// kept the first kCellSize - 1 bytes, perhaps ending inside a character.
size_t TextLength(const char* text, SQLLEN indicator)
{
    if (indicator >= 0 && indicator < kCellSize)
        return strnlen(text, static_cast<size_t>(indicator));
    const size_t length = strnlen(text, static_cast<size_t>(kCellSize - 1));
    return indicator == SQL_NO_TOTAL || indicator >= kCellSize ? CutAtCharacter(text, length) : length;
}

// The cell texts of the conversion table, the same on both paths (per cell and rowset).
// A double as "%.2f" gives it.
size_t DoubleText(double value, char* out)
{
    return OdbcText::FixedTwo(value, out);
}

// The 32 bits as the column holds them; signed columns as "%d".
size_t IntegerText(uint32_t bits, bool isUnsigned, char* out)
{
    const auto done = isUnsigned ? std::to_chars(out, out + kIntegerSize, bits)
                                 : std::to_chars(out, out + kIntegerSize, static_cast<int32_t>(bits));
    return static_cast<size_t>(done.ptr - out);
}

// A BIT read as text of `length` bytes: "0" is false; so is a single zero byte, which some
// drivers give instead of a digit (they give the byte 01 for true).
size_t BitText(const char* value, size_t length, SQLLEN indicator, char* out)
{
    const bool no = (length == 1 && value[0] == '0') || (indicator == 1 && value[0] == '\0');
    std::memcpy(out, no ? "No" : "Yes", 3);
    return no ? 2 : 3;
}

class CellReader final {
public:
    explicit CellReader(SQLHSTMT statement) : m_hStmt(statement) {}

    // `out` has room for RoomFor(kind) bytes; returns the length of the text written there.
    size_t Read(SQLUSMALLINT column, CellKind kind, char* out)
    {
        switch (kind) {
        case CellKind::Double:
            return ReadDouble(column, out);
        case CellKind::Decimal:
            return ReadDecimal(column, out);
        case CellKind::Integer:
            return ReadInteger(column, out, false);
        case CellKind::UnsignedInteger:
            return ReadInteger(column, out, true);
        case CellKind::Bit: {
            const size_t length = ReadText(column, out);
            if (length == 0 && !m_bHadValue)
                return 0;
            return BitText(out, length, m_indicator, out);
        }
        default:
            return ReadText(column, out);
        }
    }

private:
    // The cell buffer is kCellSize bytes of `out`.
    size_t ReadText(SQLUSMALLINT column, char* out)
    {
        SQLLEN& indicator = m_indicator;  // kept for the BIT test
        indicator = 0;
        out[0] = '\0';  // the storage's spare bytes may hold anything
        const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, out, kCellSize, &indicator);
        m_bHadValue = !Failed(rc) && indicator != SQL_NULL_DATA;
        if (!m_bHadValue)
            return 0;
        return TextLength(out, indicator);
    }

    size_t ReadDouble(SQLUSMALLINT column, char* out)
    {
        double value = 0.0;
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_DOUBLE, &value, 0, &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA)
            return 0;
        return DoubleText(value, out);
    }

    // The driver's decimal text: through a double, as "%.2f" of it, where a double keeps all
    // its digits, else rounded from the text itself.
    size_t ReadDecimal(SQLUSMALLINT column, char* out)
    {
        SQLLEN indicator = 0;
        out[0] = '\0';
        SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, out, kNumberSize, &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA)
            return 0;
        const size_t length = strnlen(out, kNumberSize - 1);
        const std::string_view text(out, length);
        const bool cut = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(kNumberSize);
        if (!cut && OdbcText::SignificantDigits(text) <= DBL_DIG) {
            // from_chars takes neither blanks nor a plus sign before the number.
            const size_t start = std::min(text.find_first_not_of(" +"), length);
            double value = 0.0;
            const auto parsed = std::from_chars(out + start, out + length, value);
            if (parsed.ec != std::errc())
                return 0;
            return DoubleText(value, out);
        }
        bool nonZeroBeyond = false;
        if (cut) {
            // Only the digits past the second decimal may be missing; read them in pieces.
            const size_t point = text.find('.');
            if (point == std::string_view::npos || length - point < 4)
                return 0;
            char piece[64];
            while (rc == SQL_SUCCESS_WITH_INFO) {
                SQLLEN pieceIndicator = 0;
                rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, piece, sizeof piece, &pieceIndicator);
                if (Failed(rc) && static_cast<SQLSMALLINT>(rc) != SQL_NO_DATA)
                    return 0;
                if (Failed(rc))
                    break;
                const std::string_view digits(piece, strnlen(piece, sizeof piece - 1));
                nonZeroBeyond = nonZeroBeyond || digits.find_first_of("123456789") != std::string_view::npos;
            }
        }
        // The text is still in `out`: copy it aside on the stack before writing over it.
        char source[kNumberSize];
        std::memcpy(source, out, length);
        return OdbcText::TwoDecimals(std::string_view(source, length), nonZeroBeyond, out, kNumberSize);
    }

    size_t ReadInteger(SQLUSMALLINT column, char* out, bool isUnsigned)
    {
        SQLUINTEGER value = 0;
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_ULONG, &value, 0, &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA)
            return 0;
        return IntegerText(static_cast<uint32_t>(value), isUnsigned, out);
    }

    SQLHSTMT m_hStmt;
    bool m_bHadValue = false;
    SQLLEN m_indicator = 0;  // of the last text read
};

// Rows fetched a rowset at a time into bound buffers of the same C types and sizes as the
// per-cell reads, each cell then formed exactly as CellReader forms it. Kept to a few MB
// of buffers whatever the number of columns.
class BlockReader final {
public:
    static constexpr size_t kBufferBytes = size_t(4) << 20;
    static constexpr SQLULEN kMaxRows = 1000;

    // The run frees the statement, bindings and all, once it is done with it; unbinding
    // first would clear the diagnostics of its last fetch.
    explicit BlockReader(SQLHSTMT statement) : m_hStmt(statement) {}
    ~BlockReader() = default;
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Binds the columns for rowsets; false when the driver refuses a row array or a
    // column, or a column's values may not fit a buffer (then the statement is as before).
    bool Bind(const std::vector<CellKind>& kinds)
    {
        const size_t columns = kinds.size() - 1;
        size_t rowBytes = 0;
        m_columns.assign(kinds.size(), Column{});
        for (size_t k = 1; k <= columns; ++k) {
            Column& c = m_columns[k];
            c.kind = kinds[k];
            switch (c.kind) {
            case CellKind::Double:
                c.type = SQL_C_DOUBLE;
                c.size = sizeof(double);
                break;
            case CellKind::Integer:
            case CellKind::UnsignedInteger:
                c.type = SQL_C_ULONG;
                c.size = sizeof(SQLUINTEGER);
                break;
            case CellKind::Decimal:
                return false;  // its text may be longer than any buffer, and is then read in pieces
            default:
                c.type = SQL_C_CHAR;
                c.size = static_cast<size_t>(kCellSize);
                break;
            }
            rowBytes += c.size + sizeof(SQLLEN);
        }
        const SQLULEN rows = std::min<SQLULEN>(kMaxRows, kBufferBytes / std::max<size_t>(rowBytes, 1));
        if (columns == 0 || rows < 2)
            return false;
        if (Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0))
            || Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) {
            SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
            return false;
        }
        m_bArraySet = true;
        // A driver may have taken a smaller size.
        SQLULEN taken = 0;
        if (Failed(SQLGetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) || taken < 2 || taken > rows)
            return Refused();
        m_nRows = taken;
        m_status.assign(m_nRows, SQL_ROW_NOROW);
        if (Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0))
            || Failed(SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_nFetched, 0)))
            return Refused();
        for (size_t k = 1; k <= columns; ++k) {
            Column& c = m_columns[k];
            c.data.assign(c.size * m_nRows, 0);
            c.indicators.assign(m_nRows, 0);
            m_bBound = true;
            if (Failed(SQLBindCol(m_hStmt, static_cast<SQLUSMALLINT>(k), c.type, c.data.data(),
                                  static_cast<SQLLEN>(c.size), c.indicators.data())))
                return Refused();
        }
        return true;
    }

    // Fetches the next rowset: the code of SQLFetch; Rows() of them were fetched.
    SQLRETURN Fetch()
    {
        m_nFetched = 0;
        return SQLFetch(m_hStmt);
    }
    size_t Rows() const { return std::min<size_t>(m_nFetched, m_nRows); }
    // Rows a full rowset holds; a shorter one is the last of the result.
    size_t Capacity() const { return m_nRows; }
    SQLUSMALLINT Status(size_t row) const { return m_status[row]; }

    // Writes the text of cell (row, column) at `out` (room for RoomFor(kind) bytes);
    // returns its length.
    size_t Cell(size_t row, size_t column, char* out) const
    {
        const Column& c = m_columns[column];
        const SQLLEN indicator = c.indicators[row];
        if (indicator == SQL_NULL_DATA)
            return 0;
        const char* value = c.data.data() + row * c.size;
        switch (c.kind) {
        case CellKind::Double: {
            double v;
            std::memcpy(&v, value, sizeof v);
            return DoubleText(v, out);
        }
        case CellKind::Integer:
        case CellKind::UnsignedInteger: {
            uint32_t bits;
            std::memcpy(&bits, value, sizeof bits);
            return IntegerText(bits, c.kind == CellKind::UnsignedInteger, out);
        }
        case CellKind::Bit:
            return BitText(value, TextLength(value, indicator), indicator, out);
        default: {
            const size_t length = TextLength(value, indicator);
            std::memcpy(out, value, length);
            return length;
        }
        }
    }

private:
    struct Column {
        CellKind kind = CellKind::Text;
        SQLSMALLINT type = SQL_C_CHAR;
        size_t size = 0;
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };

    bool Refused()
    {
        Unbind();
        return false;
    }

    void Unbind()
    {
        if (m_bBound)
            SQLFreeStmt(m_hStmt, SQL_UNBIND);
        if (m_bArraySet) {
            SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(m_hStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        }
        m_bBound = m_bArraySet = false;
    }

    SQLHSTMT m_hStmt;
    std::vector<Column> m_columns;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_nRows = 0;
    SQLULEN m_nFetched = 0;
    bool m_bArraySet = false;
    bool m_bBound = false;
};

}  // namespace

namespace {
std::atomic<bool> g_bRowArrayFetch{true};
}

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
        const QString text = m_editQuery->GetWindowText();
        if (text.isEmpty()) {
            AfxMessageBox(QStringLiteral("Must Have SOMETHING In The Query TextBox!"), MB_OK);
            m_editQuery->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Not trimmed: blanks only are run, and the driver says what it makes of them.
        const std::unique_ptr<char[]> statement(DuplicateString(text));
        RunAndReconnect(statement.get());
    });
}

void COrrelinView::RunQuery(const char* statement)
{
    Guarded(kUnhandledError, [&] {
        // Both end before any report of an exception: the statement never outlives the run.
        StatementHandle stmt;
        RunWaitCursor wait(*this);
        m_editMessages->SetWindowText(QString());

        m_listResults->DeleteAllItems();
        const int headerItems = m_listResults->GetHeaderItemCount();
        for (int i = 0; i < headerItems; ++i)
            m_listResults->DeleteColumn(0);

        // Cancelling asks the driver to stop the statement it is executing (from this
        // thread: the worker is never stopped from outside) and the fetch loop to stop before
        // the next row. A fetch in progress is waited for: some drivers close the cursor on a
        // cancel, which must not happen under a fetch.
        std::atomic<bool> cancelled{false};
        bool inDriver = false;
        RunLock lock(GetParentFrame(),
                           std::vector<QWidget*>{m_comboDataSources, m_comboTables, m_btnTables, m_btnColumns, m_btnSprocs, m_btnClear,
                            m_btnReturnAll, m_editQuery, m_btnRun},
                           [&] {
                               cancelled.store(true);
                               if (inDriver && stmt.Get() != SQL_NULL_HSTMT)
                                   SQLCancel(stmt.Get());
                           });
        // A call that may take long, made while the window answers.
        const auto inWorker = [&](const std::function<void()>& call, bool cancellable,
                                  const std::function<void()>& tick = {}) {
            inDriver = cancellable;
            try {
                WaitForWork(call, tick);
            } catch (...) {
                inDriver = false;
                throw;
            }
            inDriver = false;
        };

        SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, stmt.Out());
        if (IsOdbcFailure(rc)) {
            stmt.Free();
            wait.End();
            MessageBox(QString::asprintf("Error Allocating Handle: %d\n", static_cast<int>(static_cast<SQLSMALLINT>(rc))),
                       QString(), MB_OK);
            return;
        }

        // An early look at the statement; it is never executed in this form.
        inWorker([&] { rc = SQLPrepare(stmt.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement)), SQL_NTS); }, true);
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
                if (toExecute != std::string_view(statement, typedLength))
                    m_editQuery->SetWindowText(QString::fromUtf8(toExecute.data(), static_cast<qsizetype>(got)));
            }
        }

        if (!cancelled.load())
            inWorker([&] { rc = SQLExecDirect(stmt.Get(), reinterpret_cast<SQLCHAR*>(toExecute.data()), SQL_NTS); }, true);
        if (cancelled.load()) {
            // No rows were read: the counts say so rather than keep the last run's.
            m_staticColumns->setText(IntToString(0));
            m_staticRows->setText(IntToString(0));
        }
        if (cancelled.load() && IsOdbcFailure(rc)) {
            ShowDiagnostics(rc, CancelledText(0) + u'\n', SQL_HANDLE_STMT, stmt.Get());
            return;
        }
        if (cancelled.load() && static_cast<SQLSMALLINT>(rc) != SQL_NO_DATA) {
            // Cancelled before the statement was sent, or the driver finished it anyway.
            m_editMessages->SetWindowText(CancelledText(0));
            return;
        }
        if (static_cast<SQLSMALLINT>(rc) == SQL_NO_DATA) {
            // A searched update or delete that matched no row: done, with no result set.
            m_staticColumns->setText(IntToString(0));
            m_staticRows->setText(IntToString(0));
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
        std::vector<bool> wideColumns(static_cast<size_t>(columns) + 1, false);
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
                AfxMessageBox(QStringLiteral("Error in Describing columns"), MB_OK);
                return;
            }
            if (dataType == SQL_INTEGER || dataType == SQL_SMALLINT) {
                // A column the driver cannot describe further is taken as signed.
                SQLLEN isUnsigned = SQL_FALSE;
                if (!IsOdbcFailure(SQLColAttribute(stmt.Get(), k, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned)))
                    unsignedColumns[k] = isUnsigned == SQL_TRUE;
            }
            // Precision unknown (0) or beyond a double's digits.
            wideColumns[k] = columnSize == 0 || columnSize > static_cast<SQLULEN>(DBL_DIG);
            m_listResults->ModifyStyle(0, WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT);
            m_listResults->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_HEADERDRAGDROP
                                            | LVS_EX_FULLROWSELECT);
            const char* nameText = reinterpret_cast<const char*>(name);
            size_t nameBytes = strnlen(nameText, kColumnNameSize - 1);
            if (nameLength >= kColumnNameSize)
                nameBytes = CutAtCharacter(nameText, nameBytes);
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
        std::vector<CellKind> kinds(static_cast<size_t>(columns) + 1, CellKind::Text);
        std::vector<size_t> room(static_cast<size_t>(columns) + 1, 0);
        for (int k = 1; k <= columns; ++k) {
            const int typeCode = std::atoi(m_columnInfo[k].typeCode.toLatin1().constData());
            kinds[k] = KindOf(typeCode);
            if (kinds[k] == CellKind::Integer && unsignedColumns[k])
                kinds[k] = CellKind::UnsignedInteger;
            if ((typeCode == SQL_DECIMAL || typeCode == SQL_NUMERIC) && wideColumns[k])
                kinds[k] = CellKind::Decimal;
            room[k] = RoomFor(kinds[k]);
        }

        int rows = 0;
        SQLRETURN failedFetch = SQL_SUCCESS;
        // The driver has said there are no more rows: the list is the whole result, even
        // when a cancel came while it was saying so.
        bool reachedEnd = false;
        if (columns > 0) {
            CListModel& list = *m_listResults->Model();
            SharedAppend append(list);
            FetchProgress progress(GetParentFrame());
            CellReader reader(stmt.Get());
            BlockReader block(stmt.Get());
            const bool bound = g_bRowArrayFetch && block.Bind(kinds);
            // Each row becomes one list item, its cells written straight into the list's
            // storage by the worker; this thread shows the rows as they arrive.
            const auto perCell = [&] {
                while (!cancelled.load(std::memory_order_relaxed)) {
                    rc = SQLFetch(stmt.Get());
                    const auto fetched = static_cast<SQLSMALLINT>(rc);
                    if (fetched == SQL_NO_DATA) {
                        reachedEnd = true;
                        break;
                    }
                    if (fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) {
                        failedFetch = rc;
                        break;
                    }
                    list.BeginRow(columns);
                    for (int k = 1; k <= columns; ++k) {
                        char* out = list.CellSpace(room[k]);
                        list.EndCell(reader.Read(static_cast<SQLUSMALLINT>(k), kinds[k], out));
                    }
                    list.EndRow();
                    ++rows;
                }
            };
            // The same a rowset at a time: a row the driver marks as failed ends the list
            // as a failed fetch does.
            const auto rowsets = [&] {
                while (!cancelled.load(std::memory_order_relaxed)) {
                    rc = block.Fetch();
                    const auto fetched = static_cast<SQLSMALLINT>(rc);
                    if (fetched == SQL_NO_DATA) {
                        reachedEnd = true;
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
                        for (int k = 1; k <= columns; ++k) {
                            char* out = list.CellSpace(room[k]);
                            list.EndCell(block.Cell(r, static_cast<size_t>(k), out));
                        }
                        list.EndRow();
                        ++rows;
                    }
                }
            };
            inWorker(
                [&] {
                    if (bound)
                        rowsets();
                    else
                        perCell();
                },
                false,
                [&] {
                    list.Flush();
                    progress.Show(list.RowCountAll());
                });
            append.End();
        }
        if (cancelled.load() && !reachedEnd) {
            // The rows fetched so far stay listed and counted.
            if (IsOdbcFailure(failedFetch))
                ShowDiagnostics(failedFetch, CancelledText(rows) + u'\n', SQL_HANDLE_STMT, stmt.Get());
            else
                m_editMessages->SetWindowText(CancelledText(rows));
        } else if (failedFetch != SQL_SUCCESS) {
            // The list is partial: say so, with the driver's reasons.
            ShowDiagnostics(failedFetch, QString::fromLatin1(kFetchError), SQL_HANDLE_STMT, stmt.Get());
        }
        m_staticRows->setText(IntToString(rows));
        // Some drivers take long to let go of a large result (one held whole in memory):
        // they do it on the worker, which is quicker than from this thread, while the
        // filled list and its count are already painted and the window answers.
        lock.EndCancel();
        inWorker([&] { stmt.Free(); }, false);
    });
}
