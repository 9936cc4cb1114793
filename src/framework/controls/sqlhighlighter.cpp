/*
 * Splits SQL text into comments, quoted text, words, numbers and brackets one block at a time,
 * colours them, and finds the partner of a bracket at a given position. Each pass over a block
 * starts from the state the previous block ended in and stores its own end state, so a comment or
 * quoted text can run over several lines. The same pass records in the block's user data where its
 * code brackets stand. The bracket search reads only those records, so brackets in comments or
 * quotes never count, and it relies on the blocks having been highlighted first. Colours come from
 * a palette and are shifted in lightness until they contrast enough with its base colour.
 */
#include "framework/controls/sqlhighlighter.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Sorted: looked up by binary search.
constexpr std::string_view kKeywords[] = {
    "ADD",       "ALL",        "ALTER",      "AND",        "ANY",       "AS",         "ASC",        "AUTOINCREMENT",
    "AUTO_INCREMENT", "BEGIN", "BETWEEN",    "BIGINT",     "BLOB",      "BOOLEAN",    "BY",         "CALL",
    "CASCADE",   "CASE",       "CAST",       "CHAR",       "CHECK",     "COALESCE",   "COLUMN",     "COMMIT",
    "CONSTRAINT", "COUNT",     "CREATE",     "CROSS",      "CURRENT",   "DATABASE",   "DATE",       "DECIMAL",
    "DECLARE",   "DEFAULT",    "DELETE",     "DESC",       "DISTINCT",  "DO",         "DOUBLE",     "DROP",
    "ELSE",      "END",        "ESCAPE",     "EXCEPT",     "EXEC",      "EXECUTE",    "EXISTS",     "EXPLAIN",
    "FALSE",     "FETCH",      "FLOAT",      "FOR",        "FOREIGN",   "FROM",       "FULL",       "FUNCTION",
    "GRANT",     "GROUP",      "HAVING",     "IF",         "ILIKE",     "IN",         "INDEX",      "INNER",
    "INSERT",    "INT",        "INTEGER",    "INTERSECT",  "INTERVAL",  "INTO",       "IS",         "JOIN",
    "KEY",       "LEFT",       "LIKE",       "LIMIT",      "NATURAL",   "NOT",        "NULL",       "NUMERIC",
    "OFFSET",    "ON",         "OR",         "ORDER",      "OUTER",     "OVER",       "PARTITION",  "PRIMARY",
    "PROCEDURE", "REAL",       "RECURSIVE",  "REFERENCES", "RENAME",    "REPLACE",    "RETURNING",  "RETURNS",
    "REVOKE",    "RIGHT",      "ROLLBACK",   "ROW",        "ROWS",      "SCHEMA",     "SELECT",     "SET",
    "SMALLINT",  "TABLE",      "TEMPORARY",  "TEXT",       "THEN",      "TIME",       "TIMESTAMP",  "TO",
    "TRANSACTION", "TRIGGER",  "TRUE",       "TRUNCATE",   "UNION",     "UNIQUE",     "UPDATE",     "USING",
    "VALUES",    "VARCHAR",    "VIEW",       "WHEN",       "WHERE",     "WINDOW",     "WITH",       "WITHOUT",
};
// Byte order counts here: '_' sorts after the capital letters, so AUTOINCREMENT comes before
// AUTO_INCREMENT. An entry put in the wrong place stops the build instead of making lookups miss.
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));

// What a line break leaves open for the next block.
enum State { Code = 0, InComment = 1, InString = 2, InQuotedName = 3, InBackQuotedName = 4 };

// The positions in its block of the brackets that belong to the code.
class BracketData final : public QTextBlockUserData {
public:
    // Ascending, because highlightBlock appends while scanning left to right; MatchBracket walks
    // the list from either end and depends on that order.
    std::vector<int> positions;
};

bool IsOpening(QChar c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

bool IsClosing(QChar c)
{
    return c == u')' || c == u']' || c == u'}';
}

// Expects a bracket: the default branch serves '}', and any other character would come out as '{'
// too.
QChar Partner(QChar c)
{
    switch (c.unicode()) {
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'[':
        return u']';
    case u']':
        return u'[';
    case u'{':
        return u'}';
    default:
        return u'{';
    }
}

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// Digits and '$' may continue a word but not start one, so the 1 in col1 is never taken for a
// number.
bool IsWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each sRGB channel is
// made linear, then weighted by how bright it looks.
double Luminance(const QColor& color)
{
    const auto channel = [](float v) {
        return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// The closing quote of a quoted text that starts at `from` (just after an opening one),
// or -1 when the line ends first; a doubled quote stands for itself.
int QuoteEnd(const QString& text, int from, QChar quote)
{
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i) != quote)
            continue;
        // In it''s' scanned from 0, the quotes at 2 and 3 are a pair and are skipped together, and
        // the one at 5 is returned.
        if (i + 1 < text.size() && text.at(i + 1) == quote) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

}  // namespace

CSqlHighlighter::CSqlHighlighter(QTextDocument* document, const QPalette& palette) : QSyntaxHighlighter(document)
{
    SetPalette(palette);
}

CSqlHighlighter::~CSqlHighlighter() = default;

void CSqlHighlighter::SetPalette(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    m_formats[Plain] = QTextCharFormat();
    m_formats[Keyword].setForeground(Readable(palette.color(QPalette::Link), base));
    m_formats[Keyword].setFontWeight(QFont::Bold);
    // The palette names no colour for quoted text: a green, as most editors show it.
    m_formats[String].setForeground(Readable(QColor(0x00, 0x80, 0x00), base));
    m_formats[Number].setForeground(Readable(palette.color(QPalette::LinkVisited), base));
    m_formats[Comment].setForeground(Readable(palette.color(QPalette::PlaceholderText), base));
    m_formats[Comment].setFontItalic(true);
    // Text already coloured keeps its old formats until it is highlighted again.
    if (document() != nullptr)
        rehighlight();
}

// The WCAG contrast ratio. The order of the arguments does not matter; equal colours give 1, black
// on white gives 1.05 / 0.05 = 21.
double CSqlHighlighter::Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Keeps hue and saturation and moves only the lightness, stopping at the first step that reaches
// the contrast. The green 0x00, 0x80, 0x00 on white has a luminance of about 0.154, so its
// contrast is 1.05 / 0.204, about 5.1, and its lightness stays as it is.
QColor CSqlHighlighter::Readable(const QColor& wanted, const QColor& base)
{
    constexpr double kTextContrast = 4.5;
    // Near 0.18 black and white contrast about equally with the base: 0.23 / 0.05 = 4.6 against
    // 1.05 / 0.23 = 4.57. Going lighter below that value and darker from it on therefore always
    // leads towards an end that passes 4.5. The 40 steps of 0.025 cover the whole lightness range.
    const bool darkBase = Luminance(base) < 0.18;
    QColor color = wanted.toHsl();
    // Lighter on a dark base, darker on a light one, until it reads.
    for (int step = 0; step < 40 && Contrast(color, base) < kTextContrast; ++step) {
        const float lightness = color.hslSaturationF() >= 0 ? color.lightnessF() : 0.5f;
        const float next = darkBase ? std::min(1.0f, lightness + 0.025f) : std::max(0.0f, lightness - 0.025f);
        color = QColor::fromHslF(color.hslHueF(), color.hslSaturationF(), next);
    }
    return color.toRgb();
}

bool CSqlHighlighter::IsKeyword(QStringView word)
{
    // Also the size of the buffer below, so the length has to be checked before copying. The
    // longest table entry has 14 characters; a keyword longer than this limit would never be
    // found.
    constexpr qsizetype kLongest = 16;
    if (word.isEmpty() || word.size() > kLongest)
        return false;
    char upper[kLongest];
    for (qsizetype i = 0; i < word.size(); ++i) {
        // Only ASCII letters are folded to upper case. Any other character except '_' ends the
        // lookup, since no table entry contains one.
        const char16_t c = word.at(i).unicode();
        if (c >= u'a' && c <= u'z')
            upper[i] = static_cast<char>(c - u'a' + 'A');
        else if ((c >= u'A' && c <= u'Z') || c == u'_')
            upper[i] = static_cast<char>(c);
        else
            return false;
    }
    return std::binary_search(std::begin(kKeywords), std::end(kKeywords),
                              std::string_view(upper, static_cast<size_t>(word.size())));
}

void CSqlHighlighter::highlightBlock(const QString& text)
{
    const int length = static_cast<int>(text.size());
    // The cast holds only as long as nothing else sets user data of another type on this
    // document's blocks; MatchBracket makes the same assumption.
    auto* brackets = static_cast<BracketData*>(currentBlockUserData());
    if (brackets == nullptr) {
        brackets = new BracketData;
        setCurrentBlockUserData(brackets);  // the block owns it
    }
    // The object is reused when a block is highlighted again, and offsets from its earlier text
    // would be wrong.
    brackets->positions.clear();

    // Qt reports -1 for the first block, which has nothing before it; that counts as Code.
    int state = std::max(previousBlockState(), 0);
    int i = 0;
    // Carried over from the line before: a comment or a quoted text still open.
    const auto closeCarried = [&](int close, Kind kind) {
        // `close` is the index of the last character of the closing mark, or -1 if the whole line
        // stays inside. In that case the scan position goes to the end, the main loop does not
        // run, and the state passes on unchanged.
        setFormat(0, close < 0 ? length : close + 1, m_formats[kind]);
        i = close < 0 ? length : close + 1;
        state = close < 0 ? state : Code;
    };
    if (state == InComment) {
        const int close = static_cast<int>(text.indexOf(QLatin1String("*/")));
        closeCarried(close < 0 ? -1 : close + 1, Comment);
    } else if (state == InString) {
        closeCarried(QuoteEnd(text, 0, u'\''), String);
    } else if (state == InQuotedName || state == InBackQuotedName) {
        // Quoted names get no colour, but they are still skipped so that keywords, brackets or
        // comment marks inside them have no effect.
        const int close = QuoteEnd(text, 0, state == InQuotedName ? u'"' : u'`');
        i = close < 0 ? length : close + 1;
        state = close < 0 ? state : Code;
    }

    while (i < length) {
        const QChar c = text.at(i);
        if (c == u'-' && i + 1 < length && text.at(i + 1) == u'-') {
            // The rest of the line is not scanned, so an apostrophe in it opens nothing, and the
            // state stays Code for the next block.
            setFormat(i, length - i, m_formats[Comment]);
            break;
        }
        if (c == u'/' && i + 1 < length && text.at(i + 1) == u'*') {
            const int close = static_cast<int>(text.indexOf(QLatin1String("*/"), i + 2));
            const int end = close < 0 ? length : close + 2;
            setFormat(i, end - i, m_formats[Comment]);
            if (close < 0)
                state = InComment;
            i = end;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            const int close = QuoteEnd(text, i + 1, c);
            const int end = close < 0 ? length : close + 1;
            if (c == u'\'')
                setFormat(i, end - i, m_formats[String]);
            if (close < 0)
                state = c == u'\'' ? InString : c == u'"' ? InQuotedName : InBackQuotedName;
            i = end;
            continue;
        }
        if (IsWordStart(c)) {
            int end = i + 1;
            // The whole word is taken before the lookup, so SELECTED is not coloured for the
            // SELECT it starts with.
            while (end < length && IsWordPart(text.at(end)))
                ++end;
            if (IsKeyword(QStringView(text).mid(i, end - i)))
                setFormat(i, end - i, m_formats[Keyword]);
            i = end;
            continue;
        }
        if (IsDigit(c) || (c == u'.' && i + 1 < length && IsDigit(text.at(i + 1)))) {
            int end = i;
            // Digits and dots are taken in any mix, so 1.2.3 is coloured as one number.
            while (end < length && (IsDigit(text.at(end)) || text.at(end) == u'.'))
                ++end;
            if (end < length && (text.at(end) == u'e' || text.at(end) == u'E')) {
                int exponent = end + 1;
                if (exponent < length && (text.at(exponent) == u'+' || text.at(exponent) == u'-'))
                    ++exponent;
                // The exponent belongs to the number only if a digit follows: 12e-3 is taken
                // whole, while in 12e only 12 is, and the e is scanned next as a word.
                if (exponent < length && IsDigit(text.at(exponent))) {
                    end = exponent;
                    while (end < length && IsDigit(text.at(end)))
                        ++end;
                }
            }
            setFormat(i, end - i, m_formats[Number]);
            i = end;
            continue;
        }
        if (IsOpening(c) || IsClosing(c))
            brackets->positions.push_back(i);
        ++i;
    }
    // When this value differs from the one stored before, Qt highlights the next block too; that
    // is how opening or closing a comment recolours the lines below.
    setCurrentBlockState(state);
}

// Returns the bracket's document position and its partner's, {-1, -1} if there is no code bracket
// at the cursor, or {position, -1} if the bracket has no partner.
std::pair<int, int> CSqlHighlighter::MatchBracket(int position) const
{
    const QTextDocument* doc = document();
    if (doc == nullptr)
        return {-1, -1};
    // The bracket at the position, else the one just before it (the cursor after a
    // closing bracket just typed).
    int at = -1;
    // The order decides between two neighbours: in "()" with the cursor at 1, the closing bracket
    // at 1 wins over the opening one at 0.
    for (const int candidate : {position, position - 1}) {
        const QTextBlock block = doc->findBlock(candidate);
        const auto* data = block.isValid() ? static_cast<const BracketData*>(block.userData()) : nullptr;
        if (data == nullptr || candidate < 0)
            continue;
        const int offset = candidate - block.position();
        if (std::find(data->positions.begin(), data->positions.end(), offset) != data->positions.end()) {
            at = candidate;
            break;
        }
    }
    if (at < 0)
        return {-1, -1};
    const QChar bracket = doc->characterAt(at);
    const QChar partner = Partner(bracket);
    const bool forward = IsOpening(bracket);
    // The starting bracket is counted first and raises this to 1; the partner is where it returns
    // to 0. In "(a(b))" from 0 the depth goes 1, 2, 1, 0 at 0, 2, 4, 5, giving {0, 5}. Other kinds
    // of bracket are ignored, so in "([)" 0 pairs with 2.
    int depth = 0;
    QTextBlock block = doc->findBlock(at);
    bool first = true;
    while (block.isValid()) {
        const auto* data = static_cast<const BracketData*>(block.userData());
        if (data != nullptr && !data->positions.empty()) {
            const std::vector<int>& positions = data->positions;
            const int offset = at - block.position();
            const auto step = [&](int p) -> bool {
                const QChar c = doc->characterAt(block.position() + p);
                if (c == bracket)
                    ++depth;
                else if (c == partner && --depth == 0)
                    return true;
                return false;
            };
            if (forward) {
                for (const int p : positions) {
                    // Brackets on the far side of the start are left out in the starting block
                    // only; in later blocks `offset` has no meaning.
                    if (first && p < offset)
                        continue;
                    if (step(p))
                        return {at, block.position() + p};
                }
            } else {
                for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
                    if (first && *it > offset)
                        continue;
                    if (step(*it))
                        return {at, block.position() + *it};
                }
            }
        }
        first = false;
        // Without a partner the search runs on to the end or the beginning of the document.
        block = forward ? block.next() : block.previous();
    }
    return {at, -1};
}
