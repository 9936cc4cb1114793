#include "document/findkey.h"

#include <QChar>
#include <QHash>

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

// How each character of the Basic Multilingual Plane upper-cases: to one character (most),
// to several (ß to SS, the ligatures), or only through the full conversion (the byte-order
// mark, which a UTF-8 reader may drop, and upper cases beyond the plane).
struct UpperTable {
    enum Kind : unsigned char { Single, Expands, Full };
    std::vector<Kind> kinds;
    std::vector<char16_t> single;  // the upper case of a Single character
    QHash<char16_t, QString> expansions;

    static const UpperTable& Get()
    {
        static const UpperTable table = [] {
            UpperTable t;
            t.kinds.assign(0x10000, Single);
            t.single.assign(0x10000, 0);
            for (char32_t u = 0x80; u < 0x10000; ++u) {
                if (u >= 0xD800 && u < 0xE000)
                    continue;
                // The same conversion as the key's, one character at a time.
                const QString upper = QString(QChar(char16_t(u))).toUpper();
                if (upper.size() == 1 && !upper.at(0).isSurrogate()) {
                    t.single[u] = upper.at(0).unicode();
                    continue;
                }
                bool inPlane = true;
                for (const QChar c : upper)
                    inPlane = inPlane && !c.isSurrogate();
                t.kinds[u] = inPlane ? Expands : Full;
                if (inPlane)
                    t.expansions.insert(char16_t(u), upper);
            }
            t.kinds[0xFEFF] = Full;
            return t;
        }();
        return table;
    }
};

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
    if (UpperInto(utf8))
        return MatchesText(QStringView(m_upper.data(), static_cast<qsizetype>(m_nUpper)));
    return MatchesText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper());
}

bool CFindKey::UpperInto(std::string_view utf8) const
{
    const UpperTable& table = UpperTable::Get();
    // One UTF-16 unit per byte is enough unless an upper case is longer.
    if (m_upper.size() < utf8.size())
        m_upper.resize(utf8.size());
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    while (p < end) {
        const unsigned lead = *p;
        if (lead < 0x80) {
            m_upper[n++] = kAsciiUpper[lead];
            ++p;
            continue;
        }
        char32_t c;
        if (lead >= 0xC2 && lead < 0xE0) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            c = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if ((lead & 0xF0) == 0xE0) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return false;
            c = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c < 0xE000))
                return false;
            p += 3;
        } else {
            return false;  // four-byte characters and malformed bytes
        }
        switch (table.kinds[c]) {
        case UpperTable::Single:
            m_upper[n++] = table.single[c];
            break;
        case UpperTable::Expands: {
            const QString& upper = table.expansions[char16_t(c)];
            const size_t room = n + static_cast<size_t>(upper.size()) + static_cast<size_t>(end - p);
            if (m_upper.size() < room)
                m_upper.resize(room);
            for (const QChar u : upper)
                m_upper[n++] = u.unicode();
            break;
        }
        case UpperTable::Full:
            return false;
        }
    }
    m_nUpper = n;
    return true;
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

bool CFindKey::MatchesText(QStringView text) const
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
