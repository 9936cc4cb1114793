/*
 * Values are pulled from the statement's current row with SQLGetData and written into space that
 * CListModel hands out, each path closing with one EndCell. Text passes through up to three
 * stages: ReadText makes one short read, ReadRest relies on the length the driver reported, and
 * ReadPieces grows m_value when that length is unknown or proves too small. SQLGetData goes on
 * where the last read of the column stopped, so the return code is handed from stage to stage to
 * tell whether more is to come. BinaryForm stands apart, probing a connection with small queries
 * and remembering the answer by driver.
 */
#include "query/cellreader.h"

#include "framework/controls/listmodel.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

using CellText::CellKind;
using CellText::Failed;
using CellText::kCellSize;

namespace {

// Pieces of a long value are read this large at least.
constexpr size_t kPieceSize = size_t(64) << 10;

// The text the driver gives for the one byte 'A' (0x41) in a binary column, from the
// first of these statements that the data source takes and answers with a binary column.
CellKind TryBinaryForm(SQLHDBC connection)
{
    static const char* const kStatements[] = {"SELECT X'41'", "SELECT CAST('A' AS bytea)",
                                              "SELECT CAST('A' AS VARBINARY(1))"};
    for (const char* sql : kStatements) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (Failed(SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt)))
            return CellKind::Text;
        SQLSMALLINT type = 0;
        char text[16] = {};
        SQLLEN indicator = 0;
        // The chain stops at the first failure, so the text is judged only after a row was fetched
        // and read.
        const bool ok = !Failed(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS))
                        && !Failed(SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr))
                        && (type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY)
                        && !Failed(SQLFetch(stmt))
                        && !Failed(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &indicator));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (!ok)
            continue;
        const std::string_view got(text, strnlen(text, sizeof text));
        if (got == "41")
            return CellKind::BinaryHex;
        if (got == "X'41'" || got == "x'41'")
            return CellKind::BinaryLiteral;
        if (got == "A")
            return CellKind::BinaryRaw;
        // A spelling not known here ends the probe; the statements after this one are not tried.
        return CellKind::Text;
    }
    return CellKind::Text;
}

}  // namespace

CellKind CellReader::BinaryForm(SQLHDBC connection)
{
    static std::mutex mutex;
    static std::map<std::string, CellKind> known;
    const std::string driver = CellText::DriverKey(connection);
    // Held through the probe as well, so two threads that meet the same new driver do not both run
    // it.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(driver);
    if (found != known.end())
        return found->second;
    // Kept only once found out: a failure may be the data source's for now.
    const CellKind form = TryBinaryForm(connection);
    // An answer of Text is therefore probed again on the next call.
    if (form != CellKind::Text)
        known.emplace(driver, form);
    return form;
}

void CellReader::Read(SQLUSMALLINT column, CellKind kind, CListModel& list)
{
    switch (kind) {
    case CellKind::Double: {
        double value = 0.0;
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_DOUBLE, &value, 0, &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA) {
            list.EndCell(0);
            return;
        }
        // Copied as bytes, so the cell space need not be aligned for a double.
        std::memcpy(list.CellSpace(sizeof value), &value, sizeof value);
        list.EndCell(sizeof value);
        return;
    }
    case CellKind::Integer:
    case CellKind::UnsignedInteger: {
        SQLUINTEGER value = 0;
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_ULONG, &value, 0, &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA) {
            list.EndCell(0);
            return;
        }
        char* out = list.CellSpace(CellText::kIntegerSize);
        // The same 32 bits read differently by kind: FFFFFFFF becomes "-1" for Integer and
        // "4294967295" for UnsignedInteger.
        list.EndCell(CellText::IntegerText(static_cast<uint32_t>(value), kind == CellKind::UnsignedInteger, out));
        return;
    }
    case CellKind::Bit: {
        char text[kCellSize];
        text[0] = '\0';
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, text, kCellSize, &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA) {
            list.EndCell(0);
            return;
        }
        // A driver that gives a zero byte for false yields length 0 with indicator 1, which
        // BitIsSet takes as false; the byte 01 yields length 1 and is stored as '1'.
        const size_t length = indicator >= 0 && indicator < kCellSize ? strnlen(text, static_cast<size_t>(indicator))
                                                                       : strnlen(text, kCellSize - 1);
        char* out = list.CellSpace(1);
        out[0] = CellText::BitIsSet(text, length, indicator) ? '1' : '0';
        list.EndCell(1);
        return;
    }
    default:
        ReadText(column, list);
        return;
    }
}

void CellReader::ReadText(SQLUSMALLINT column, CListModel& list)
{
    // Most values fit the first read, made straight into the storage.
    char* out = list.CellSpace(static_cast<size_t>(kCellSize) + 1);
    // If the driver writes nothing, the length found below is 0 and not that of older bytes in the
    // storage.
    out[0] = '\0';
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, out, kCellSize, &indicator);
    if (Failed(rc) || indicator == SQL_NULL_DATA) {
        list.EndCell(0);
        return;
    }
    // The indicator leaves out the closing NUL: 149 fits the 150-byte read, while 150 means one
    // byte is still to come.
    if (indicator >= 0 && indicator < kCellSize) {
        // Stored in place: a plain value does not move, one that begins with FF shifts up by a
        // byte, and an empty one becomes the single byte FF.
        list.EndCell(CellText::StoreText(out, static_cast<size_t>(indicator), out));
        return;
    }
    ReadRest(column, out, strnlen(out, kCellSize - 1), rc, indicator, list);
}

void CellReader::ReadRest(SQLUSMALLINT column, const char* head, size_t first, SQLRETURN rc, SQLLEN total,
                          CListModel& list)
{
    // A total below what has already arrived cannot be relied on for sizing the cell, so it is
    // treated like an unknown one.
    if (total == SQL_NO_TOTAL || total < static_cast<SQLLEN>(first)) {
        m_value.assign(head, first);
        ReadPieces(column, rc, list);
        return;
    }
    // The driver says how long the value is: the rest is read straight into the storage,
    // after the first piece (copied aside first: it may lie where the cell now goes).
    char start[kCellSize];
    std::memcpy(start, head, std::min(first, sizeof start));
    const size_t length = static_cast<size_t>(total);
    const size_t mark = static_cast<unsigned char>(start[0]) == CellText::kTextMark ? 1 : 0;
    // Room for the mark, the value and the NUL the driver adds: a value of 1000 bytes that begins
    // with FF takes 1002.
    char* out = list.CellSpace(mark + length + 1);
    if (mark != 0)
        out[0] = static_cast<char>(CellText::kTextMark);
    std::memcpy(out + mark, start, first);
    size_t have = first;
    while (static_cast<SQLSMALLINT>(rc) == SQL_SUCCESS_WITH_INFO && have < length) {
        SQLLEN indicator = 0;
        // What is missing plus its NUL: with 149 of 1000 bytes in place, 852.
        const size_t room = length - have + 1;
        rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, out + mark + have, static_cast<SQLLEN>(room), &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA)
            break;
        // The indicator tells what was left before this read. Below the room offered, all of it
        // arrived; otherwise the piece was cut and its length is found from the NUL.
        have += indicator >= 0 && static_cast<size_t>(indicator) < room ? static_cast<size_t>(indicator)
                                                                       : strnlen(out + mark + have, room - 1);
    }
    // A later piece that fails does not void the value: the bytes that came before it are stored.
    if (static_cast<SQLSMALLINT>(rc) != SQL_SUCCESS_WITH_INFO) {
        list.EndCell(mark + have);
        return;
    }
    // More than the driver said: the rest in pieces.
    m_value.assign(out + mark, have);
    // The copy was taken without the mark, because StoreText sets it again at the end of
    // ReadPieces.
    ReadPieces(column, rc, list);
}

// Reads on while the driver says there is more, after what m_value holds, then stores it.
void CellReader::ReadPieces(SQLUSMALLINT column, SQLRETURN rc, CListModel& list)
{
    while (static_cast<SQLSMALLINT>(rc) == SQL_SUCCESS_WITH_INFO) {
        const size_t at = m_value.size();
        // Each piece brings at most 65535 bytes and a NUL; the next one is written over that NUL.
        m_value.resize(at + kPieceSize);
        SQLLEN indicator = 0;
        rc = SQLGetData(m_hStmt, column, SQL_C_CHAR, m_value.data() + at, static_cast<SQLLEN>(kPieceSize), &indicator);
        if (Failed(rc) || indicator == SQL_NULL_DATA) {
            // Drops the filler that resize added, so only bytes really read are stored.
            m_value.resize(at);
            break;
        }
        const size_t got = indicator >= 0 && indicator < static_cast<SQLLEN>(kPieceSize)
                               ? static_cast<size_t>(indicator)
                               : strnlen(m_value.data() + at, kPieceSize - 1);
        m_value.resize(at + got);
    }
    char* out = list.CellSpace(m_value.size() + 1);
    list.EndCell(CellText::StoreText(m_value.data(), m_value.size(), out));
    // Past 16 MiB the buffer is given back, which clear() would not do; a smaller one is kept for
    // the next long value.
    if (m_value.capacity() > (size_t(16) << 20))
        std::string().swap(m_value);
}
