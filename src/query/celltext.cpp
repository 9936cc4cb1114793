#include "query/celltext.h"

namespace CellText {

size_t CutAtCharacter(const char* text, size_t n)
{
    size_t i = n;
    int continuation = 0;
    while (i > 0 && continuation < 3 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0)
        return n;
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return needed > continuation ? i - 1 : n;
}

CellKind KindOf(int typeCode)
{
    switch (typeCode) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
        return CellKind::Double;
    case SQL_INTEGER:
    case SQL_SMALLINT:
        return CellKind::Integer;
    case SQL_BIT:
        return CellKind::Bit;
    default:
        return CellKind::Text;
    }
}

size_t RoomFor(CellKind kind)
{
    switch (kind) {
    case CellKind::Double:
    case CellKind::Decimal:
        return kNumberSize;
    case CellKind::Integer:
    case CellKind::UnsignedInteger:
        return kIntegerSize;
    default:
        return static_cast<size_t>(kCellSize);
    }
}

}  // namespace CellText
