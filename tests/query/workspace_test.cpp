// The workspace of the started program: the form filling a larger window, running from the
// keyboard, copying and exporting the result, and where the file dialogs start.

#include "support/programfixture.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "support/scratchmount.h"
#include "support/specialfile.h"
#include "support/waituntil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>
#include <utility>

namespace {

// Values that CSV and tab text must carry: separators, quotes, line breaks, NULL and
// non-Latin text.
const char kAwkwardTable[] =
    "CREATE TABLE t(id INTEGER, name TEXT, note TEXT);"
    "INSERT INTO t VALUES(1, 'plain', 'a,b');"
    "INSERT INTO t VALUES(2, 'say \"hi\"', 'line1' || char(10) || 'line2' || char(13) || char(10) || 'line3');"
    "INSERT INTO t VALUES(3, NULL, '');"
    "INSERT INTO t VALUES(4, 'Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xCE\x95\xCE\xBB', 'tab\there');";
// ORDER BY id fixes the row order, so list row 0 holds id 1 and row 3 holds id 4; the tests
// address rows by index on that basis.
const char kAwkwardQuery[] = "SELECT id, name, note FROM t ORDER BY id";

// The tests drive the program through its real controls (`view`, `frame`, `doc`) and read the
// outcome from the list, the clipboard, the files written and the message boxes the recorder
// caught.
class WorkspaceTest : public ProgramFixture {
protected:
    void TearDown() override
    {
        // The answerer is static and outlives a test, while the lambdas put there capture the
        // test's locals by reference. Those locals are gone by now, so it is cleared before the
        // base class closes the program, and no late dialog can call into them.
        CWinApp::s_fileDialogAnswerer = nullptr;
        ProgramFixture::TearDown();
    }

    // The tests read the list or the menu as soon as this returns, so they rely on the run being
    // over when the click is. The text is replaced, so a test that needs its former query must set
    // it again.
    void RunQuery(const QString& sql)
    {
        view->m_editQuery->SetWindowText(sql);
        Click(IDC_RUN);
    }

    // Triggers the result list's context-menu entry `text`.
    void MenuEntry(const QString& text)
    {
        QMenu menu;
        // The menu is filled anew for each call, so what is enabled reflects the selection and
        // result at this moment.
        view->FillResultsMenu(menu);
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                // A disabled entry counts as a failure, because trigger() on it would do nothing
                // and the test would go on with an old clipboard or file. The assertion leaves
                // only this helper; the calling test continues.
                ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                action->trigger();
                return;
            }
        }
        FAIL() << "no entry " << text.toStdString();
    }

    // Shortcuts and focus work only in the active window, so tests that send keys call this first.
    void Activate()
    {
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }

    // Each control of the form (by its place in the form) and its geometry.
    QList<std::pair<QWidget*, QRect>> Geometries() const
    {
        QList<std::pair<QWidget*, QRect>> all;
        // Only direct children are taken: their geometry is relative to the form itself, so the
        // rectangles can be compared with one another and with the form's size.
        for (QWidget* w : view->FormWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            all.append({w, w->geometry()});
        return all;
    }
};

// --- the form in a larger window ----------------------------------------------------------

TEST_F(WorkspaceTest, FormAtItsSizeKeepsTheTemplatePlacesAndGrowsWithTheWindow)
{
    StartSqlite("CREATE TABLE t(a);");
    // The offscreen screen is smaller than the form: the frame shrank to the screen.
    frame->resize(frame->size() + (view->FormSize() - frame->PaneArea()->size()));
    // The layout may follow the resize only after events are handled, so the size is waited for.
    // The rectangles below hold only when the form has exactly its own size.
    ASSERT_TRUE(WaitUntil([&] { return view->FormWidget()->size() == view->FormSize(); }));
    // Template 101 at 8-point "MS Sans Serif": 1.75 x 1.625 pixels a dialog unit.
    EXPECT_EQ(view->FormSize(), QSize(837, 590));
    // 812 is 464 units of 1.75 pixels, and 166 is 102 units of 1.625 (165.75) rounded. The list
    // ends at 423 + 166 = 589, one pixel above the form's lower edge.
    EXPECT_EQ(view->GetDlgItem(IDC_RESULTS)->geometry(), QRect(12, 423, 812, 166));
    EXPECT_EQ(view->GetDlgItem(IDC_RUN)->geometry(), QRect(541, 41, 261, 24));
    // Each rectangle is kept with its widget's pointer, so the later checks compare the same
    // control with itself, whatever order the children have.
    const QList<std::pair<QWidget*, QRect>> before = Geometries();

    const QSize extra(240, 180);
    frame->resize(frame->size() + extra);
    // The form must take up the whole growth: 837 x 590 becomes 1077 x 770.
    ASSERT_TRUE(WaitUntil([&] { return view->FormWidget()->size() == view->FormSize() + extra; }));
    // Finds a group box by type and title; the cast gives null for any other kind of widget, which
    // then simply doesn't match.
    const auto isGroup = [](QWidget* w, const char* title) {
        auto* box = qobject_cast<QGroupBox*>(w);
        return box != nullptr && box->title() == QLatin1String(title);
    };
    for (const auto& [control, was] : before) {
        SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
        // Starting from the old rectangle means a control not named below must neither move nor
        // grow, and the named ones must keep their top left corner. The list grows both ways, from
        // 812 x 166 to 1052 x 346; the query, the messages and their two frames grow in width
        // only.
        QRect expected = was;
        if (control == view->GetDlgItem(IDC_RESULTS))
            expected.setSize(was.size() + extra);
        else if (control == view->GetDlgItem(IDC_QUERY) || control == view->GetDlgItem(IDC_MESSAGES)
                 || isGroup(control, "Query Text") || isGroup(control, "Messages"))
            expected.setWidth(was.width() + extra.width());
        EXPECT_EQ(control->geometry(), expected);
    }

    // Back at the form's size, everything is where it was.
    frame->resize(frame->size() - extra);
    ASSERT_TRUE(WaitUntil([&] { return view->FormWidget()->size() == view->FormSize(); }));
    // The second comparison uses the first snapshot, so a layout that added up rounding or offsets
    // from one resize to the next would fail here.
    for (const auto& [control, was] : before)
        EXPECT_EQ(control->geometry(), was) << control->metaObject()->className();
}

// --- running from the keyboard ------------------------------------------------------------

TEST_F(WorkspaceTest, RunKeysAreBoundBesidesThoseOfTheFrame)
{
    StartSqlite("CREATE TABLE t(a);");
    // Lists compare in order, and the first sequence is the one Qt treats as the action's primary
    // shortcut. Return is the main key and Enter the keypad's; Qt has separate codes for them, so
    // both are bound.
    EXPECT_EQ(frame->Action(IDC_RUN)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                   QKeySequence(Qt::CTRL | Qt::Key_Enter)}));
    EXPECT_EQ(frame->Action(ID_EDIT_COPY)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
}

TEST_F(WorkspaceTest, F5AndCtrlEnterRunTheQueryFromTheQueryBox)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"F5", Qt::Key_F5, Qt::NoModifier},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier},
        {"Ctrl+Enter on the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
    };
    StartSqlite("CREATE TABLE t(a); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);");
    Activate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is emptied first, so the rows checked below can't be left from the case before.
        view->m_listResults->DeleteAllItems();
        view->m_editQuery->SetWindowText(QStringLiteral("SELECT a FROM t"));
        view->m_editQuery->setFocus(Qt::OtherFocusReason);
        // Brings the Run command's state up to date with the new text; a disabled action would not
        // take the key.
        frame->UpdateCommandUI();
        QTest::keyClick(view->m_editQuery, c.key, c.modifiers);
        EXPECT_EQ(ResultRows(), QStringList({"1", "2"}));
        // The key ran the query and went no further: no line break in the text.
        EXPECT_EQ(view->m_editQuery->GetWindowText(), QStringLiteral("SELECT a FROM t"));
    }
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('\n').toStdString();
}

// A key's release that comes while its own run goes on (a press and its release sent
// together, as a quick tap or xdotool gives them) ends that press: the next F5 runs again.
TEST_F(WorkspaceTest, EveryF5RunsWhenItsReleaseComesDuringTheRun)
{
    // Both ways of delivering a press are tried, since they can reach the query box by different
    // paths.
    const struct {
        const char* name;
        bool overrideFirst;  // the window system's way: a shortcut override, then the press
    } cases[] = {
        {"override then press", true},
        {"press alone", false},
    };
    // Each run inserts one row, so the table counts how many presses really ran the query.
    StartSqlite("CREATE TABLE hits(n INTEGER);");
    Activate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->m_editQuery->SetWindowText(QStringLiteral("INSERT INTO hits VALUES(1)"));
        view->m_editQuery->setFocus(Qt::OtherFocusReason);
        frame->UpdateCommandUI();
        for (int press = 0; press < 6; ++press) {
            // The release waits in the queue and is handled inside the run's own loop.
            QCoreApplication::postEvent(view->m_editQuery, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier));
            if (c.overrideFirst) {
                // QTest sends a shortcut override to the widget before the press, as the window
                // system does.
                QTest::keyPress(view->m_editQuery, Qt::Key_F5);
            } else {
                // sendEvent hands the press straight to the query box, with no override before it.
                // It doesn't take ownership, so the event may live on the stack, unlike the posted
                // release, which the queue deletes.
                QKeyEvent pressEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
                QCoreApplication::sendEvent(view->m_editQuery, &pressEvent);
            }
            // Delivers the release if the run has not already handled it, so that none is left
            // over to be taken for part of the next press.
            QCoreApplication::sendPostedEvents();
            frame->UpdateCommandUI();
        }
        // The count is run with the button, so it doesn't depend on the keys under test. A
        // swallowed press would give fewer than 6 and a repeated one more.
        RunQuery(QStringLiteral("SELECT count(*) FROM hits"));
        EXPECT_EQ(ResultRows(), QStringList({"6"}));
        // Empties the table so that the second case counts from zero again.
        RunQuery(QStringLiteral("DELETE FROM hits"));
    }
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('\n').toStdString();
}

TEST_F(WorkspaceTest, RunKeysDoNothingWhileRunIsDisabled)
{
    StartSqlite("CREATE TABLE t(a);");
    Activate();
    view->m_editQuery->SetWindowText(QString());
    view->m_editQuery->setFocus(Qt::OtherFocusReason);
    // The empty text is what disables Run. The button and the command are checked separately,
    // because the keys go through the command.
    ASSERT_FALSE(view->m_btnRun->isEnabled());
    EXPECT_FALSE(IsEnabled(IDC_RUN));
    QTest::keyClick(view->m_editQuery, Qt::Key_F5);
    QTest::keyClick(view->m_editQuery, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(view->m_editQuery, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(view->m_editQuery->GetWindowText(), QString());  // no line break either
    // Without the rule, Run's handler would say "Must Have SOMETHING In The Query TextBox!".
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('\n').toStdString();
    // No columns in the list means no query has listed a result since the start.
    EXPECT_EQ(view->m_listResults->GetHeaderItemCount(), 0);
}

// --- copying ------------------------------------------------------------------------------

TEST_F(WorkspaceTest, CopyPutsTheSelectedRowsOnTheClipboard)
{
    StartSqlite(kAwkwardTable);
    RunQuery(kAwkwardQuery);
    ASSERT_EQ(view->m_listResults->GetItemCount(), 4);
    CListCtrl* list = view->m_listResults;

    // Rows count from zero, so row 1 is the one with id 2.
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Each line break character becomes a blank of its own: the lone LF after line1 gives one, the
    // CR LF after line2 gives two, hence the double space before line3.
    MenuEntry(QStringLiteral("Copy"));
    // Tabs and line breaks inside a cell become blanks: one line a row.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2\tsay \"hi\"\tline1 line2  line3\n"));

    MenuEntry(QStringLiteral("Copy with Headers"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("id\tname\tnote\n2\tsay \"hi\"\tline1 line2  line3\n"));

    MenuEntry(QStringLiteral("Select All"));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list->GetItemState(row, LVIS_SELECTED), LVIS_SELECTED) << row;
    MenuEntry(QStringLiteral("Copy with Headers"));
    // The header comes once, ahead of the rows. NULL and the empty string in row 3 both copy as
    // nothing, leaving just the two tabs, and the tab inside row 4's note becomes a blank so that
    // the row still has three columns.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromUtf8("id\tname\tnote\n"
                                "1\tplain\ta,b\n"
                                "2\tsay \"hi\"\tline1 line2  line3\n"
                                "3\t\t\n"
                                "4\tGr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xCE\x95\xCE\xBB\ttab here\n"));
}

TEST_F(WorkspaceTest, CtrlCInTheListIsLeftToTheCopyCommand)
{
    StartSqlite(kAwkwardTable);
    RunQuery(kAwkwardQuery);
    Activate();
    view->m_listResults->setFocus(Qt::OtherFocusReason);
    // The row gets the focus but not the selection; the mask limits the change to that one bit.
    view->m_listResults->SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    // Cleared so that text from an earlier copy can't be mistaken for this one.
    QApplication::clipboard()->clear();
    QAction* copy = frame->Action(ID_EDIT_COPY);

    // No row selected and nothing in the query box: the command is disabled, the key reaches
    // the list, which copies nothing of its own.
    frame->UpdateCommandUI();
    ASSERT_FALSE(copy->isEnabled());
    QTest::keyClick(view->m_listResults, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    view->m_listResults->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Enabled, the command takes the key from the list and copies the selected row as the
    // list's own Copy does.
    view->m_editQuery->SetSel(0, 6);
    // The action was disabled a moment ago, so it is switched on by hand; otherwise the key would
    // go to the list once more.
    copy->setEnabled(true);
    QTest::keyClick(view->m_listResults, Qt::Key_C, Qt::ControlModifier);
    // Kept before CopyResults overwrites the clipboard with the text it is compared to.
    const QString copied = QApplication::clipboard()->text();
    view->CopyResults(false);
    EXPECT_EQ(copied, QApplication::clipboard()->text());
    // The query box has its first six characters, SELECT, selected as well. Text starting with the
    // first row's cells shows that the copy came from the list, and that no header line was added.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("1\tplain"))) << copied.toStdString();
}

TEST_F(WorkspaceTest, MenuEntriesFollowTheResult)
{
    StartSqlite("CREATE TABLE t(a); CREATE TABLE e(b); INSERT INTO t VALUES(1);");
    // Refills a menu on every call and returns the texts of its enabled entries in menu order.
    // Separators are actions too, so they are left out.
    const auto enabled = [this] {
        QMenu menu;
        view->FillResultsMenu(menu);
        QStringList on;
        for (QAction* action : menu.actions())
            if (!action->isSeparator() && action->isEnabled())
                on += action->text();
        return on;
    };
    EXPECT_EQ(enabled(), QStringList());
    RunQuery(QStringLiteral("SELECT b FROM e"));  // columns, no rows
    // A result with columns but no rows can still be exported, though there is nothing to select
    // or copy.
    EXPECT_EQ(enabled(), QStringList({"Export..."}));
    RunQuery(QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(enabled(), QStringList({"Select All", "Export..."}));
    view->m_listResults->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(enabled(), QStringList({"Copy", "Copy with Headers", "Select All", "Export..."}));
}

// --- exporting ----------------------------------------------------------------------------

// The file read back by Python's csv module, as JSON.
QJsonArray ReadCsvWithPython(const QString& path)
{
    QProcess python;
    // newline='' keeps Python from translating line breaks inside fields, and strict=True makes
    // the reader raise an error on malformed CSV instead of guessing.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    // The function returns a value, so it can't use ASSERT; it records the failure and returns an
    // empty array.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

TEST_F(WorkspaceTest, ExportWritesCsvThatReadsBackToTheSameCells)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    StartSqlite(kAwkwardTable);
    RunQuery(kAwkwardQuery);
    QList<CFileDialogRequest> requests;
    // The answer has no suffix, while the checks below read out.csv, so the export itself must add
    // it.
    CWinApp::s_fileDialogAnswerer = [&](const CFileDialogRequest& request) {
        requests += request;
        return folder.filePath(QStringLiteral("out"));  // the suffix is added
    };
    MenuEntry(QStringLiteral("Export..."));
    ASSERT_EQ(requests.size(), 1);
    // False marks a dialog for saving.
    EXPECT_FALSE(requests[0].open);
    EXPECT_EQ(requests[0].filters,
              QStringList({"CSV Files, NULL as an empty field and '' as \"\" (*.csv)", "Tab-Separated Text, NULL as \\N (*.tsv)",
                           "JSON Lines, NULL as null (*.jsonl)", "All Files (*)"}));
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('\n').toStdString();

    const QJsonArray expected = QJsonDocument::fromJson(
        "[[\"id\",\"name\",\"note\"],"
        "[\"1\",\"plain\",\"a,b\"],"
        "[\"2\",\"say \\\"hi\\\"\",\"line1\\nline2\\r\\nline3\"],"
        "[\"3\",\"\",\"\"],"
        "[\"4\",\"Gr\\u00fc\\u00dfe \\u65e5\\u672c \\u0395\\u03bb\",\"tab\\there\"]]").array();
    // JSON that doesn't parse gives an empty array, which is also what ReadCsvWithPython returns
    // on failure. Without this check the two could compare equal.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(ReadCsvWithPython(path), expected);
    // Records end in CR LF; quoted fields keep their own line breaks.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only fields that need it are quoted: a,b for its comma, and say "hi" for its quotes, each of
    // which is doubled inside the field.
    EXPECT_TRUE(file.readAll().startsWith("id,name,note\r\n1,plain,\"a,b\"\r\n2,\"say \"\"hi\"\"\",\"line1\nline2\r\n"));
}

TEST_F(WorkspaceTest, ExportOfOneEmptyColumnKeepsItsRecords)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("one.csv"));
    StartSqlite("CREATE TABLE t(a); INSERT INTO t VALUES(NULL); INSERT INTO t VALUES('x');");
    // The IS NULL test gives 1 for NULL and 0 for 'x', so descending order puts the NULL row
    // first.
    RunQuery(QStringLiteral("SELECT a FROM t ORDER BY a IS NULL DESC"));
    ASSERT_TRUE(view->ExportResults(path));
    // Python reads a blank line as a record with no fields, not as one empty field. The record for
    // NULL must therefore be written as something other than a bare line break to come back as
    // [""].
    EXPECT_EQ(ReadCsvWithPython(path), QJsonDocument::fromJson("[[\"a\"],[\"\"],[\"x\"]]").array());
}

TEST_F(WorkspaceTest, ExportOnAFullDiskSaysSoAndKeepsTheOldFile)
{
    // Each row is 80 digits, so 3000 rows with their CR LF take about 246,000 bytes, well beyond
    // the 64 KB disk mounted below.
    StartSqlite("CREATE TABLE t(a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                " INSERT INTO t SELECT printf('%080d', i) FROM n;");
    RunQuery(QStringLiteral("SELECT a FROM t"));
    ASSERT_EQ(view->m_listResults->GetItemCount(), 3000);
    QTemporaryDir scratch;
    // Declared after the scratch folder, so it is destroyed before the folder that holds its mount
    // point.
    ScratchMount disk;
    QString why;
    if (!disk.Mount(scratch.filePath(QStringLiteral("disk")), 64, why))
        GTEST_SKIP() << "no small disk to fill: " << why.toStdString();
    const QString path = disk.Folder() + QStringLiteral("/out.csv");
    // An earlier export under the same name stays as it was.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_EQ(old.write("a\r\nold\r\n"), 8);
    // Closing flushes the 8 bytes, so the old file is complete on the disk before the export
    // starts.
    old.close();
    EXPECT_FALSE(view->ExportResults(path));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes[0].text,
              QStringLiteral("Failed to export the result.\n") + path + QStringLiteral(": No space left on device"));
    EXPECT_EQ(recorder.boxes[0].icon, MB_ICONEXCLAMATION);
    // Hidden files are listed too, so a partly written temporary file left behind would show.
    EXPECT_EQ(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("a\r\nold\r\n"));
}

struct SpecialTargetCase {
    const char* name;
    SpecialFile::Kind kind;
};

// GoogleTest finds this by the argument's namespace and prints a case by its name rather than as
// raw bytes.
void PrintTo(const SpecialTargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportTargetTest : public WorkspaceTest, public ::testing::WithParamInterface<SpecialTargetCase> {};

// A pipe or a device is no file to export into: it is refused as File Open refuses it, and
// stays what it was instead of being replaced by a regular file.
TEST_P(ExportTargetTest, ThatIsNoRegularFileIsRefusedAndLeftAsItWas)
{
    StartSqlite("CREATE TABLE t(a); INSERT INTO t VALUES(1);");
    RunQuery(QStringLiteral("SELECT a FROM t"));
    QTemporaryDir folder;
    // The pipe, folder or device is made inside the temporary folder, so the folder's listing at
    // the end shows anything the export added beside it.
    const SpecialFile special(GetParam().kind, folder.path());
    const QString path = special.Path();
    if (path.isEmpty())
        GTEST_SKIP() << "cannot make it here: " << special.Why().toStdString();
    const QFileInfo before(path);
    EXPECT_FALSE(view->ExportResults(path));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes[0].text,
              QStringLiteral("Failed to export the result.\n") + path + QStringLiteral(": It is not a regular file."));
    EXPECT_EQ(recorder.boxes[0].icon, MB_ICONEXCLAMATION);
    // A new QFileInfo is made because an existing one may answer from what it has cached.
    const QFileInfo after(path);
    EXPECT_TRUE(after.exists());
    EXPECT_FALSE(after.isFile());
    EXPECT_EQ(after.isDir(), before.isDir());
    // QDir::System is needed because Qt leaves pipes and devices out of a listing without it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{after.fileName()});
}

INSTANTIATE_TEST_SUITE_P(Workspace, ExportTargetTest,
                         ::testing::Values(SpecialTargetCase{"Pipe", SpecialFile::pipe},
                                           SpecialTargetCase{"Folder", SpecialFile::folder},
                                           SpecialTargetCase{"Device", SpecialFile::device}),
                         [](const ::testing::TestParamInfo<SpecialTargetCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// --- where the file dialogs start ---------------------------------------------------------

TEST_F(WorkspaceTest, FileDialogsStartInTheDocumentsThenTheLastThenTheDocumentFolder)
{
    StartSqlite("CREATE TABLE t(a); INSERT INTO t VALUES(1);");
    RunQuery(QStringLiteral("SELECT a FROM t"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder may not exist yet in the test's own environment, and a folder that is missing
    // could be passed over as a start.
    ASSERT_TRUE(QDir().mkpath(documents));
    QTemporaryDir chosen;
    QTemporaryDir saved;
    QStringList starts;
    QString answer;
    // Both variables are captured by reference: each dialog adds its start folder to `starts`, and
    // changing `answer` changes what the next one returns. An empty answer stands for a cancelled
    // dialog.
    CWinApp::s_fileDialogAnswerer = [&](const CFileDialogRequest& request) {
        starts += request.directory;
        return answer;
    };
    // If the two were the same, a dialog starting in the current folder would pass for one
    // starting in the documents.
    ASSERT_NE(QDir::currentPath(), documents);

    Trigger(ID_FILE_OPEN);  // cancelled
    // takeLast also removes the entry, so each check sees its own dialog. It needs an entry to
    // take, so the dialog must have been asked for.
    EXPECT_EQ(starts.takeLast(), documents);

    answer = chosen.filePath(QStringLiteral("result.csv"));
    MenuEntry(QStringLiteral("Export..."));
    // The cancelled Open left no last folder behind, so the documents are still the start.
    EXPECT_EQ(starts.takeLast(), documents);
    EXPECT_TRUE(QFile::exists(answer));
    // A completed export stores the folder of the chosen file, not the file's path.
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Settings"), QStringLiteral("LastFolder")), chosen.path());

    answer.clear();
    Trigger(ID_FILE_OPEN);
    EXPECT_EQ(starts.takeLast(), chosen.path());

    // The document's own folder comes first.
    answer = saved.filePath(QStringLiteral("query.orv"));
    Trigger(ID_FILE_SAVE_AS);
    // The document has no path yet, so Save As falls back to the last folder too.
    EXPECT_EQ(starts.takeLast(), chosen.path());
    ASSERT_EQ(doc->GetPathName(), answer);
    // Sets the last folder apart from the document's, whatever Save As stored there. A start in
    // `saved` can then come only from the document's path.
    app->WriteProfileString(QStringLiteral("Settings"), QStringLiteral("LastFolder"), chosen.path());
    answer.clear();
    Trigger(ID_FILE_OPEN);
    EXPECT_EQ(starts.takeLast(), saved.path());
    MenuEntry(QStringLiteral("Export..."));
    EXPECT_EQ(starts.takeLast(), saved.path());

    // A last folder that has gone is passed over.
    app->WriteProfileString(QStringLiteral("Settings"), QStringLiteral("LastFolder"), chosen.filePath("gone"));
    // A new document has no path, which takes the document's folder out of the choice and leaves
    // only the missing last folder ahead of the documents.
    Trigger(ID_FILE_NEW);
    ASSERT_TRUE(doc->GetPathName().isEmpty());
    Trigger(ID_FILE_OPEN);
    EXPECT_EQ(starts.takeLast(), documents);
}

}  // namespace
