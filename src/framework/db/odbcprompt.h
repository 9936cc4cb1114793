#pragma once

#include "framework/afx.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <QStringList>

class QWidget;

// SQLDriverConnect with the driver manager's prompting done by the program, since the
// driver manager here shows no dialogs. Call it instead of SQLDriverConnect; the
// arguments are SQLDriverConnect's, with `owner` (may be null) in place of the window
// handle, which is never passed on (an incomplete string would make the driver manager
// take it for its GUI plug-in). The driver manager itself is always called with
// SQL_DRIVER_NOPROMPT.
//
// With a prompting `completion` (anything but SQL_DRIVER_NOPROMPT):
// - a string that names no data source (empty, or no DSN value, DRIVER or FILEDSN) shows
//   "Select Data Source" first; its choice connects as "DSN=<name>" with the string's other
//   attributes kept. Cancel: SQL_NO_DATA, and the handle was not used.
// - a connection refused for its credentials (SQLSTATE 28000, or 08001 whose text says
//   "password authentication failed" or "no password supplied") shows the "Login" dialog and
//   tries again with UID and PWD from it, as often as the credentials are refused. Cancel:
//   SQL_NO_DATA; the diagnostics of the last refused attempt stay on the handle.
// With SQL_DRIVER_NOPROMPT the call is SQLDriverConnect's.
//
// The steps are CConnectPrompts' (framework/db/connectprompts.h): a named data source with
// no password in the string is tried first with the credentials kept for this session or in
// the desktop's secret store, and what the login dialog takes is kept there once it connects.
//
// The output buffer is left empty ("") whenever the result is a failure. The user name and
// password from the login dialog go only into the connection string, in braces with '}'
// doubled, so that nothing typed there can add attributes; the password is never written
// anywhere and our copies of it are overwritten after use. The completed string the driver
// returns may hold it (it is the caller's, in memory only).
//
// Tests answer the dialogs with a CDialogAnswerer (framework/dialogs/dialoganswerer.h): the
// select dialog is CSelectDataSourceDialog (template 30100: lists 1001 user, 1002 system,
// button 1003 "New..."), the data-source form CDataSourceFormDialog (30101: name 1011,
// driver 1012, settings 1013) and the login dialog CLoginDialog (30102: data source
// 1021, user 1022, password 1023, failure text 1024).
SQLRETURN AfxDriverConnect(SQLHDBC hdbc, QWidget* owner, const QString& inConnect, char* outBuffer,
                           SQLSMALLINT outBufferLength, SQLSMALLINT* outLength, SQLUSMALLINT completion);
// The same with the driver manager's buffer type.
inline SQLRETURN AfxDriverConnect(SQLHDBC hdbc, QWidget* owner, const QString& inConnect, SQLCHAR* outBuffer,
                                  SQLSMALLINT outBufferLength, SQLSMALLINT* outLength, SQLUSMALLINT completion)
{
    return AfxDriverConnect(hdbc, owner, inConnect, reinterpret_cast<char*>(outBuffer), outBufferLength, outLength,
                            completion);
}

// The pieces of connection-string handling it uses.
namespace OdbcConnectString {
// `value` as an attribute value: as it is when plain, else in braces with '}' doubled.
QString QuoteValue(const QString& value);
// The attributes of `connect` in order, each "key=value" as written (braces kept).
QStringList Split(const QString& connect);
// The key of one attribute as written by Split ("" when it has none).
QString KeyOf(const QString& attribute);
// The value of `key` (any case; braces removed, '}}' undone); `found` tells if present.
QString Value(const QString& connect, const QString& key, bool* found = nullptr);
// `connect` without the attributes named in `keys` (any case).
QString Without(const QString& connect, const QStringList& keys);
// Whether `connect` names a data source: a non-empty DSN, a DRIVER or a FILEDSN.
bool NamesDataSource(const QString& connect);
}  // namespace OdbcConnectString

// Whether one diagnostic record says the credentials were missing or refused.
bool IsCredentialRecord(const QString& sqlState, const QString& text);
// Whether the diagnostics on the handle say the credentials were missing or refused.
// `failureText` receives the message of the record that says so.
bool IsCredentialFailure(SQLSMALLINT handleType, SQLHANDLE handle, QString* failureText = nullptr);
