#pragma once

#include "framework/controls/cellcodec.h"
#include "query/odbctext.h"

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// What the run keeps of a cell and how the list shows it. The list's storage keeps each
// value as the driver gave it (see CellKind); the text shown is made from it when a row is
// painted, exactly as reading the value into the run's fixed buffers would have made it.
namespace CellText {

constexpr SQLLEN kCellSize = 150;

// How a column's values are read, kept and shown, from its SQL type code:
//  Text, FloatText, IntegerText, Decimal: the driver's text whole (the last three are
//      numbers to a file); shown cut to its first kCellSize - 1 bytes, Decimal as two decimals.
//  Double: the 8 bytes of the binary value; shown as "%.2f".
//  Integer, UnsignedInteger: the 32 bits as their decimal text; shown so.
//  Bit: "0" or "1"; shown "No" or "Yes".
// A kept text is stored with a lead byte 0xFF when it is empty or begins with that byte, so
// that no stored bytes at all stand for NULL.
//  BinaryHex, BinaryLiteral, BinaryRaw: a binary value as the driver gives it as text (its
//      bytes in hexadecimal, as a literal X'...', or the bytes themselves), shown as Text
//      is; what leaves the program is the bytes in hexadecimal.
enum class CellKind {
    Text, Bit, Double, Decimal, Integer, UnsignedInteger, FloatText, IntegerText, BinaryHex, BinaryLiteral, BinaryRaw
};

CellKind KindOf(int typeCode);

// The codec that gives the list the meaning of a column of this kind.
const CCellCodec* CodecFor(CellKind kind);

// Kinds kept as the driver's text.
inline bool IsText(CellKind kind)
{
    return kind == CellKind::Text || kind == CellKind::Decimal || kind == CellKind::FloatText
           || kind == CellKind::IntegerText || kind == CellKind::BinaryHex || kind == CellKind::BinaryLiteral
           || kind == CellKind::BinaryRaw;
}

constexpr size_t kIntegerSize = 16;  // "%d" of a 32-bit value is at most 11
constexpr unsigned char kTextMark = 0xFF;

// Length of `text` (n bytes) without a trailing incomplete UTF-8 sequence.
size_t CutAtCharacter(const char* text, size_t n);

// The driver's name and version, under which what a probe found of it is remembered.
std::string DriverKey(SQLHDBC connection);

// IsOdbcFailure's test, written out here because it runs for every cell.
inline bool Failed(SQLRETURN rc)
{
    const auto code = static_cast<SQLSMALLINT>(rc);
    return code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO;
}

// The stored form of a kept text of n bytes at `text`, written to `out` (room n + 1).
inline size_t StoreText(const char* text, size_t n, char* out)
{
    if (n == 0 || static_cast<unsigned char>(text[0]) == kTextMark) {
        std::memmove(out + 1, text, n);
        out[0] = static_cast<char>(kTextMark);
        return n + 1;
    }
    if (out != text)
        std::memmove(out, text, n);
    return n;
}

// The kept text of stored bytes of a text kind (not NULL: `stored` is not empty).
inline std::string_view KeptText(std::string_view stored)
{
    return !stored.empty() && static_cast<unsigned char>(stored[0]) == kTextMark ? stored.substr(1) : stored;
}

// What a value shows, as read into a kCellSize buffer would show it: the text up to a NUL
// in its first kCellSize - 1 bytes, a longer one cut there on a character.
inline std::string_view ShownText(std::string_view value)
{
    if (value.empty())
        return value;
    if (value.size() < static_cast<size_t>(kCellSize))
        return value.substr(0, strnlen(value.data(), value.size()));
    const size_t length = strnlen(value.data(), static_cast<size_t>(kCellSize - 1));
    return value.substr(0, CutAtCharacter(value.data(), length));
}

// A double as "%.2f" gives it.
inline size_t DoubleText(double value, char* out)
{
    return OdbcText::FixedTwo(value, out);
}

// The 32 bits as the column holds them; signed columns as "%d".
inline size_t IntegerText(uint32_t bits, bool isUnsigned, char* out)
{
    const auto done = isUnsigned ? std::to_chars(out, out + kIntegerSize, bits)
                                 : std::to_chars(out, out + kIntegerSize, static_cast<int32_t>(bits));
    return static_cast<size_t>(done.ptr - out);
}

// A BIT read as text of `length` bytes: "0" is false; so is a single zero byte, which some
// drivers give instead of a digit (they give the byte 01 for true).
inline bool BitIsSet(const char* value, size_t length, SQLLEN indicator)
{
    return !((length == 1 && value[0] == '0') || (indicator == 1 && value[0] == '\0'));
}

// The driver's decimal text as the list shows it: through a double, as "%.2f" of it, where
// a double keeps all its digits, else rounded from the text itself. Writes to `out`
// (OdbcText::kFixedTwoSize bytes); 0 when the text is no number.
size_t DecimalText(std::string_view text, char* out);

}  // namespace CellText
