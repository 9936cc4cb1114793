#include "framework/controls/richeditctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

TEST(RichEdit, ChangeNotificationOnlyWithTheEventMask)
{
    CRichEditCtrl edit;
    QSignalSpy spy(&edit, &CRichEditCtrl::change);
    edit.SetWindowText("select 1");
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(spy.count(), 0);

    EXPECT_EQ(edit.SetEventMask(edit.GetEventMask() | ENM_CHANGE), 0u);
    EXPECT_EQ(edit.GetEventMask(), ENM_CHANGE);
    edit.SetWindowText("select 2");  // set text notifies too
    EXPECT_EQ(spy.count(), 1);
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
    EXPECT_EQ(edit.GetWindowTextLength(), 17);
    EXPECT_FALSE(edit.CanUndo());
    QTest::keyClicks(&edit, "z");
    EXPECT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.GetWindowText(), "line one\nline two");
    edit.SetSel(5, 8);
    long start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 8);
    edit.SetSel(0, -1);  // -1: to the end
    edit.GetSel(start, end);
    EXPECT_EQ(end, 17);
    edit.SetReadOnly();
    QTest::keyClicks(&edit, "q");
    EXPECT_EQ(edit.GetWindowText(), "line one\nline two");
}

TEST(RichEdit, PasteKeepsOnlyThePlainText)
{
    CRichEditCtrl edit;
    auto* data = new QMimeData;
    data->setHtml("<b>bold</b> <i>words</i>");
    data->setText("bold words");
    QApplication::clipboard()->setMimeData(data);
    edit.Paste();
    EXPECT_EQ(edit.GetWindowText(), "bold words");
    EXPECT_FALSE(edit.document()->toHtml().contains("font-weight:700"));

    auto* htmlOnly = new QMimeData;
    htmlOnly->setHtml("<b>x</b>");
    QApplication::clipboard()->setMimeData(htmlOnly);
    edit.Paste();
    EXPECT_EQ(edit.GetWindowText(), "bold words");
}

TEST(RichEdit, BackgroundColour)
{
    CRichEditCtrl edit;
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
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.GetWindowText(), "a\n");
}
