#pragma once

#include "query/odbctext.h"

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

// How the run shows a cell: the same on both fetch paths (per cell and rowset). Small and
// called for every cell, so defined here.
namespace CellText {

constexpr SQLLEN kCellSize = 150;

// How a column's values are read and shown, from its SQL type code. A decimal column wider
// than a double's digits is read as the driver's text; an integer column the driver calls
// unsigned is shown unsigned.
enum class CellKind { Text, Bit, Double, Decimal, Integer, UnsignedInteger };

CellKind KindOf(int typeCode);

constexpr size_t kNumberSize = OdbcText::kFixedTwoSize;
constexpr size_t kIntegerSize = 16;  // "%d" of a 32-bit value is at most 11

// The bytes a cell of this kind may need in the list.
size_t RoomFor(CellKind kind);

// Length of `text` (n bytes) without a trailing incomplete UTF-8 sequence.
size_t CutAtCharacter(const char* text, size_t n);

// IsOdbcFailure's test, written out here because it runs for every cell.
inline bool Failed(SQLRETURN rc)
{
    const auto code = static_cast<SQLSMALLINT>(rc);
    return code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO;
}

// The text of a cell read as SQL_C_CHAR into a kCellSize buffer: cut only where the driver
// kept the first kCellSize - 1 bytes, perhaps ending inside a character.
inline size_t TextLength(const char* text, SQLLEN indicator)
{
    if (indicator >= 0 && indicator < kCellSize)
        return strnlen(text, static_cast<size_t>(indicator));
    const size_t length = strnlen(text, static_cast<size_t>(kCellSize - 1));
    return indicator == SQL_NO_TOTAL || indicator >= kCellSize ? CutAtCharacter(text, length) : length;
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
inline size_t BitText(const char* value, size_t length, SQLLEN indicator, char* out)
{
    const bool no = (length == 1 && value[0] == '0') || (indicator == 1 && value[0] == '\0');
    std::memcpy(out, no ? "No" : "Yes", 3);
    return no ? 2 : 3;
}

}  // namespace CellText
