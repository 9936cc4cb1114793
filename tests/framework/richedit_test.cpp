/*
 * Drives a CRichEditCtrl with synthetic keys, the clipboard and its own calls, then compares the
 * text it holds with the text it shows. GetWindowText gives the held text, with its line breaks
 * and special blanks as they were set, while toPlainText and document() give what the Qt document
 * displays. The two must stay in step through typing, pasting, undo and redo. Every test builds
 * its own control, so only the clipboard is shared, and each paste is preceded by filling it.
 */
#include "framework/controls/richeditctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <functional>

// With the mask at its initial 0, neither setting the text nor typing emits change; once
// ENM_CHANGE is set, both do.
TEST(RichEdit, ChangeNotificationOnlyWithTheEventMask)
{
    CRichEditCtrl edit;
    QSignalSpy spy(&edit, &CRichEditCtrl::change);
    edit.SetWindowText("select 1");
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(spy.count(), 0);

    // SetEventMask returns the mask it replaces, hence 0 here.
    EXPECT_EQ(edit.SetEventMask(edit.GetEventMask() | ENM_CHANGE), 0u);
    EXPECT_EQ(edit.GetEventMask(), ENM_CHANGE);
    edit.SetWindowText("select 2");  // set text notifies too
    EXPECT_EQ(spy.count(), 1);
    // Each typed character notifies by itself, so two keys take the count from 1 to 3.
    QTest::keyClicks(&edit, "ab");
    EXPECT_EQ(spy.count(), 3);
    edit.SetWindowText(QString());
    EXPECT_EQ(spy.count(), 4);

    edit.SetEventMask(0);
    edit.SetWindowText("quiet");
    EXPECT_EQ(spy.count(), 4);
}

TEST(RichEdit, TextUndoSelectionAndReadOnly)
{
    CRichEditCtrl edit;
    edit.SetWindowText("line one\nline two");
    EXPECT_EQ(edit.GetWindowText(), "line one\nline two");
    // 8 characters, one break and 8 more make 17. Setting the text leaves nothing to undo, so
    // CanUndo turns true only with the typed key.
    EXPECT_EQ(edit.GetWindowTextLength(), 17);
    EXPECT_FALSE(edit.CanUndo());
    QTest::keyClicks(&edit, "z");
    EXPECT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.GetWindowText(), "line one\nline two");
    // The end is exclusive: 5 to 8 covers "one", after the five characters of "line ".
    edit.SetSel(5, 8);
    long start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 8);
    edit.SetSel(0, -1);  // -1: to the end
    edit.GetSel(start, end);
    EXPECT_EQ(end, 17);
    // The whole text is still selected here, so a key that got through would replace all of it,
    // not just add a letter.
    edit.SetReadOnly();
    QTest::keyClicks(&edit, "q");
    EXPECT_EQ(edit.GetWindowText(), "line one\nline two");
}

TEST(RichEdit, PasteKeepsOnlyThePlainText)
{
    CRichEditCtrl edit;
    // The clipboard takes ownership of the QMimeData, so the test must not delete it.
    auto* data = new QMimeData;
    data->setHtml("<b>bold</b> <i>words</i>");
    data->setText("bold words");
    QApplication::clipboard()->setMimeData(data);
    edit.Paste();
    EXPECT_EQ(edit.GetWindowText(), "bold words");
    EXPECT_FALSE(edit.document()->toHtml().contains("font-weight:700"));

    auto* htmlOnly = new QMimeData;
    // With HTML alone there is no plain text to take, and the paste must leave the text as it was,
    // without an "x".
    htmlOnly->setHtml("<b>x</b>");
    QApplication::clipboard()->setMimeData(htmlOnly);
    edit.Paste();
    EXPECT_EQ(edit.GetWindowText(), "bold words");
}

TEST(RichEdit, BackgroundColour)
{
    CRichEditCtrl edit;
    // Read from the control, since the system colour depends on the palette. SetBackgroundColor
    // returns the colour it replaces, and with TRUE it ignores the colour passed, here red.
    const QColor system = edit.BackgroundColor();
    EXPECT_EQ(edit.SetBackgroundColor(FALSE, QColor(250, 250, 200)), system);
    EXPECT_EQ(edit.BackgroundColor(), QColor(250, 250, 200));
    edit.SetBackgroundColor(TRUE, Qt::red);
    EXPECT_EQ(edit.BackgroundColor(), system);
}

TEST(RichEdit, ReturnIsLeftToTheDialogWithoutWantReturn)
{
    CRichEditCtrl edit;
    edit.SetWantReturn(false);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.GetWindowText(), "");
    edit.SetWantReturn(true);
    QTest::keyClicks(&edit, "a");
    // The Return key puts CR LF into the held text, not a bare LF.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.GetWindowText(), "a\r\n");
}

TEST(RichEdit, TheTextIsKeptAsSetAndShownWithItsLineBreaks)
{
    CRichEditCtrl edit;
    const QString text = QStringLiteral("a\r\nb\rc\u00a0d\u2028e\u2029f\ng");
    edit.SetWindowText(text);
    EXPECT_EQ(edit.GetWindowText(), text);
    EXPECT_EQ(edit.GetWindowTextLength(), 14);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("a\nb\nc d\ne\nf\ng"));
    // Five breaks show six lines but make only five blocks, because U+2028 breaks a line inside
    // its block.
    EXPECT_EQ(edit.document()->blockCount(), 5);
}

// Each edit changes what it touches and nothing else; undo gives the text back as it was.
TEST(RichEdit, EditsChangeOnlyWhatTheyTouchAndUndoGivesTheTextBack)
{
    // Shown as a|b|c d: positions 0 a, 1 break, 2 b, 3 break, 4 c, 5 blank, 6 d.
    const QString kOriginal = QStringLiteral("a\r\nb\nc\u00a0d");
    struct Case {
        const char* name;
        int start, end;  // the selection the edit works on
        std::function<void(CRichEditCtrl&)> edit;
        QString expected;
        QString original;  // empty: kOriginal
    };
    // In the last case, removing b would put the lone CR right before the LF, and the pair would
    // read as one break. The CR therefore becomes CR LF, and undo must bring the lone CR back.
    const Case cases[] = {
        {"type", 2, 2, [](CRichEditCtrl& e) { QTest::keyClicks(&e, "X"); }, QStringLiteral("a\r\nXb\nc\u00a0d")},
        {"return", 3, 3, [](CRichEditCtrl& e) { QTest::keyClick(&e, Qt::Key_Return); },
         QStringLiteral("a\r\nb\r\n\nc\u00a0d")},
        {"backspace over CR LF", 2, 2, [](CRichEditCtrl& e) { QTest::keyClick(&e, Qt::Key_Backspace); },
         QStringLiteral("ab\nc\u00a0d")},
        {"delete LF", 3, 3, [](CRichEditCtrl& e) { QTest::keyClick(&e, Qt::Key_Delete); },
         QStringLiteral("a\r\nbc\u00a0d")},
        {"type over two breaks", 1, 4, [](CRichEditCtrl& e) { QTest::keyClicks(&e, "Z"); },
         QStringLiteral("aZc\u00a0d")},
        {"cut", 3, 5, [](CRichEditCtrl& e) { e.Cut(); }, QStringLiteral("a\r\nb\u00a0d")},
        // a|b|c with a lone CR and a lone LF: taking b out keeps two breaks.
        {"lone CR meets lone LF", 2, 3, [](CRichEditCtrl& e) { QTest::keyClick(&e, Qt::Key_Delete); },
         QStringLiteral("a\r\n\nc"), QStringLiteral("a\rb\nc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString original = c.original.isEmpty() ? kOriginal : c.original;
        CRichEditCtrl edit;
        edit.SetWindowText(original);
        edit.SetSel(c.start, c.end);
        c.edit(edit);
        EXPECT_EQ(edit.GetWindowText(), c.expected);
        // Counting LF is enough, as no expected text contains a lone CR or a Unicode separator.
        EXPECT_EQ(edit.toPlainText().count(u'\n'), c.expected.count(u'\n'));  // held and shown alike
        edit.Undo();
        EXPECT_EQ(edit.GetWindowText(), original);
    }
}

TEST(RichEdit, CopyGivesTheTextAsHeldAndPastedBreaksAreCrLf)
{
    CRichEditCtrl edit;
    edit.SetWindowText(QStringLiteral("a\nb\u00a0c\u2028d"));
    // Positions 0 to 6 take in a, the break, b, the non-breaking space, c and U+2028, and leave
    // out d.
    edit.SetSel(0, 6);
    edit.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\nb\u00a0c\u2028"));

    CRichEditCtrl other;
    QApplication::clipboard()->setText(QStringLiteral("p\nq\rr\u00a0s\u2028"));
    other.Paste();
    EXPECT_EQ(other.GetWindowText(), QStringLiteral("p\r\nq\r\nr\u00a0s\u2028"));
}

// A command's replacement of the whole text is one step of undo: undo gives back the text
// exactly as it was (CR LF, lone CR, non-breaking space), redo the replacement, and each
// replacement after typing is a step of its own.
TEST(RichEdit, ReplacingTheTextIsOneUndoableStep)
{
    const QString typed = QStringLiteral("SELECT a,\r\n  b\rFROM\u00a0t\nWHERE x");
    const QString replacement = QStringLiteral("SELECT * FROM\r\nCustomers");
    for (const QString& original : {typed, QString()}) {
        SCOPED_TRACE(original.toStdString());
        CRichEditCtrl edit;
        edit.SetEventMask(ENM_CHANGE);
        edit.SetWindowText(original);
        const QString before = original;
        // Created after SetWindowText, so that only the replacement's notifications are counted.
        QSignalSpy spy(&edit, &CRichEditCtrl::change);
        edit.ReplaceText(replacement);
        EXPECT_EQ(edit.GetWindowText(), replacement);
        EXPECT_GE(spy.count(), 1);
        ASSERT_TRUE(edit.CanUndo());
        edit.Undo();
        EXPECT_EQ(edit.GetWindowText(), before);
        edit.redo();
        EXPECT_EQ(edit.GetWindowText(), replacement);
        edit.Undo();
        EXPECT_EQ(edit.GetWindowText(), before);

        // Typed, then replaced twice (Return All Rows, then the driver's translation).
        edit.SetSel(0, 0);
        // The caret was put at 0, so the typed characters land before the old text.
        QTest::keyClicks(&edit, "-- ");
        const QString afterTyping = QStringLiteral("-- ") + before;
        ASSERT_EQ(edit.GetWindowText(), afterTyping);
        edit.ReplaceText(QStringLiteral("one\r\n"));
        edit.ReplaceText(QString());
        EXPECT_EQ(edit.GetWindowText(), "");
        // The first undo takes back the empty replacement, the second "one"; the typing must
        // survive both, so it may not be merged into a replacement's step.
        edit.Undo();
        EXPECT_EQ(edit.GetWindowText(), "one\r\n");
        edit.Undo();
        EXPECT_EQ(edit.GetWindowText(), afterTyping);
    }
}
