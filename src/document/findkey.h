#pragma once

#include <QString>

#include <string>
#include <string_view>

// What Find looks for in a list cell: the search text upper-cased, found in the cell's
// upper-cased text, anywhere or as a whole word (delimited by blanks or the ends of the
// text only). Cells are read as the list holds them, in UTF-8: a cell of ASCII text is
// compared byte by byte without being converted; any other cell is upper-cased whole,
// as the key was, so that case is ignored in every script.
class CFindKey final {
public:
    CFindKey(const QString& text, bool wholeWord);

    bool Matches(std::string_view utf8) const;
    const QString& Key() const { return m_strKey; }

private:
    bool MatchesAscii(std::string_view text) const;
    bool MatchesText(const QString& text) const;

    QString m_strKey;       // upper-cased
    std::string m_asciiKey; // the key's bytes when it is ASCII
    bool m_bAsciiKey;
    bool m_bWholeWord;
};
