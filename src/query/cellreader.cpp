#include "query/cellreader.h"

#include "query/odbctext.h"

#include <sqlext.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

using CellText::CellKind;
using CellText::Failed;
using CellText::kCellSize;
using CellText::kNumberSize;

size_t CellReader::Read(SQLUSMALLINT column, CellKind kind, char* out)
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
        return CellText::BitText(out, length, m_indicator, out);
    }
    default:
        return ReadText(column, out);
    }
}

size_t CellReader::ReadText(SQLUSMALLINT column, char* out)
{
    SQLLEN& indicator = m_indicator;  // kept for the BIT test
    indicator = 0;
    out[0] = '\0';  // the storage's spare bytes may hold anything
    const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, out, kCellSize, &indicator);
    m_bHadValue = !Failed(rc) && indicator != SQL_NULL_DATA;
    if (!m_bHadValue)
        return 0;
    return CellText::TextLength(out, indicator);
}

size_t CellReader::ReadDouble(SQLUSMALLINT column, char* out)
{
    double value = 0.0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_DOUBLE, &value, 0, &indicator);
    if (Failed(rc) || indicator == SQL_NULL_DATA)
        return 0;
    return CellText::DoubleText(value, out);
}

// The driver's decimal text: through a double, as "%.2f" of it, where a double keeps all
// its digits, else rounded from the text itself.
size_t CellReader::ReadDecimal(SQLUSMALLINT column, char* out)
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
        return CellText::DoubleText(value, out);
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

size_t CellReader::ReadInteger(SQLUSMALLINT column, char* out, bool isUnsigned)
{
    SQLUINTEGER value = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_ULONG, &value, 0, &indicator);
    if (Failed(rc) || indicator == SQL_NULL_DATA)
        return 0;
    return CellText::IntegerText(static_cast<uint32_t>(value), isUnsigned, out);
}
