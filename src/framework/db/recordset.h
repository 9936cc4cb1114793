#pragma once

#include "framework/afx.h"
#include "framework/db/fieldexchange.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include <functional>
#include <vector>

class CDatabase;

// A recordset over one statement of a CDatabase. It is a snapshot: opening it reads
// the whole result into memory (each cell with SQLGetData), so every move works on any
// driver, forward-only cursors included. Fields are exchanged by DoFieldExchange.
class CRecordset {
public:
    enum OpenType { dynaset = 0, snapshot = 1, forwardOnly = 2, dynamic = 3 };
    enum OpenOptions { none = 0x0, appendOnly = 0x1, readOnly = 0x4, executeDirect = 0x2000 };

    explicit CRecordset(CDatabase* database = nullptr);
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Runs `sql` (GetDefaultSQL() when null) and takes the snapshot.
    virtual BOOL Open(UINT openType = snapshot, const char* sql = nullptr, DWORD options = none);
    virtual void Close();
    BOOL IsOpen() const { return m_hstmt != SQL_NULL_HSTMT; }

    // `fetchType` SQL_FETCH_NEXT, _PRIOR, _FIRST, _LAST, _ABSOLUTE (row `rows`, from 1) or
    // _RELATIVE (by `rows`). Moving on from the end (or back from the beginning) raises
    // CDBException, as there is no row to move from.
    void Move(long rows, WORD fetchType = SQL_FETCH_RELATIVE);
    void MoveNext() { Move(1, SQL_FETCH_NEXT); }
    void MovePrev() { Move(-1, SQL_FETCH_PRIOR); }
    void MoveFirst() { Move(1, SQL_FETCH_FIRST); }
    void MoveLast() { Move(-1, SQL_FETCH_LAST); }
    BOOL IsEOF() const { return m_bEOF; }
    BOOL IsBOF() const { return m_bBOF; }
    // The field whose member is at `field`, or the field with index `index` (from 0).
    BOOL IsFieldNull(const void* field) const;
    BOOL IsFieldNull(int index) const;
    long GetRecordCount() const { return long(m_nRows); }

    virtual QString GetDefaultConnect() { return QStringLiteral("ODBC;"); }
    virtual QString GetDefaultSQL() { return QString(); }
    virtual void DoFieldExchange(CFieldExchange* fx);

    // The steps of opening, for sets that open on something other than SQL text.
    void SetState(int openType, const char* sql, DWORD options);
    BOOL AllocHstmt();
    virtual void OnSetOptions(SQLHSTMT hstmt);
    void AllocStatusArrays();
    // Lists the fields and checks them against the statement's result columns.
    void AllocAndCacheFieldInfo();
    // Reads the whole result into the snapshot and closes the statement's cursor.
    void AllocRowset();
    // The rest of opening once the statement is allocated: options, `execute` (repeated
    // while the driver is still executing), the snapshot, the first row. Any exception
    // closes the set and passes on.
    BOOL ExecuteAndPosition(const std::function<SQLRETURN(SQLHSTMT)>& execute);
    // TRUE for SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA and SQL_NEED_DATA.
    BOOL Check(SQLRETURN rc) const;
    // Raises the CDBException for `rc` with the diagnostics of `hstmt` (this set's
    // statement when null, the database's connection when there is none).
    [[noreturn]] void ThrowDBException(SQLRETURN rc, SQLHSTMT hstmt = SQL_NULL_HSTMT);

    UINT m_nFields = 0;
    SQLHSTMT m_hstmt = SQL_NULL_HSTMT;
    CDatabase* m_pDatabase;
    BOOL m_bBOF = TRUE;
    BOOL m_bEOF = TRUE;
    int m_nOpenType = snapshot;
    DWORD m_dwOptions = none;
    QString m_strSQL;

private:
    friend class CFieldExchange;
    friend class CDatabase;
    struct Field {
        CFieldExchange::Kind kind;
        int column;     // result column, from 1
        int maxLength;  // characters, text only
        void* value;    // the member
        QString name;
    };
    struct Cell {
        bool null = true;
        SQLINTEGER number = 0;
        QString text;
    };

    void ReadCell(const Field& field, Cell& cell);
    void LoadRow(qsizetype row);
    void Reset();

    std::vector<Field> m_fields;
    std::vector<Cell> m_cells;       // m_fields.size() cells per row, row after row
    std::vector<BOOL> m_fieldNull;   // per field, for the current row
    SQLSMALLINT m_nResultColumns = 0;
    qsizetype m_nRows = 0;
    qsizetype m_nCurrent = -1;       // -1 before the first row, m_nRows after the last
    bool m_bRegistered = false;
};
