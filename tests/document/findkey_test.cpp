// The key Find compares list cells with: case ignored in every script, whole words
// delimited by blanks only, whatever bytes the cell holds.

#include "document/findkey.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Runs a table of cell and key pairs through CFindKey and compares each answer with the expected
// one. The test builds a key from a row's text and whole-word flag, then hands it the cell as the
// raw bytes written in the table. Rows share no state, so their order does not matter.
struct KeyCase {
    const char* name;
    const char* cell;  // UTF-8, as the list holds it
    const char* text;
    bool wholeWord;
    bool matches;
};

class FindKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FindKeyTest, MatchesAsTheUpperCasedTexts)
{
    const KeyCase& c = GetParam();
    // The key is decoded to a QString, while the cell stays bytes, so a lone FF or a cut character
    // reaches Matches undecoded.
    const CFindKey key(QString::fromUtf8(c.text), c.wholeWord);
    EXPECT_EQ(key.Matches(std::string_view(c.cell)), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindKeyTest,
    ::testing::Values(
        KeyCase{"AsciiAnyCase", "Big Cat Food", "cAT f", false, true},
        KeyCase{"AsciiWholeWordInside", "BIG CAT FOOD", "cat", true, true},
        KeyCase{"AsciiPunctuationIsNoDelimiter", "CAT,", "cat", true, false},
        KeyCase{"AsciiPartOfAWord", "x cats", "CAT", true, false},
        KeyCase{"AsciiKeyLongerThanTheCell", "ca", "cat", false, false},
        KeyCase{"LatinWithDiaeresis", "naïve", "NAÏVE", false, true},
        KeyCase{"AsciiKeyInANonAsciiCell", "naïve CAT", "cat", true, true},
        KeyCase{"NonAsciiKeyInAnAsciiCell", "naive", "naïve", false, false},
        KeyCase{"Greek", "ΣΊΣΥΦΟΣ", "σίσυφος", false, true},
        KeyCase{"CyrillicWholeWordAtTheEnd", "Привет мир", "МИР", true, true},
        KeyCase{"CyrillicInsideAWord", "Привет мир", "ИВЕ", true, false},
        KeyCase{"ThreeByteCharacters", "日本語テキスト", "テキ", false, true},
        KeyCase{"TitleCaseLetter", "ǅemal", "ǆEMAL", false, true},
        KeyCase{"SharpSInTheCell", "Straße", "STRASSE", false, true},
        KeyCase{"SharpSInTheKey", "STRASSE", "straße", false, true},
        KeyCase{"Ligature", "ﬁle", "FILE", true, true},
        KeyCase{"DottedCapitalI", "İstanbul", "istanbul", false, false},
        KeyCase{"BeyondTheBasicPlane", "emoji \xF0\x9F\x98\x80 cat", "CAT", true, true},
        KeyCase{"BytesThatAreNotUtf8", "bad \xFF cat", "cat", true, true},
        KeyCase{"CutCharacterAtTheEnd", "cat \xD0", "CAT", true, true},
        // ΐ and ΰ: two bytes each, three characters in upper case.
        KeyCase{"UpperCaseLongerThanTheBytesThenText", "ΐ then the rest of the cell", "CELL", true, true},
        KeyCase{"UpperCasesLongerThanTheBytes", "ΰΐ ΐΰ", "ΐΰ", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One key reads cell after cell into the buffer it keeps: a cell whose upper case is
// longer than its bytes, after a shorter cell has left room in that buffer.
TEST(FindKeyBuffer, AnUpperCaseLongerThanTheCellAfterAnotherCell)
{
    const CFindKey key(QStringLiteral("tail"), true);
    std::string first;
    for (int i = 0; i < 100; ++i)
        first += "é";
    EXPECT_FALSE(key.Matches(first));
    // 300 bytes, 340 characters in upper case: more than the cell's bytes, less than the
    // buffer's capacity after the first cell.
    std::string growing;
    for (int i = 0; i < 40; ++i)
        growing += "ΐ";
    growing += ' ' + std::string(214, 'x') + " tail";
    EXPECT_TRUE(key.Matches(growing));
    EXPECT_FALSE(key.Matches(first));
}

}  // namespace
