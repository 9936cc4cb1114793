#pragma once

#include "framework/afx.h"

#include <sql.h>
#include <sqlext.h>

#include <QList>
#include <QString>

class CRecordset;

// An ODBC connection of the framework's database classes.
class CDatabase {
public:
    enum OpenOptions { openExclusive = 0x0001, openReadOnly = 0x0002, useCursorLib = 0x0004,
                       noOdbcDialog = 0x0008, forceOdbcDialog = 0x0010 };

    CDatabase();
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // `connect` starts with "ODBC;" in any case. FALSE when the user cancels a prompt;
    // CDBException for a failed connection.
    virtual BOOL Open(const char* dsn, BOOL exclusive = FALSE, BOOL readOnly = FALSE,
                      const QString& connect = QStringLiteral("ODBC;"), BOOL useCursorLib = TRUE);
    BOOL OpenEx(const QString& connect, DWORD options = 0);
    // Closes every recordset still open on this database, then the connection.
    virtual void Close();
    BOOL IsOpen() const { return m_hdbc != SQL_NULL_HDBC; }
    const QString& GetConnect() const { return m_strConnect; }

    SQLHDBC m_hdbc = SQL_NULL_HDBC;

private:
    friend class CRecordset;
    void Register(CRecordset* set);
    void Unregister(CRecordset* set);
    QList<CRecordset*> m_recordsets;
    QString m_strConnect;
};
