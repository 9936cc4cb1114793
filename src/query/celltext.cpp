/*
 * Stored cell bytes are given their meaning here: KindOf turns an SQL type code into a kind, and
 * CodecFor turns a kind into the codec the list uses. A codec reads the same bytes in two ways,
 * Shown for the text on screen and Kept for the typed value at full precision. No stored bytes
 * give an empty text and an empty Value in both. The results are views into the stored bytes, the
 * caller's scratch, a literal or a thread's own buffer, so they must be used before that memory
 * changes.
 */
#include "query/celltext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <system_error>

namespace CellText {

namespace {

using Type = CCellCodec::Type;

// Base of the kinds that show the driver's text; the derived codecs replace Kept alone. Shown may
// cut a long text, while Kept gives it whole.
class TextCodec : public CCellCodec {
public:
    std::string_view Shown(std::string_view stored, char*) const override { return ShownText(KeptText(stored)); }
    Value Kept(std::string_view stored, char*) const override
    {
        return stored.empty() ? Value{} : Value{Type::Text, KeptText(stored)};
    }
};

// BIGINT, TINYINT: the driver's digits are the number.
class IntegerTextCodec final : public TextCodec {
public:
    Value Kept(std::string_view stored, char*) const override
    {
        return stored.empty() ? Value{} : Value{Type::Number, KeptText(stored)};
    }
};

// The shortest text that reads back as `value`.
std::string_view Shortest(double value, char* scratch)
{
    // Without a precision, to_chars writes just the digits needed: 0.1 gives "0.1", not "0.10" or
    // a long tail.
    const auto done = std::to_chars(scratch, scratch + CCellCodec::kScratchSize, value);
    return std::string_view(scratch, static_cast<size_t>(done.ptr - scratch));
}

// from_chars takes neither blanks nor a plus sign before the number.
bool ParseDouble(std::string_view text, double& value)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // " +1.50" starts at offset 2. When nothing but blanks and signs is there, find_first_not_of
    // gives npos; the min turns that into an empty range, which fails to parse.
    const size_t start = std::min(text.find_first_not_of(" +"), text.size());
    const auto parsed = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // The whole text has to be used up: "12abc" is no number, though from_chars alone would accept
    // its 12.
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// SQL_DOUBLE shows the driver's text; what it keeps is the value that text reads as.
class FloatTextCodec final : public TextCodec {
public:
    Value Kept(std::string_view stored, char* scratch) const override
    {
        if (stored.empty())
            return {};
        const std::string_view text = KeptText(stored);
        double value = 0.0;
        // Text that is no number, or is beyond a double's range, goes out unchanged as Text and is
        // not lost.
        if (!ParseDouble(text, value))
            return {Type::Text, text};
        return {Type::Number, Shortest(value, scratch)};
    }
};

// A binary value's bytes in hexadecimal, from the form the driver gave it in.
class BinaryCodec final : public TextCodec {
public:
    explicit BinaryCodec(CellKind form) : m_form(form) {}
    // All three binary codecs share one buffer on a thread, so a view given back here lasts only
    // until the next binary value is made on that thread.
    Value Kept(std::string_view stored, char* scratch) const override
    {
        if (stored.empty())
            return {};
        std::string_view text = KeptText(stored);
        // Made in a buffer of the longest value so far, in capitals whatever the driver's.
        thread_local std::string hex;
        if (m_form != CellKind::BinaryRaw) {
            // X'4a' has 5 characters: substr(2, 2) leaves 4a, which the loop below turns into 4A.
            // X'' leaves an empty text, still distinct from NULL.
            if (m_form == CellKind::BinaryLiteral && text.size() >= 3 && (text[0] == 'X' || text[0] == 'x')
                && text[1] == '\'' && text.back() == '\'')
                text = text.substr(2, text.size() - 3);
            hex.assign(text);
            for (char& c : hex)
                c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
            return {Type::Text, hex};
        }
        // The bytes themselves: twice as long in hexadecimal.
        static const char kHex[] = "0123456789ABCDEF";
        hex.resize(2 * text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // Unsigned first: a byte of 0x80 or more could otherwise be negative and index before
            // kHex. The byte 4A gives '4' from its high half and 'A' from its low half.
            const auto b = static_cast<unsigned char>(text[i]);
            hex[2 * i] = kHex[b >> 4];
            hex[2 * i + 1] = kHex[b & 15];
        }
        (void)scratch;
        return {Type::Text, hex};
    }

private:
    CellKind m_form;
};

// Shown rounds to two decimals, while Kept passes on the driver's own digits without the blanks
// around them: " 12.3400" shows as 12.34 and is kept as 12.3400.
class DecimalCodec final : public CCellCodec {
public:
    std::string_view Shown(std::string_view stored, char* scratch) const override
    {
        if (stored.empty())
            return {};
        return std::string_view(scratch, DecimalText(KeptText(stored), scratch));
    }
    Value Kept(std::string_view stored, char*) const override
    {
        if (stored.empty())
            return {};
        std::string_view text = KeptText(stored);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        return {Type::Number, text};
    }
};

class DoubleCodec final : public CCellCodec {
public:
    std::string_view Shown(std::string_view stored, char* scratch) const override
    {
        double value = 0.0;
        // A NULL cell has no bytes, so the size test catches it; any size but 8 counts as no
        // value.
        if (stored.size() != sizeof value)
            return {};
        std::memcpy(&value, stored.data(), sizeof value);
        return std::string_view(scratch, DoubleText(value, scratch));
    }
    Value Kept(std::string_view stored, char* scratch) const override
    {
        double value = 0.0;
        if (stored.size() != sizeof value)
            return {};
        std::memcpy(&value, stored.data(), sizeof value);
        return {Type::Number, Shortest(value, scratch)};
    }
};

// INTEGER, SMALLINT: their decimal text is both what shows and the value.
class IntegerCodec final : public CCellCodec {
public:
    std::string_view Shown(std::string_view stored, char*) const override { return stored; }
    Value Kept(std::string_view stored, char*) const override
    {
        return stored.empty() ? Value{} : Value{Type::Number, stored};
    }
};

// Only a leading '0' reads as No; Kept passes that one character on as a Bool.
class BitCodec final : public CCellCodec {
public:
    std::string_view Shown(std::string_view stored, char*) const override
    {
        if (stored.empty())
            return {};
        return stored[0] == '0' ? std::string_view("No") : std::string_view("Yes");
    }
    Value Kept(std::string_view stored, char*) const override
    {
        return stored.empty() ? Value{} : Value{Type::Bool, stored.substr(0, 1)};
    }
};

}  // namespace

// Steps back over at most three continuation bytes to the lead byte and compares how many it calls
// for with how many are there. For 'a' E2 82 the lead E2 needs two and has one, so the result is
// 1; with AC added the sequence is complete and all 4 bytes stay.
size_t CutAtCharacter(const char* text, size_t n)
{
    size_t i = n;
    int continuation = 0;
    while (i > 0 && continuation < 3 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    // Empty text, or nothing but continuation bytes: there is no lead byte to cut at, so the
    // length stands.
    if (i == 0)
        return n;
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return needed > continuation ? i - 1 : n;
}

// SQL_DOUBLE is kept as text, unlike SQL_FLOAT and SQL_REAL. UnsignedInteger and the three binary
// kinds never come from here: a binary type code gives Text, and it is CellReader::BinaryForm that
// finds the driver's binary form.
CellKind KindOf(int typeCode)
{
    switch (typeCode) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return CellKind::Decimal;
    case SQL_FLOAT:
    case SQL_REAL:
        return CellKind::Double;
    case SQL_INTEGER:
    case SQL_SMALLINT:
        return CellKind::Integer;
    case SQL_BIT:
        return CellKind::Bit;
    case SQL_DOUBLE:
        return CellKind::FloatText;
    case SQL_BIGINT:
    case SQL_TINYINT:
        return CellKind::IntegerText;
    default:
        return CellKind::Text;
    }
}

// The codecs are built once, hold nothing that changes and are shared by every column of their
// kind. The pointer stays valid while the program runs and is not the caller's to delete.
const CCellCodec* CodecFor(CellKind kind)
{
    static const TextCodec text;
    static const IntegerTextCodec integerText;
    static const FloatTextCodec floatText;
    static const DecimalCodec decimal;
    static const DoubleCodec floating;
    static const IntegerCodec integer;
    static const BitCodec bit;
    static const BinaryCodec binaryHex(CellKind::BinaryHex);
    static const BinaryCodec binaryLiteral(CellKind::BinaryLiteral);
    static const BinaryCodec binaryRaw(CellKind::BinaryRaw);
    switch (kind) {
    case CellKind::BinaryHex:
        return &binaryHex;
    case CellKind::BinaryLiteral:
        return &binaryLiteral;
    case CellKind::BinaryRaw:
        return &binaryRaw;
    case CellKind::Bit:
        return &bit;
    case CellKind::Double:
        return &floating;
    case CellKind::Decimal:
        return &decimal;
    case CellKind::Integer:
    case CellKind::UnsignedInteger:
        return &integer;
    case CellKind::FloatText:
        return &floatText;
    case CellKind::IntegerText:
        return &integerText;
    default:
        return &text;
    }
}

size_t DecimalText(std::string_view text, char* out)
{
    // DBL_DIG is 15: 1234567.891 has 10 digits and goes through a double to 1234567.89, while
    // 123456789012345.678 has 18 and is rounded as text, since a double would alter its last
    // digits.
    if (OdbcText::SignificantDigits(text) <= DBL_DIG) {
        double value = 0.0;
        const size_t start = std::min(text.find_first_not_of(" +"), text.size());
        const auto parsed = std::from_chars(text.data() + start, text.data() + text.size(), value);
        // Only the error code is tested, so blanks after the digits do no harm. The 0 makes
        // DecimalCodec show an empty cell.
        if (parsed.ec != std::errc())
            return 0;
        return DoubleText(value, out);
    }
    return OdbcText::TwoDecimals(text, false, out, OdbcText::kFixedTwoSize);
}

std::string DriverKey(SQLHDBC connection)
{
    const auto info = [connection](SQLUSMALLINT what) {
        char text[256] = {};
        SQLSMALLINT length = 0;
        if (Failed(SQLGetInfo(connection, what, text, sizeof text, &length)))
            return std::string();
        return std::string(text, strnlen(text, sizeof text));
    };
    // The line break keeps name and version apart, so "ab" with "1" and "a" with "b1" make
    // different keys. A part the driver will not tell is left empty.
    return info(SQL_DRIVER_NAME) + '\n' + info(SQL_DRIVER_VER);
}

}  // namespace CellText
