#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

// What Find looks for in a list cell: the search text upper-cased, found in the cell's
// upper-cased text, anywhere or as a whole word (delimited by blanks or the ends of the
// text only). Cells are read as the list holds them, in UTF-8, without a string made for
// each: ASCII text is compared byte by byte; other text is upper-cased character by
// character, as the key was, into a buffer kept for the next cell, so that case is ignored
// in every script. A cell that only the full conversion reads as the list shows it (bytes
// that are not UTF-8, characters beyond the Basic Multilingual Plane) is converted whole.
class CFindKey final {
public:
    CFindKey(const QString& text, bool wholeWord);

    bool Matches(std::string_view utf8) const;
    const QString& Key() const { return m_strKey; }

private:
    bool MatchesAscii(std::string_view text) const;
    bool MatchesText(QStringView text) const;
    // The cell upper-cased into m_upper; false when it needs the full conversion.
    bool UpperInto(std::string_view utf8) const;

    QString m_strKey;       // upper-cased
    std::string m_asciiKey; // the key's bytes when it is ASCII
    bool m_bAsciiKey;
    bool m_bWholeWord;
    mutable std::vector<char16_t> m_upper;
    mutable size_t m_nUpper = 0;
};
