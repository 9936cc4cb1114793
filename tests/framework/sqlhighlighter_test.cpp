// The query box shown as code: SQL coloured in readable colours, brackets paired, the
// fixed-width font, and the text the box keeps untouched by any of it.

#include "framework/controls/richeditctrl.h"
#include "framework/controls/sqlhighlighter.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <string>

namespace {

// The kind of colouring the character at `position` shows.
CSqlHighlighter::Kind KindAt(const CSqlHighlighter& highlighter, const QTextDocument& doc, int position)
{
    const QTextBlock block = doc.findBlock(position);
    const int offset = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        // A range is half open: start 0 with length 6 covers offsets 0 to 5, the letters of
        // "select".
        if (offset < range.start || offset >= range.start + range.length)
            continue;
        // Kinds are told apart by foreground colour alone. If two of them shared a colour, the one
        // earlier in this list would be reported, so the test palettes have to keep them distinct.
        for (const auto kind : {CSqlHighlighter::Keyword, CSqlHighlighter::String, CSqlHighlighter::Number,
                                CSqlHighlighter::Comment}) {
            if (range.format.foreground() == highlighter.Format(kind).foreground())
                return kind;
        }
    }
    // Reached with no range over the character, or with one whose colour belongs to none of the
    // four kinds.
    return CSqlHighlighter::Plain;
}

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    // What a light theme gives: too dark on this base unless made lighter.
    dark.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    dark.setColor(QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
    dark.setColor(QPalette::PlaceholderText, QColor(0x40, 0x40, 0x40));
    return dark;
}

// The mirror of the dark palette: the link, visited-link and placeholder colours are pale, too
// weak on white unless made darker.
QPalette LightPalette()
{
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Link, QColor(0x60, 0x90, 0xff));
    light.setColor(QPalette::LinkVisited, QColor(0xff, 0x80, 0xff));
    light.setColor(QPalette::PlaceholderText, QColor(0xc0, 0xc0, 0xc0));
    return light;
}

// The two strings run side by side, one mark for one UTF-16 unit of the decoded text rather than
// for one byte: the "ï" of "naïve" is two bytes in UTF-8 but takes one mark. The check runs as far
// as the marks go, so text beyond them is not looked at.
struct TokenCase {
    const char* text;
    const char* marked;  // the characters to look at: K keyword, S string, N number, C comment, . plain
};

// Each line of `text` is one line of a query; the marks below the characters say how
// each is coloured, '_' where it does not matter.
const TokenCase kTokens[] = {
    {"select a from t", "KKKKKK.._KKKK.."},
    {"SELECT 'from' FROM \"select\"", "KKKKKK.SSSSSS.KKKK........."},
    {"x = 12.5e-3 + .5 - 7", "....NNNNNNN._.NN._.N"},
    {"a1 t2_3 $4", "..__...._N"},
    {"-- select 1", "CCCCCCCCCCC"},
    {"1 /* from */ 2", "N.CCCCCCCCCC.N"},
    {"'it''s' from", "SSSSSSS.KKKK"},
    {"`from` [x] naïve", "......__.._____"},
};

}  // namespace

TEST(SqlHighlighter, ColoursKeywordsStringsNumbersAndComments)
{
    for (const TokenCase& c : kTokens) {
        SCOPED_TRACE(c.text);
        QPlainTextEdit edit;
        QTextDocument& doc = *edit.document();
        // Attached before the text goes in, so the colours come from the document's change.
        // Declared after the box, it is also destroyed before the document it works on.
        CSqlHighlighter highlighter(&doc, LightPalette());
        doc.setPlainText(QString::fromUtf8(c.text));
        const QString marks = QString::fromLatin1(c.marked);
        for (int i = 0; i < marks.size(); ++i) {
            if (marks[i] == u'_')
                continue;
            const auto expected = marks[i] == u'K'   ? CSqlHighlighter::Keyword
                                  : marks[i] == u'S' ? CSqlHighlighter::String
                                  : marks[i] == u'N' ? CSqlHighlighter::Number
                                  : marks[i] == u'C' ? CSqlHighlighter::Comment
                                                     : CSqlHighlighter::Plain;
            EXPECT_EQ(KindAt(highlighter, doc, i), expected) << "at " << i;
        }
    }
}

TEST(SqlHighlighter, CommentsAndStringsGoOnOverLineBreaks)
{
    QPlainTextEdit edit;  // a document laid out as the box lays it out
    QTextDocument& doc = *edit.document();
    CSqlHighlighter highlighter(&doc, LightPalette());
    // Three things run over a line break here: a block comment, a string in single quotes and a
    // name in double quotes. Each is followed by code on its closing line, which shows that the
    // state ends there too.
    doc.setPlainText("select /* one\nselect */ from\n'two\nfrom' where\n\"x\ny\" 1");
    const QString text = doc.toPlainText();
    // Finds the first match, so the searched text carries enough around it to be unique: "from'"
    // is the word inside the string, "from\n'" the keyword at the end of the second line.
    const auto at = [&](const char* what) { return static_cast<int>(text.indexOf(QString::fromLatin1(what))); };
    EXPECT_EQ(KindAt(highlighter, doc, 0), CSqlHighlighter::Keyword);
    EXPECT_EQ(KindAt(highlighter, doc, at("select */")), CSqlHighlighter::Comment);
    EXPECT_EQ(KindAt(highlighter, doc, at("from\n'")), CSqlHighlighter::Keyword);
    EXPECT_EQ(KindAt(highlighter, doc, at("from'")), CSqlHighlighter::String);
    EXPECT_EQ(KindAt(highlighter, doc, at("where")), CSqlHighlighter::Keyword);
    // A name in double quotes is neither string nor keyword, on its second line as well.
    EXPECT_EQ(KindAt(highlighter, doc, at("y\"")), CSqlHighlighter::Plain);
    EXPECT_EQ(KindAt(highlighter, doc, at(" 1") + 1), CSqlHighlighter::Number);

    // Closing the comment on the first line colours what followed it as code again.
    QTextCursor cursor(&doc);
    cursor.setPosition(at(" one"));
    cursor.insertText("*/");
    // The insertion moved everything behind it by two, so the position is looked up in the new
    // text, not in the copy taken earlier.
    EXPECT_EQ(KindAt(highlighter, doc, doc.toPlainText().indexOf("select */")), CSqlHighlighter::Keyword);
}

TEST(SqlHighlighter, ColoursReadOnLightAndDarkBases)
{
    for (const QPalette& palette : {LightPalette(), DarkPalette()}) {
        QTextDocument doc;
        CSqlHighlighter highlighter(&doc, palette);
        const QColor base = palette.color(QPalette::Base);
        for (const auto kind : {CSqlHighlighter::Keyword, CSqlHighlighter::String, CSqlHighlighter::Number,
                                CSqlHighlighter::Comment}) {
            const QColor colour = highlighter.Format(kind).foreground().color();
            // 4.5 is the contrast ratio WCAG asks for text of normal size.
            EXPECT_GE(CSqlHighlighter::Contrast(colour, base), 4.5) << kind << " " << colour.name().toStdString()
                                                                      << " on " << base.name().toStdString();
        }
    }
    // A colour that reads already is kept as it is.
    EXPECT_EQ(CSqlHighlighter::Readable(QColor(0, 0, 0xc0), Qt::white), QColor(0, 0, 0xc0));
}

TEST(SqlHighlighter, PairsTheBracketsOfTheCodeOnly)
{
    QPlainTextEdit edit;  // a document laid out as the box lays it out
    QTextDocument& doc = *edit.document();
    CSqlHighlighter highlighter(&doc, LightPalette());
    //                     0123456789012345678901234567
    doc.setPlainText(QString("f(a, (b), ')', -- )\n\"(\" )x ("));
    const QString text = doc.toPlainText();
    // The last ')' is at 24 on the second line and its partner at 1 on the first. Pairing them
    // means crossing the line break and passing over the brackets at 11, 18 and 21, which are
    // text.
    const int close = static_cast<int>(text.lastIndexOf(u')'));
    // The first number is the bracket at the caret or just before it, the second its partner; -1
    // stands for none.
    EXPECT_EQ(highlighter.MatchBracket(1), std::make_pair(1, close));
    EXPECT_EQ(highlighter.MatchBracket(close), std::make_pair(close, 1));
    EXPECT_EQ(highlighter.MatchBracket(close + 1), std::make_pair(close, 1));  // just after it
    EXPECT_EQ(highlighter.MatchBracket(5), std::make_pair(5, 7));
    EXPECT_EQ(highlighter.MatchBracket(8), std::make_pair(7, 5));
    // Inside a string, a comment or a quoted name a bracket is text.
    EXPECT_EQ(highlighter.MatchBracket(static_cast<int>(text.indexOf("')'")) + 1).first, -1);
    EXPECT_EQ(highlighter.MatchBracket(static_cast<int>(text.indexOf("-- )")) + 3).first, -1);
    EXPECT_EQ(highlighter.MatchBracket(static_cast<int>(text.indexOf("\"(\"")) + 1).first, -1);
    // One without a partner.
    EXPECT_EQ(highlighter.MatchBracket(static_cast<int>(text.size()) - 1),
              std::make_pair(static_cast<int>(text.size()) - 1, -1));
    // Position 3 is the comma after "a", with no bracket on either side of the caret.
    EXPECT_EQ(highlighter.MatchBracket(3), std::make_pair(-1, -1));
}

TEST(SqlHighlighter, KeywordsAreKnownWhateverTheirCase)
{
    for (const char* word : {"select", "SELECT", "SeLeCt", "auto_increment", "Autoincrement", "with", "add"})
        EXPECT_TRUE(CSqlHighlighter::IsKeyword(QString::fromLatin1(word))) << word;
    // Whole words count, so a part or an extension of a keyword is none. The last word starts with
    // U+017F, the long s, which Unicode case mapping turns into a plain S: case may be ignored for
    // ASCII letters only.
    for (const char* word : {"", "selects", "sel", "fr0m", "tablename", "ſelect"})
        EXPECT_FALSE(CSqlHighlighter::IsKeyword(QString::fromUtf8(word))) << word;
}

// The colours are the screen's only: the text held, its undo steps and the clipboard's
// copy are what they are in a box without them.
TEST(SqlHighlighter, TheBoxKeepsItsTextByteExact)
{
    // Mixes CRLF, lone CR, lone LF, a no-break space and U+2028. QTextDocument's plain text would
    // give back a space for U+00A0 and a line feed for U+2028, so the box has to preserve them by
    // other means.
    const QString text = QString::fromUtf8("SELECT 'a\r\nb' -- c\r\nFROM t\rWHERE x = (1)\n/* \u00a0 */\r\n\u2028end");
    CRichEditCtrl plain;
    CRichEditCtrl coloured;
    coloured.SetSqlStyle();
    ASSERT_NE(coloured.Highlighter(), nullptr);
    for (CRichEditCtrl* box : {&plain, &coloured}) {
        box->SetWindowText(text);
        // Offset 9 lies between the "a" and its CRLF, so the typing splits a line inside the
        // string.
        box->SetSel(9, 9);
        QTest::keyClicks(box, "x(");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, ")");
        // Deletes "SELECT" and brings it back with one undo, so the expected text still begins
        // with it.
        box->SetSel(0, 6);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(coloured.GetWindowText(), plain.GetWindowText());
    EXPECT_TRUE(coloured.GetWindowText().startsWith("SELECT 'ax(\r\n)\r\nb' -- c\r\nFROM t\rWHERE"))
        << coloured.GetWindowText().toStdString();
    EXPECT_TRUE(coloured.GetWindowText().endsWith(text.mid(9)));
    // Colouring that went through the undo stack would show here as extra steps compared with the
    // plain box.
    EXPECT_EQ(coloured.document()->availableUndoSteps(), plain.document()->availableUndoSteps());
    EXPECT_EQ(coloured.document()->isModified(), plain.document()->isModified());
    coloured.SetWindowText(text);
    EXPECT_EQ(coloured.GetWindowText(), text);
    EXPECT_FALSE(coloured.CanUndo());
}

TEST(SqlHighlighter, TheBoxShowsAFixedFontOfItsSizeAndMarksBrackets)
{
    QWidget form;
    QFont formFont(QStringLiteral("DejaVu Sans"));
    formFont.setPointSizeF(8);
    form.setFont(formFont);
    CRichEditCtrl box(&form);
    box.setGeometry(10, 20, 300, 80);
    box.SetSqlStyle();
    // QFontInfo names the font really in use, which can differ from the one asked for when that is
    // not installed.
    EXPECT_EQ(QFontInfo(box.font()).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    const QFontMetrics metrics(box.font());
    EXPECT_EQ(metrics.horizontalAdvance("iiiiii"), metrics.horizontalAdvance("MMMMMM"));
    EXPECT_EQ(box.font().pointSizeF(), 8);
    EXPECT_EQ(box.geometry(), QRect(10, 20, 300, 80));

    box.SetWindowText("count(x)");
    // The caret stands before the '(' at 5, so that bracket is marked first and its partner at 7
    // second.
    box.SetSel(5, 5);
    const QList<QTextEdit::ExtraSelection> marks = box.extraSelections();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].cursor.selectionStart(), 5);
    EXPECT_EQ(marks[1].cursor.selectionStart(), 7);
    box.SetSel(2, 2);
    EXPECT_TRUE(box.extraSelections().isEmpty());

    // Another palette, other colours, still readable on it.
    box.setPalette(DarkPalette());
    // Read straight after the palette change with no event loop in between, so the formats must be
    // rebuilt within that call.
    EXPECT_GE(CSqlHighlighter::Contrast(box.Highlighter()->Format(CSqlHighlighter::Keyword).foreground().color(),
                                        DarkPalette().color(QPalette::Base)),
              4.5);
}
