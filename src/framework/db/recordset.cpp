/*
 * Runs a statement, copies its whole result into memory and then moves over that copy. Open
 * allocates the statement and hands the execution to ExecuteAndPosition, which lists the fields
 * through DoFieldExchange, fills m_cells and moves to the first row. The order is fixed: the field
 * list and the column count must exist before rows are read, and the rows before a move. Moves
 * change only m_nCurrent and the two end flags, then run DoFieldExchange again to load the
 * members. The statement handle is kept after reading, because IsOpen tests it.
 */
#include "framework/db/recordset.h"

#include "framework/db/database.h"
#include "framework/db/dbdiagnostics.h"
#include "framework/exceptions.h"

#include <algorithm>
#include <numeric>

namespace {

[[noreturn]] void ThrowNoCurrentRecord()
{
    throw CDBException(SQL_ERROR, QStringLiteral("Attempt to move past the end or before the beginning of the records."));
}

// The first `maxLength` characters of `text`; a surrogate pair counts as one.
QString CutToCharacters(const QString& text, int maxLength)
{
    // Counts characters but advances in UTF-16 units. For a letter, a surrogate pair and a letter,
    // a maxLength of 2 gives 3 units, so a pair is never split. An unpaired surrogate counts as
    // one character.
    qsizetype units = 0;
    for (int chars = 0; units < text.size() && chars < maxLength; ++chars) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size()
                          && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

}  // namespace

CRecordset::CRecordset(CDatabase* database) : m_pDatabase(database)
{
}

CRecordset::~CRecordset()
{
    Close();
}

void CRecordset::DoFieldExchange(CFieldExchange*)
{
}

// Returns FALSE when there is no open database or no statement can be allocated; a failure from
// execution onwards raises an exception instead. Reopening is allowed, as the earlier result is
// closed first.
BOOL CRecordset::Open(UINT openType, const char* sql, DWORD options)
{
    Close();
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen())
        return FALSE;
    SetState(int(openType), sql, options);
    if (!AllocHstmt())
        return FALSE;
    const QByteArray text = (m_strSQL.isEmpty() ? GetDefaultSQL() : m_strSQL).toUtf8();
    // The lambda holds `text` by reference, which is fine because ExecuteAndPosition has finished
    // with it before Open returns.
    return ExecuteAndPosition([&text](SQLHSTMT hstmt) {
        return SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())), SQL_NTS);
    });
}

BOOL CRecordset::ExecuteAndPosition(const std::function<SQLRETURN(SQLHSTMT)>& execute)
{
    try {
        OnSetOptions(m_hstmt);
        AllocStatusArrays();
        SQLRETURN rc;
        // An asynchronous call is polled by repeating it with the same arguments, so `execute`
        // must be repeatable.
        do {
            rc = execute(m_hstmt);
        } while (rc == SQL_STILL_EXECUTING);
        if (!Check(rc))
            ThrowDBException(rc, m_hstmt);
        AllocAndCacheFieldInfo();
        AllocRowset();
        // Goes from -1 to row 0. With no rows, 0 equals m_nRows, which sets only m_bEOF; the next
        // statement makes m_bBOF agree.
        Move(1, SQL_FETCH_NEXT);
        // An empty result is at its beginning and its end at once.
        m_bBOF = m_bEOF;
    } catch (...) {
        // The exception was built before this point, so freeing the statement does not cost it the
        // diagnostics.
        Close();
        throw;
    }
    return TRUE;
}

// May be called repeatedly or on a set that was never opened: the handle and the registration are
// each tested and then cleared. m_strSQL and the open type are left as they were.
void CRecordset::Close()
{
    if (m_hstmt != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
        m_hstmt = SQL_NULL_HSTMT;
    }
    if (m_bRegistered && m_pDatabase != nullptr)
        m_pDatabase->Unregister(this);
    m_bRegistered = false;
    Reset();
}

void CRecordset::Reset()
{
    m_fields.clear();
    m_cells.clear();
    m_fieldNull.clear();
    m_nResultColumns = 0;
    m_nRows = 0;
    // Row -1 with both flags TRUE is the state of a set without data.
    m_nCurrent = -1;
    m_bBOF = TRUE;
    m_bEOF = TRUE;
}

void CRecordset::SetState(int openType, const char* sql, DWORD options)
{
    m_nOpenType = openType;
    m_strSQL = sql != nullptr ? QString::fromUtf8(sql) : QString();
    m_dwOptions = options;
    Reset();
}

// Expects a closed set, since m_hstmt is simply overwritten. The set registers with the database
// only once it has a handle, and m_bRegistered tells Close to undo that.
BOOL CRecordset::AllocHstmt()
{
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen())
        return FALSE;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_pDatabase->m_hdbc, &hstmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        if (hstmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        return FALSE;
    }
    m_hstmt = hstmt;
    m_pDatabase->Register(this);
    m_bRegistered = true;
    return TRUE;
}

void CRecordset::OnSetOptions(SQLHSTMT)
{
    // The snapshot needs only a forward-only, read-only cursor: every driver's default.
}

// Everything is null until a row is loaded. AllocAndCacheFieldInfo sizes the array again from the
// listed fields.
void CRecordset::AllocStatusArrays()
{
    m_fieldNull.assign(m_nFields, TRUE);
}

void CRecordset::AllocAndCacheFieldInfo()
{
    m_fields.clear();
    // In this mode DoFieldExchange fills m_fields, which was cleared above so that reopening does
    // not add the fields twice.
    CFieldExchange fx(CFieldExchange::describeFields, this);
    DoFieldExchange(&fx);
    // A derived class must set m_nFields to the number of fields it exchanges; a mismatch stops
    // the opening here, before any row is read.
    if (m_fields.size() != size_t(m_nFields)) {
        throw CDBException(SQL_ERROR, QStringLiteral("The recordset exchanges %1 fields but declares %2.")
                                          .arg(m_fields.size())
                                          .arg(m_nFields));
    }
    m_fieldNull.assign(m_fields.size(), TRUE);
    SQLSMALLINT columns = 0;
    const SQLRETURN rc = SQLNumResultCols(m_hstmt, &columns);
    if (!Check(rc))
        ThrowDBException(rc);
    m_nResultColumns = columns;
}

void CRecordset::AllocRowset()
{
    const size_t fieldCount = m_fields.size();
    // SQLGetData wants ascending columns on most drivers.
    std::vector<size_t> order(fieldCount);
    // Sorts indexes and not the fields, so cells keep the order of DoFieldExchange. Fields on
    // columns 3, 1, 2 are read in the order 1, 2, 0.
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_fields[a].column < m_fields[b].column; });

    m_cells.clear();
    m_nRows = 0;
    for (;;) {
        const SQLRETURN rc = SQLFetch(m_hstmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!Check(rc))
            ThrowDBException(rc);
        const size_t base = m_cells.size();
        // The new row's cells start out null. References into m_cells are taken only after this,
        // as resizing may move the cells.
        m_cells.resize(base + fieldCount);
        const Field* previous = nullptr;
        size_t previousIndex = 0;
        for (const size_t index : order) {
            const Field& field = m_fields[index];
            Cell& cell = m_cells[base + index];
            if (field.column < 1 || field.column > m_nResultColumns) {
                // A column this driver's result lacks reads as NULL.
            } else if (previous != nullptr && previous->column == field.column) {
                // Two members may share a column. They are neighbours after the sort, and the cell
                // is copied because a column already read to its end gives SQL_NO_DATA the second
                // time.
                cell = m_cells[base + previousIndex];
            } else {
                ReadCell(field, cell);
            }
            previous = &field;
            previousIndex = index;
        }
        ++m_nRows;
    }
    // The copy is complete: the cursor is not needed any more.
    SQLFreeStmt(m_hstmt, SQL_CLOSE);
}

void CRecordset::ReadCell(const Field& field, Cell& cell)
{
    const auto column = SQLUSMALLINT(field.column);
    cell = Cell();
    if (field.kind == CFieldExchange::Kind::integer) {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_SLONG, &value, sizeof value, &indicator);
        if (rc == SQL_NO_DATA)
            return;
        if (!Check(rc))
            ThrowDBException(rc);
        if (indicator == SQL_NULL_DATA)
            return;
        cell.null = false;
        cell.number = value;
        return;
    }

    // Read the text in pieces, but no further than the longest text of `maxLength`
    // characters can reach in UTF-8.
    const qsizetype limit = field.maxLength > 0 ? qsizetype(field.maxLength) * 4 : -1;
    QByteArray bytes;
    char buffer[1024];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!Check(rc))
            ThrowDBException(rc);
        if (indicator == SQL_NULL_DATA)
            return;
        // The indicator tells the bytes left before this call, and each full piece gives 1023
        // bytes plus a terminator. A text of 2500 bytes arrives as 1023, 1023 and 454, with
        // indicators 2500, 1477 and 454.
        const bool more = rc == SQL_SUCCESS_WITH_INFO
                          && (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer));
        const qsizetype got = more ? qsizetype(sizeof buffer - 1)
                                   : std::clamp<qsizetype>(indicator, 0, qsizetype(sizeof buffer - 1));
        bytes.append(buffer, got);
        // With a maxLength of 300 the limit is 1200 bytes, so reading stops after two pieces (2046
        // bytes) and the rest is never fetched.
        if (!more || (limit >= 0 && bytes.size() > limit))
            break;
    }
    cell.null = false;
    // Decoded only once all pieces are joined, since a piece may end in the middle of a character.
    const QString text = QString::fromUtf8(bytes);
    cell.text = field.maxLength > 0 ? CutToCharacters(text, field.maxLength) : text;
}

// Works out a target row, clamps it and loads it. The refusals come before m_nCurrent changes, so
// a refused move leaves the position as it was.
void CRecordset::Move(long rows, WORD fetchType)
{
    if (!IsOpen())
        ThrowNoCurrentRecord();
    qsizetype target = m_nCurrent;
    switch (fetchType) {
    case SQL_FETCH_NEXT:
        if (m_nCurrent >= m_nRows)
            ThrowNoCurrentRecord();
        target = m_nCurrent + 1;
        break;
    case SQL_FETCH_PRIOR:
        if (m_nCurrent < 0)
            ThrowNoCurrentRecord();
        target = m_nCurrent - 1;
        break;
    case SQL_FETCH_FIRST:
        target = 0;
        break;
    case SQL_FETCH_LAST:
        target = m_nRows - 1;
        break;
    case SQL_FETCH_ABSOLUTE:
        // Positive rows count from 1 and negative ones from the end: with 5 rows, 2 gives index 1
        // and -1 gives index 4. Zero goes before the first row.
        target = rows > 0 ? qsizetype(rows) - 1 : (rows < 0 ? m_nRows + rows : -1);
        break;
    case SQL_FETCH_RELATIVE:
        if ((rows > 0 && m_nCurrent >= m_nRows) || (rows < 0 && m_nCurrent < 0))
            ThrowNoCurrentRecord();
        target = m_nCurrent + rows;
        break;
    default:
        throw CNotSupportedException();
    }
    // Overshooting is not an error: with 5 rows, a move by 3 from index 4 stops at 5, the end.
    m_nCurrent = std::clamp<qsizetype>(target, -1, m_nRows);
    m_bEOF = m_nCurrent >= m_nRows;
    m_bBOF = m_nCurrent < 0;
    // In an empty result the clamped position can satisfy only one of the two tests, so both flags
    // are set here.
    if (m_nRows == 0 && (fetchType == SQL_FETCH_FIRST || fetchType == SQL_FETCH_LAST))
        m_bBOF = m_bEOF = TRUE;
    LoadRow(m_nCurrent);
}

// Also runs when the position is before the first row or after the last, so the exchange must cope
// with having no current row.
void CRecordset::LoadRow(qsizetype)
{
    CFieldExchange fx(CFieldExchange::loadRow, this);
    DoFieldExchange(&fx);
}

// Finds the field by the address of its member, so pass the member itself and not a copy. An
// unknown address counts as null.
BOOL CRecordset::IsFieldNull(const void* field) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].value == field)
            return IsFieldNull(int(i));
    }
    return TRUE;
}

BOOL CRecordset::IsFieldNull(int index) const
{
    if (index < 0 || size_t(index) >= m_fieldNull.size())
        return TRUE;
    return m_fieldNull[size_t(index)];
}

// SQL_NO_DATA passes because a statement that affects no rows may return it. SQL_STILL_EXECUTING
// does not, so it has to be polled away first.
BOOL CRecordset::Check(SQLRETURN rc) const
{
    switch (rc) {
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
    case SQL_NO_DATA:
    case SQL_NEED_DATA:
        return TRUE;
    default:
        return FALSE;
    }
}

// Picks the most specific handle there is; with neither a statement nor an open connection the
// exception is made from a null handle.
void CRecordset::ThrowDBException(SQLRETURN rc, SQLHSTMT hstmt)
{
    const SQLHSTMT statement = hstmt != SQL_NULL_HSTMT ? hstmt : m_hstmt;
    if (statement != SQL_NULL_HSTMT)
        throw MakeDBException(rc, SQL_HANDLE_STMT, statement);
    if (m_pDatabase != nullptr && m_pDatabase->IsOpen())
        throw MakeDBException(rc, SQL_HANDLE_DBC, m_pDatabase->m_hdbc);
    throw MakeDBException(rc, SQL_HANDLE_STMT, SQL_NULL_HANDLE);
}
