#include "query/odbctext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace OdbcText {

QByteArray CutAtCharacter(QByteArray bytes)
{
    // Walk back over continuation bytes to the lead byte of the last sequence.
    qsizetype lead = bytes.size();
    int continuation = 0;
    while (lead > 0 && continuation < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return bytes;  // nothing but stray continuation bytes: not ours to repair
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    int expected = 1;
    if ((first & 0xE0) == 0xC0)
        expected = 2;
    else if ((first & 0xF0) == 0xE0)
        expected = 3;
    else if ((first & 0xF8) == 0xF0)
        expected = 4;
    if (first >= 0xC0 && continuation + 1 < expected)
        bytes.truncate(lead - 1);
    return bytes;
}

QString FromBuffer(const char* buffer, qsizetype capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return QString();
    const qsizetype length = static_cast<qsizetype>(strnlen(buffer, static_cast<size_t>(capacity)));
    return QString::fromUtf8(CutAtCharacter(QByteArray(buffer, length)));
}

namespace {

struct PlainDecimal {
    bool negative = false;
    std::string_view integer;   // without leading zeros, maybe empty
    std::string_view fraction;  // maybe empty
};

bool IsDigits(std::string_view text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool ParseDecimal(std::string_view text, PlainDecimal* parsed)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        parsed->negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view integer = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if ((integer.empty() && fraction.empty()) || !IsDigits(integer) || !IsDigits(fraction))
        return false;
    while (!integer.empty() && integer.front() == '0')
        integer.remove_prefix(1);
    parsed->integer = integer;
    parsed->fraction = fraction;
    return true;
}

}  // namespace

int SignificantDigits(std::string_view text)
{
    PlainDecimal d;
    if (!ParseDecimal(text, &d))
        return -1;
    // The integer part has no leading zeros: a non-empty one starts the significant digits.
    const std::size_t lastInFraction = d.fraction.find_last_not_of('0');
    if (!d.integer.empty()) {
        if (lastInFraction != std::string_view::npos)
            return static_cast<int>(d.integer.size() + lastInFraction + 1);
        return static_cast<int>(d.integer.size());
    }
    const std::size_t firstInFraction = d.fraction.find_first_not_of('0');
    if (firstInFraction == std::string_view::npos)
        return 0;
    return static_cast<int>(lastInFraction - firstInFraction + 1);
}

std::size_t TwoDecimals(std::string_view text, bool nonZeroBeyond, char* out, std::size_t room)
{
    PlainDecimal d;
    if (!ParseDecimal(text, &d))
        return 0;
    const std::size_t units = std::max<std::size_t>(d.integer.size(), 1);
    const std::size_t sign = d.negative ? 1 : 0;
    // Sign, a place for a carry, the integer digits, the point and two decimals.
    if (sign + 1 + units + 3 > room)
        return 0;

    // The digits kept, without the point, after the place for a carry.
    char* digits = out + sign + 1;
    std::size_t n = 0;
    if (d.integer.empty())
        digits[n++] = '0';
    for (const char c : d.integer)
        digits[n++] = c;
    for (std::size_t i = 0; i < 2; ++i)
        digits[n++] = i < d.fraction.size() ? d.fraction[i] : '0';

    // What follows decides: above a half up, below down, an exact half to the even digit.
    bool up = false;
    if (d.fraction.size() > 2) {
        const std::string_view rest = d.fraction.substr(2);
        const bool moreAfterFirst = nonZeroBeyond || rest.find_first_not_of('0', 1) != std::string_view::npos;
        if (rest.front() > '5' || (rest.front() == '5' && moreAfterFirst))
            up = true;
        else if (rest.front() == '5')
            up = (digits[n - 1] - '0') % 2 == 1;
    } else if (nonZeroBeyond) {
        return 0;  // digits follow that the text does not show: not a plain decimal
    }
    bool carry = up;
    for (std::size_t i = n; carry && i > 0; --i) {
        if (digits[i - 1] == '9') {
            digits[i - 1] = '0';
        } else {
            ++digits[i - 1];
            carry = false;
        }
    }

    // Put the point before the two decimals, then close the gap left by an unused carry place.
    const char first = digits[n - 2];
    const char second = digits[n - 1];
    digits[n - 2] = '.';
    digits[n - 1] = first;
    digits[n] = second;
    std::size_t length = sign + 1 + n + 1;
    if (carry) {
        digits[-1] = '1';
    } else {
        std::memmove(out + sign, digits, n + 1);
        --length;
    }
    if (d.negative)
        out[0] = '-';
    return length;
}

bool IsValidDataSourceName(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]{}(),;?*=!@\\");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

bool IsSameDataSourceName(const QString& a, const QString& b)
{
    // QByteArray folds ASCII letters only, as the driver manager does.
    return a.toUtf8().compare(b.toUtf8(), Qt::CaseInsensitive) == 0;
}

std::size_t FixedTwo(double value, char* out)
{
    // value * 100 rounded to an integer gives the digits. The product's own rounding can
    // matter only when it lands exactly on a half: then its exact error (from a fused
    // multiply-add) says on which side the exact product lies. Large and non-finite values
    // take the library's exact conversion. A run forms a great many of these.
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * 100.0;
    if (scaled < 0x1p43) {
        const auto whole = static_cast<uint64_t>(scaled);  // not negative: truncation is floor
        const double fraction = scaled - static_cast<double>(whole);
        bool up = fraction > 0.5;
        if (fraction == 0.5) {
            const double error = std::fma(magnitude, 100.0, -scaled);
            up = error > 0 || (error == 0 && (whole & 1) != 0);
        }
        const uint64_t hundredths = whole + (up ? 1 : 0);
        char* p = out;
        if (std::signbit(value))
            *p++ = '-';
        p = std::to_chars(p, p + kFixedTwoSize, hundredths / 100).ptr;
        const auto cents = static_cast<unsigned>(hundredths % 100);
        p[0] = '.';
        p[1] = static_cast<char>('0' + cents / 10);
        p[2] = static_cast<char>('0' + cents % 10);
        return static_cast<std::size_t>(p + 3 - out);
    }
    const auto done = std::to_chars(out, out + kFixedTwoSize, value, std::chars_format::fixed, 2);
    return static_cast<std::size_t>(done.ptr - out);
}

}  // namespace OdbcText
