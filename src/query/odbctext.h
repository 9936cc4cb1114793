#pragma once

#include <QByteArray>
#include <QString>

// Text crosses the ODBC boundary as UTF-8.
namespace OdbcText {

// The NUL-terminated text in a fixed buffer of `capacity` bytes. A value that the
// buffer cut short loses its trailing partial character, never gets a broken one.
QString FromBuffer(const char* buffer, qsizetype capacity);

// Drops a trailing incomplete UTF-8 sequence from `bytes`.
QByteArray CutAtCharacter(QByteArray bytes);

// TRUE when `name` holds none of the characters ODBC forbids in data-source names
// ([]{}(),;?*=!@\). Such a name would change what a "DSN=" connection string does.
bool IsValidDataSourceName(const QString& name);

// TRUE when `a` and `b` name the same data source for the driver manager, which finds a
// name's section in odbc.ini comparing bytes with only ASCII letters folded: "orders" is
// "Orders", but "ORDÉRS" is not "Ordérs", and "Orders " is not "Orders".
bool IsSameDataSourceName(const QString& a, const QString& b);

}  // namespace OdbcText
