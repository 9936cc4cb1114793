#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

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

// Significant digits of a plain decimal text ([sign] digits [. digits], blanks around it
// allowed): from the first non-zero digit to the last non-zero decimal, every digit of the
// integer part counted (a fixed-point number shows them all). -1 when `text` is not of that
// form.
int SignificantDigits(std::string_view text);

// The plain decimal `text` with exactly two decimals, as "%.2f" would print the value if a
// double held it exactly: rounded to the nearest, an exact half to the even neighbour, and
// the sign kept when the result is zero. `nonZeroBeyond` tells that digits past the end of
// `text` follow and one of them is not zero (a value read in pieces). Writes at most `room`
// bytes to `out` and returns their number; 0 when `text` is not a plain decimal or the
// result does not fit.
std::size_t TwoDecimals(std::string_view text, bool nonZeroBeyond, char* out, std::size_t room);

// Room FixedTwo may need: "%.2f" of the largest double is 312 characters.
constexpr std::size_t kFixedTwoSize = 400;

// `value` as "%.2f" prints it (the exact value rounded, an exact half to the even
// neighbour, a negative value that rounds to zero keeping its sign), written to `out`,
// which has room for kFixedTwoSize bytes; returns the number of bytes.
std::size_t FixedTwo(double value, char* out);

}  // namespace OdbcText
