#pragma once

#include "framework/afx.h"

#include <sql.h>
#include <sqlext.h>

#include <QList>
#include <QString>

#include <functional>

class CRecordset;

// An ODBC connection of the framework's database classes. It owns its environment and
// connection handles; closing (or destroying) it closes every recordset still open on it.
class CDatabase {
public:
    enum OpenOptions { openExclusive = 0x0001, openReadOnly = 0x0002, useCursorLib = 0x0004,
                       noOdbcDialog = 0x0008, forceOdbcDialog = 0x0010 };

    CDatabase();
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // `connect` starts with "ODBC;" in any case. A `dsn` that is not empty is put in front
    // as a braced DSN= attribute. Exclusive access is not supported (CNotSupportedException).
    // `useCursorLib` is accepted and ignored: recordsets take a static copy of their result
    // themselves, so no driver-manager cursor library is needed. FALSE when the user
    // cancels a prompt; CDBException with the connection's diagnostics otherwise.
    virtual BOOL Open(const char* dsn, BOOL exclusive = FALSE, BOOL readOnly = FALSE,
                      const QString& connect = QStringLiteral("ODBC;"), BOOL useCursorLib = TRUE);
    BOOL OpenEx(const QString& connect, DWORD options = 0);
    // Makes the connections of Open and OpenEx in place of the prompting SQLDriverConnect on
    // this thread (e.g. on a worker while the window answers): connects `hdbc` (allocated on
    // `henv`) with `connect` and the driver-completion mode, giving the completed string; SQL_NO_DATA
    // when cancelled. It may leave both handles null: they are not the database's any more.
    using Connector = std::function<SQLRETURN(SQLHENV& henv, SQLHDBC& hdbc, const QString& connect,
                                              QString& completed, SQLUSMALLINT completion)>;
    void SetConnector(Connector connector) { m_connector = std::move(connector); }
    // Closes every recordset still open on this database, then the connection.
    virtual void Close();
    BOOL IsOpen() const { return m_hdbc != SQL_NULL_HDBC; }
    // "ODBC;" and the connection string that the driver completed (held in memory only).
    const QString& GetConnect() const { return m_strConnect; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    // The recordsets open on this database now.
    qsizetype OpenRecordsetCount() const { return m_recordsets.size(); }

    SQLHDBC m_hdbc = SQL_NULL_HDBC;

private:
    friend class CRecordset;
    void Register(CRecordset* set);
    void Unregister(CRecordset* set);
    QList<CRecordset*> m_recordsets;
    QString m_strConnect;
    SQLHENV m_henv = SQL_NULL_HENV;
    BOOL m_bReadOnly = FALSE;
    Connector m_connector;
};
