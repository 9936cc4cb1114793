// Undo, Cut, Copy and Paste act on the query box whichever control has the focus, from the
// menu and from the keys, except that Copy takes the selected rows of the result list or
// the selected text of the Messages pane where the focus is on them; the File and printing
// commands only while the query view shows.

#include "support/programfixture.h"

#include "app/mainframe.h"
#include "common/resource.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/cmdui.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

namespace {

// SelectAlpha relies on the positions in this text, and the expected results in kKeys are derived
// from it.
const char kQuery[] = "SELECT alpha FROM beta";

// Sets the query box and the Messages pane against each other: both have text, and the pane keeps
// a selection of its own, so a command that follows the focus instead of the query box gives a
// wrong result.
class EditCommands : public ProgramFixture {
protected:
    // The program must be started before the controls can be fetched from the view. The clipboard
    // gets a text found in neither control, so that a Copy that did nothing can be told from one
    // that took the wrong selection.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartSqlite("CREATE TABLE beta (alpha INTEGER);");
        box = view->m_editQuery;
        messages = view->m_editMessages;
        box->SetWindowText(kQuery);
        messages->SetWindowText("a message");
        messages->selectAll();
        QApplication::clipboard()->setText("pasted");
    }

    // "SELECT " fills positions 0 to 6, so "alpha" runs from 7 up to, but not including, 12.
    void SelectAlpha() { box->SetSel(7, 12); }

    // Gives `widget` the keyboard focus; false when this platform has none.
    bool Focus(QWidget* widget)
    {
        // Qt reports a focus widget only for the active window, so the frame is activated first.
        QApplication::setActiveWindow(frame);
        widget->setFocus();
        return QApplication::focusWidget() == widget;
    }

    static QString Clipboard() { return QApplication::clipboard()->text(); }

    CRichEditCtrl* box = nullptr;
    CRichEditCtrl* messages = nullptr;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool undoFirst;         // the key takes back a Cut made before it
    const char* boxAfter;
    const char* clipboardAfter;
    bool copies = false;    // from the Messages pane it copies the pane's own selection
};

const KeyCase kKeys[] = {
    {"CtrlC", Qt::Key_C, Qt::ControlModifier, false, kQuery, "alpha", true},
    {"CtrlInsert", Qt::Key_Insert, Qt::ControlModifier, false, kQuery, "alpha", true},
    {"CtrlX", Qt::Key_X, Qt::ControlModifier, false, "SELECT  FROM beta", "alpha"},
    {"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier, false, "SELECT  FROM beta", "alpha"},
    {"CtrlV", Qt::Key_V, Qt::ControlModifier, false, "SELECT pasted FROM beta", "pasted"},
    {"ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier, false, "SELECT pasted FROM beta", "pasted"},
    {"CtrlZ", Qt::Key_Z, Qt::ControlModifier, true, kQuery, "alpha"},
    {"AltBackspace", Qt::Key_Backspace, Qt::AltModifier, true, kQuery, "alpha"},
};

TEST_F(EditCommands, TheKeysActOnTheQueryBoxWhereverTheFocusIs)
{
    for (const bool inMessages : {true, false}) {
        for (const KeyCase& c : kKeys) {
            SCOPED_TRACE(std::string(c.name) + (inMessages ? " in the Messages pane" : " in the query box"));
            box->SetWindowText(kQuery);
            SelectAlpha();
            QApplication::clipboard()->setText("pasted");
            if (c.undoFirst) {
                frame->SendCommand(ID_EDIT_CUT);
                ASSERT_EQ(box->GetWindowText(), "SELECT  FROM beta");
            }
            QWidget* focus = inMessages ? static_cast<QWidget*>(messages) : box;
            if (!Focus(focus))
                GTEST_SKIP() << "no keyboard focus on this platform";
            QTest::keyClick(focus, c.key, c.modifiers);
            EXPECT_EQ(box->GetWindowText(), c.boxAfter);
            EXPECT_EQ(Clipboard(), inMessages && c.copies ? "a message" : c.clipboardAfter);
            EXPECT_EQ(messages->GetWindowText(), "a message");
        }
    }
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

TEST_F(EditCommands, CopyTakesTheMessagesSelectionWhereTheFocusIs)
{
    SelectAlpha();
    ASSERT_TRUE(messages->textCursor().hasSelection());
    if (!Focus(messages))
        GTEST_SKIP() << "no keyboard focus on this platform";
    EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
    Trigger(ID_EDIT_COPY);
    EXPECT_EQ(Clipboard(), "a message");
    // Cut is the query box's still.
    Trigger(ID_EDIT_CUT);
    EXPECT_EQ(Clipboard(), "alpha");
    EXPECT_EQ(messages->GetWindowText(), "a message");

    // Without a selection there, Copy is the query box's again.
    box->SetWindowText(kQuery);
    SelectAlpha();
    messages->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText("pasted");
    Trigger(ID_EDIT_COPY);
    EXPECT_EQ(Clipboard(), "alpha");
}

TEST_F(EditCommands, CopyAndCutNeedASelectionInTheQueryBox)
{
    box->SetSel(3, 3);
    messages->moveCursor(QTextCursor::End);
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(IsEnabled(ID_EDIT_CUT));
    // The Messages pane's own selection, with the focus there, is Copy's but not Cut's.
    messages->selectAll();
    if (Focus(messages)) {
        EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
        EXPECT_FALSE(IsEnabled(ID_EDIT_CUT));
        QTest::keyClick(messages, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), "a message");
    }
    SelectAlpha();
    EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
    EXPECT_TRUE(IsEnabled(ID_EDIT_CUT));
}

TEST_F(EditCommands, UndoFollowsTheQueryBox)
{
    // Filling the box from the program, as SetUp did, must leave nothing to undo.
    EXPECT_FALSE(IsEnabled(ID_EDIT_UNDO));
    SelectAlpha();
    Trigger(ID_EDIT_PASTE);
    EXPECT_EQ(box->GetWindowText(), "SELECT pasted FROM beta");
    EXPECT_TRUE(IsEnabled(ID_EDIT_UNDO));
    // A single Undo takes back the paste together with the removal of the selected "alpha".
    Trigger(ID_EDIT_UNDO);
    EXPECT_EQ(box->GetWindowText(), kQuery);
}

TEST_F(EditCommands, PasteNeedsTextToPasteAndTheQueryView)
{
    EXPECT_TRUE(IsEnabled(ID_EDIT_PASTE));
    QApplication::clipboard()->clear();
    EXPECT_FALSE(IsEnabled(ID_EDIT_PASTE));
    QApplication::clipboard()->setText("x");
    EXPECT_TRUE(IsEnabled(ID_EDIT_PASTE));

    // In the catalog view Paste is off, while Copy still follows the hidden query box.
    SelectAlpha();
    // The command switches to the catalog view; the box keeps its selection while hidden.
    Trigger(ID_SWITCH_VIEWS);
    ASSERT_FALSE(view->m_bQueryViewShown);
    EXPECT_FALSE(IsEnabled(ID_EDIT_PASTE));
    EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
    Trigger(ID_EDIT_COPY);
    EXPECT_EQ(Clipboard(), "alpha");
}

// The clipboard offers HTML, RTF and plain text at once, and the box must take the plain one.
TEST_F(EditCommands, RichTextIsPastedAsPlainText)
{
    auto* data = new QMimeData;
    data->setHtml("<p><b>bold</b> <i>and</i></p><p>more</p>");
    data->setData("text/rtf", "{\\rtf1 {\\b bold} and\\par more}");
    data->setText("bold and\nmore");
    // The clipboard takes ownership of the data object, so the test must not delete it.
    QApplication::clipboard()->setMimeData(data);
    box->SetWindowText("");
    Trigger(ID_EDIT_PASTE);
    // GetWindowText gives line ends as "\r\n", while Qt's own toPlainText gives "\n" for the same
    // break.
    EXPECT_EQ(box->GetWindowText(), "bold and\r\nmore");
    EXPECT_EQ(box->toPlainText(), "bold and\nmore");
}

TEST_F(EditCommands, FileAndPrintCommandsOnlyWhileTheQueryViewShows)
{
    const UINT ids[] = {ID_FILE_NEW,   ID_FILE_OPEN,          ID_FILE_SAVE,        ID_FILE_SAVE_AS,
                        ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, ID_FILE_SAVE_QUERY_AS};
    for (UINT id : ids)
        EXPECT_TRUE(IsEnabled(id)) << id;
    Trigger(ID_SWITCH_VIEWS);
    ASSERT_FALSE(view->m_bQueryViewShown);
    for (UINT id : ids)
        EXPECT_FALSE(IsEnabled(id)) << id;
    Trigger(ID_SWITCH_VIEWS);
    for (UINT id : ids)
        EXPECT_TRUE(IsEnabled(id)) << id;
}

// An automation start makes the document without views: the commands act on nothing and
// stay off (Copy and Cut decide nothing), rather than reach for a query box that is not there.
TEST(EditCommandsWithoutViews, DoNothingAndStayOff)
{
    CMessageRecorder recorder;
    COrrelinDoc doc;
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_PASTE, ID_EDIT_FIND, ID_FILE_NEW, ID_FILE_PRINT, ID_EDIT_HISTORY,
                    ID_FILE_SAVE_QUERY_AS}) {
        CCmdUI ui(id);
        EXPECT_TRUE(doc.OnCmdMsg(id, &ui)) << id;
        EXPECT_TRUE(ui.m_bEnableChanged && !ui.m_bEnabled) << id;
    }
    for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT}) {
        CCmdUI ui(id);
        EXPECT_TRUE(doc.OnCmdMsg(id, &ui)) << id;
        EXPECT_FALSE(ui.m_bEnableChanged) << id;
    }
    for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_UNDO, ID_EDIT_PASTE, ID_EDIT_FIND, ID_EDIT_HISTORY,
                    ID_FILE_SAVE_QUERY_AS})
        EXPECT_TRUE(doc.OnCmdMsg(id, nullptr)) << id;
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

}  // namespace
