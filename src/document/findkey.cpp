#include "document/findkey.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<unsigned char, 128> MakeAsciiUpper()
{
    std::array<unsigned char, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return table;
}

constexpr std::array<unsigned char, 128> kAsciiUpper = MakeAsciiUpper();

bool IsAscii(std::string_view text)
{
    const char* p = text.data();
    size_t n = text.size();
    uint64_t any = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; n > 0; ++p, --n)
        any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ull) == 0;
}

bool IsAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Whether the occurrence [at, at + length) of a text of `size` characters stands as a
// word: a blank or an end of the text on either side.
template <class BlankAt>
bool IsWord(qsizetype at, qsizetype length, qsizetype size, BlankAt blankAt)
{
    return (at == 0 || blankAt(at - 1)) && (at + length == size || blankAt(at + length));
}

}  // namespace

CFindKey::CFindKey(const QString& text, bool wholeWord)
    : m_strKey(text.toUpper()), m_bAsciiKey(IsAscii(m_strKey)), m_bWholeWord(wholeWord)
{
    if (m_bAsciiKey)
        m_asciiKey = m_strKey.toStdString();
}

bool CFindKey::Matches(std::string_view utf8) const
{
    if (IsAscii(utf8)) {
        // Upper-casing ASCII text gives ASCII text: a key that is not cannot be in it.
        return m_bAsciiKey && MatchesAscii(utf8);
    }
    return MatchesText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper());
}

bool CFindKey::MatchesAscii(std::string_view text) const
{
    const size_t n = text.size();
    const size_t m = m_asciiKey.size();
    if (m > n)
        return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* k = reinterpret_cast<const unsigned char*>(m_asciiKey.data());
    auto blankAt = [t](qsizetype i) { return t[i] == ' '; };
    for (size_t at = 0; at + m <= n; ++at) {
        size_t i = 0;
        while (i < m && kAsciiUpper[t[at + i]] == k[i])
            ++i;
        if (i < m)
            continue;
        if (!m_bWholeWord || IsWord(qsizetype(at), qsizetype(m), qsizetype(n), blankAt))
            return true;
    }
    return false;
}

bool CFindKey::MatchesText(const QString& text) const
{
    auto blankAt = [&text](qsizetype i) { return text.at(i) == u' '; };
    for (qsizetype at = text.indexOf(m_strKey); at >= 0; at = text.indexOf(m_strKey, at + 1)) {
        if (!m_bWholeWord || IsWord(at, m_strKey.size(), text.size(), blankAt))
            return true;
        if (at >= text.size())
            break;
    }
    return false;
}
