// The query form: its controls, the start of the workspace, the buttons that follow the
// connection, the Tables list, the profile, and a change of data source.

#include "support/viewfixture.h"

#include "common/resource.h"
#include "catalog/tablelistset.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/framewnd.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "query/odbctext.h"
#include "support/odbcfixture.h"
#include "support/odbcsession.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QApplication>
#include <QTest>

#include <utility>

namespace {

// Adds one shared start to ViewFixture, whose members (view, doc, frame, app, recorder) the tests
// use directly. Tests that need a failing source, a second source or no connection set up the
// profile themselves before StartView.
class FormTest : public ViewFixture {
protected:
    // A sample database behind the data source "sample"; the profile names it.
    QString StartConnected()
    {
        // The data source has to be registered and named in the profile before StartView, because
        // the start of the workspace is what reads the name and connects.
        const QString db = OdbcFixture::MakeSampleDatabase();
        OdbcFixture::AddSqliteDataSource("sample", db);
        SetLastDatabase("sample");
        StartView();
        // ASSERT_TRUE cannot stand in a function that returns a value, so a failed connection is
        // recorded here and the calling test runs on.
        EXPECT_TRUE(view->m_bConnected);
        return db;
    }
};

// --- the form -----------------------------------------------------------------------------

TEST_F(FormTest, ControlsHaveTheirKindsTextsAndStates)
{
    CreateView();
    // The state right after creation, before any start: the buttons that need a connection still
    // stand enabled, while Run and Clear are already disabled. A null text means that the text is
    // not compared, as for the result list.
    const struct {
        int id;
        const char* kind;
        const char* text;
        bool enabled;
    } controls[] = {
        {IDC_QUERY, "CRichEditCtrl", "", true},
        {IDC_DATASOURCES, "CComboBox", "", true},
        {int(ID_TABLES), "QPushButton", "&Tables...", true},
        {IDC_SPROCS, "QPushButton", "&Sprocs...", true},
        {IDC_ADD_DATASOURCE, "QPushButton", "ADD..", true},
        {IDC_TABLES, "CComboBox", "", true},
        {IDC_RETURN_ALL_ROWS, "QPushButton", "Return All Rows", true},
        {int(ID_COLUMNS), "QPushButton", "&Columns...", true},
        {IDC_RUN, "QPushButton", "&Run", false},
        {IDC_CLEAR, "QPushButton", "&Clear", false},
        {IDC_ROWS, "CStatic", "", true},
        {IDC_COLUMNS, "CStatic", "", true},
        {IDC_RESULTS, "CListCtrl", nullptr, true},
        {IDC_MESSAGES, "CRichEditCtrl", "", true},
        {IDC_TABLE_COUNT, "CStatic", "", true},
        {IDC_SOURCE_COUNT, "CStatic", "", true},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        QWidget* control = view->GetDlgItem(c.id);
        ASSERT_NE(control, nullptr);
        // The Qt class name tells the framework's own controls from plain Qt ones, so a control
        // built as the wrong kind fails here even if it looks right.
        EXPECT_STREQ(control->metaObject()->className(), c.kind);
        if (c.text != nullptr)
            EXPECT_EQ(GetControlText(control), QString::fromUtf8(c.text));
        EXPECT_EQ(control->isEnabled(), c.enabled);
    }
    // The order matters elsewhere: the data sources are sorted, so an arrow key moves to the next
    // name in the alphabet, while the tables keep the order in which the driver lists them.
    EXPECT_TRUE(qobject_cast<CComboBox*>(view->GetDlgItem(IDC_DATASOURCES))->IsSorted());
    EXPECT_FALSE(qobject_cast<CComboBox*>(view->GetDlgItem(IDC_TABLES))->IsSorted());
    EXPECT_TRUE(qobject_cast<CRichEditCtrl*>(view->GetDlgItem(IDC_MESSAGES))->isReadOnly());
    EXPECT_FALSE(qobject_cast<CRichEditCtrl*>(view->GetDlgItem(IDC_QUERY))->isReadOnly());
}

TEST_F(FormTest, LabelsAreQuotedExactly)
{
    CreateView();
    QStringList texts;
    // Labels with the id -1 are the fixed texts. Those with an id of their own, such as the row
    // and column counters, are left out because their text changes.
    for (const QLabel* label : view->findChildren<QLabel*>())
        if (GetDlgCtrlId(label) == -1)
            texts += label->text();
    for (const QGroupBox* group : view->findChildren<QGroupBox*>())
        if (!group->title().isEmpty())
            texts += group->title();
    // Sorting both lists makes the order of findChildren irrelevant, yet repeats still count:
    // "Count:" has to occur exactly twice.
    texts.sort();
    QStringList expected = {"Available Data Sources:", "Number of Rows..............................",
                            "Number of Columns.........................", "Tables In Database:", "QUERY RESULTS",
                            "Count:", "Count:", "Query Text", "Messages", "Data Source", "Tables", "Query"};
    expected.sort();
    EXPECT_EQ(texts, expected);
}

TEST_F(FormTest, TabOrderFollowsTheTemplate)
{
    CreateView();
    const int order[] = {IDC_QUERY, IDC_DATASOURCES, int(ID_TABLES), IDC_SPROCS, IDC_ADD_DATASOURCE, IDC_TABLES,
                         IDC_RETURN_ALL_ROWS, int(ID_COLUMNS), IDC_RUN, IDC_CLEAR, IDC_RESULTS};
    // Compares neighbours in pairs, so the last entry is checked only as the successor of the one
    // before it.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        // Qt's focus chain also holds labels, group boxes and inner widgets. Those without an id
        // or a focus policy are skipped. Run and Clear are still found although they are disabled,
        // since the policy is tested and not the enabled state.
        QWidget* next = view->GetDlgItem(order[i])->nextInFocusChain();
        while (next != nullptr && (GetDlgCtrlId(next) == -1 || next->focusPolicy() == Qt::NoFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(GetDlgCtrlId(next), order[i + 1]) << "after " << order[i];
    }
}

TEST_F(FormTest, TemplateIsAChildFormOfItsSize)
{
    // Reads the template without building a view, so a change in the resource shows here by
    // itself, apart from any fault in the layout.
    const CDialogTemplate form = CDialogTemplate::Load(IDD_ORRELIN_FORM);
    EXPECT_EQ(form.w, 478);
    EXPECT_EQ(form.h, 363);
    EXPECT_EQ(form.fontName, "MS Sans Serif");
    EXPECT_EQ(form.pointSize, 8);
    EXPECT_EQ(form.caption, "");
    EXPECT_EQ(form.controls.size(), 32);
}

// --- the start of the workspace -----------------------------------------------------------

TEST_F(FormTest, StartColoursTheMessagesPaneAndStylesTheList)
{
    StartView();
    EXPECT_EQ(view->m_editMessages->BackgroundColor(), QColor(250, 250, 200));
    // The mask leaves other style bits out of the comparison, and comparing with the full pair
    // demands both bits, not just one of them.
    EXPECT_EQ(view->m_listResults->GetStyle() & (LVS_REPORT | LVS_SHOWSELALWAYS), LVS_REPORT | LVS_SHOWSELALWAYS);
    EXPECT_EQ(doc->m_pQueryView, view);
    // Without ENM_CHANGE a rich edit control sends no change notification, and Run and Clear could
    // not follow the text of the query.
    EXPECT_TRUE(view->m_editQuery->GetEventMask() & ENM_CHANGE);
}

TEST_F(FormTest, FrameShrinksToTheForm)
{
    StartView();
    // The frame may have no separate pane area; then the view itself fills that place and is
    // measured instead.
    QWidget* pane = frame->PaneArea() != nullptr ? frame->PaneArea() : static_cast<QWidget*>(view);
    EXPECT_EQ(pane->size(), view->FormSize());
}

// The scroll bars of the view that show, and whether the whole of `control`, or its
// bottom-right corner, can be seen (not clipped away by the view or the scrolling area).
QList<QScrollBar*> ShownScrollBars(const QWidget* view)
{
    QList<QScrollBar*> shown;
    // The search covers all descendants, so a bar inside the result list or an edit box would
    // count too. The tests that expect two bars, one or none rely on those inner bars staying
    // hidden.
    for (QScrollBar* bar : view->findChildren<QScrollBar*>())
        if (bar->isVisible())
            shown += bar;
    return shown;
}

// The control's rectangle and the part of it its ancestors let through, in the
// coordinates of its window.
std::pair<QRect, QRect> PlaceInWindow(const QWidget* control)
{
    QRect whole = control->rect();
    QRect seen = whole;
    // Climbs from the control to its window. A control 50 wide at x 300 in a parent 320 wide ends
    // with a whole of 300 to 349 and a seen part of 300 to 319.
    for (const QWidget* w = control; !w->isWindow() && w->parentWidget() != nullptr; w = w->parentWidget()) {
        whole.translate(w->pos());
        seen.translate(w->pos());
        // The clipping comes after the move, when both the rectangle and the parent's own rect are
        // in the parent's coordinates.
        seen &= w->parentWidget()->rect();
    }
    return {whole, seen};
}

// The two rectangles are equal only if no ancestor on the way up cut anything off.
bool WholeInSight(const QWidget* control)
{
    const auto [whole, seen] = PlaceInWindow(control);
    return seen == whole;
}

// For controls that may be larger than the window, such as the result list, which could fail
// WholeInSight at every scroll position. QRect::bottomRight is the last pixel inside the
// rectangle, so contains can be asked about it directly.
bool CornerInSight(const QWidget* control)
{
    const auto [whole, seen] = PlaceInWindow(control);
    return seen.contains(whole.bottomRight());
}

TEST_F(FormTest, AWindowSmallerThanTheFormScrollsToEveryControl)
{
    StartView();
    // Half the form in each direction: Run (top right) and the result list (bottom) are out.
    frame->resize(frame->size() - view->FormSize() / 2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QWidget* run = view->GetDlgItem(IDC_RUN);
    QWidget* results = view->GetDlgItem(IDC_RESULTS);
    // Both have to be out of sight first, or finding them after scrolling would prove nothing.
    EXPECT_FALSE(CornerInSight(run));
    EXPECT_FALSE(CornerInSight(results));

    const QList<QScrollBar*> bars = ShownScrollBars(view);
    ASSERT_EQ(bars.size(), 2);
    // findChildren promises no useful order here, so the two bars are told apart by their
    // orientation.
    QScrollBar* across = bars.at(0)->orientation() == Qt::Horizontal ? bars.at(0) : bars.at(1);
    QScrollBar* down = bars.at(0)->orientation() == Qt::Vertical ? bars.at(0) : bars.at(1);
    ASSERT_NE(across, down);
    across->setValue(across->maximum());  // to the right edge: Run
    EXPECT_TRUE(WholeInSight(run));
    down->setValue(down->maximum());  // to the bottom: the result list's far corner
    EXPECT_TRUE(CornerInSight(results));
    // Run sits at the top, so scrolling to the bottom takes it out of sight again: the two bars
    // move the same area.
    EXPECT_FALSE(CornerInSight(run));
}

TEST_F(FormTest, ShrinkingToANarrowFormLeavesRoomForTheOneScrollBar)
{
    StartView();
    // Narrower than the form, much taller: only the width needs to scroll.
    frame->resize(frame->size() + QSize(-view->FormSize().width() / 2, 300));
    // TRUE asks for shrinking only: the 300 pixels of extra height go, while the missing width is
    // not given back.
    view->ResizeParentToFit(TRUE);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QList<QScrollBar*> bars = ShownScrollBars(view);
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.at(0)->orientation(), Qt::Horizontal);
    // The pane has to stay taller than the form by the height of the horizontal bar. At exactly
    // the form's height that bar would cover the bottom edge and call up a vertical bar as well.
    EXPECT_GT(frame->PaneArea()->height(), view->FormSize().height());
}

TEST_F(FormTest, TabbingToAControlOutOfSightScrollsItIn)
{
    // A connection is needed because Columns... and Run are disabled without one, and a disabled
    // control cannot take the focus.
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    SetLastDatabase("sample");
    StartView();
    view->m_editQuery->SetWindowText("SELECT 1");  // Run takes the focus only when enabled
    frame->resize(frame->size() - view->FormSize() / 2);
    frame->activateWindow();
    // QApplication::focusWidget follows the active window, so the focus check below needs the
    // frame to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QWidget* columns = view->GetDlgItem(int(ID_COLUMNS));
    QWidget* run = view->GetDlgItem(IDC_RUN);
    ASSERT_TRUE(run->isEnabled());
    columns->setFocus(Qt::OtherFocusReason);
    // Setting the focus on Columns... must not have brought Run into sight already, or the Tab key
    // would have nothing to show.
    ASSERT_FALSE(WholeInSight(run));

    QTest::keyClick(columns, Qt::Key_Tab);  // Run follows Columns... in the tab order
    EXPECT_EQ(QApplication::focusWidget(), run);
    EXPECT_TRUE(WholeInSight(run));
}

TEST_F(FormTest, AWindowLargerThanTheFormShowsNoScrollBars)
{
    StartView();
    frame->resize(frame->size() + QSize(120, 90));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_TRUE(ShownScrollBars(view).isEmpty());
    for (int id : {IDC_QUERY, IDC_RUN, IDC_RESULTS, IDC_MESSAGES}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(WholeInSight(view->GetDlgItem(id)));
    }
}

TEST_F(FormTest, PendingFileWinsOverTheProfile)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    OdbcFixture::AddSqliteDataSource("other", db);
    SetLastDatabase("other");
    // The view is created ahead of the start so that the pending values can be put into the
    // document before StartView looks at them. Both sources share one database, so only the name
    // tells which of them won.
    CreateView();
    doc->m_bPendingLoad = TRUE;
    doc->m_strPendingDataSource = "sample";
    doc->m_strPendingQuery = "SELECT * FROM Customers";
    // Clears the flag so that the last check sees only what the start itself does to it.
    doc->SetModifiedFlag(FALSE);

    StartView();

    EXPECT_FALSE(doc->m_bPendingLoad);
    EXPECT_EQ(view->m_strDataSource, "sample");
    EXPECT_EQ(SelectedDataSource(), "sample");
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "SELECT * FROM Customers");
    EXPECT_TRUE(view->m_btnRun->isEnabled());
    // Putting the loaded text into the box is not an edit.
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(FormTest, TablesListFollowsTheTableListAfterConnecting)
{
    const QString db = StartConnected();
    ASSERT_NE(doc->m_pTableListSet, nullptr);

    // The sample's tables and its view, in the order the driver lists them (unsorted).
    const QStringList listed{"Customers", "Products", "Orders", "Order Details", "Order Totals"};
    // The comparison is in order and unsorted on purpose: sorting the box would put "Order
    // Details" ahead of "Products" and fail.
    EXPECT_EQ(TableEntries(), listed);
    EXPECT_EQ(view->m_comboTables->GetCurSel(), 0);
    EXPECT_EQ(view->m_staticTableCount->text(), "5");
}

TEST_F(FormTest, TablesListKeepsItsNamesWhenTheDocumentHasNoTableList)
{
    StartConnected();
    const QStringList before = TableEntries();
    const QString count = view->m_staticTableCount->text();
    // With an empty list to begin with, the comparison after the refill would hold whatever
    // FillTableList did.
    ASSERT_FALSE(before.isEmpty());

    CTableListSet* tables = doc->m_pTableListSet;
    // Takes the table list away only for the call. The pointer goes back before the checks, so the
    // document is whole again when the fixture takes it down.
    doc->m_pTableListSet = nullptr;
    view->FillTableList();
    doc->m_pTableListSet = tables;

    EXPECT_EQ(TableEntries(), before);
    EXPECT_EQ(view->m_staticTableCount->text(), count);
}

TEST_F(FormTest, EmptyDatabaseListsNoTables)
{
    // Creating and dropping a table makes SQLite write a real database file that has no tables
    // left in it.
    const QString db = OdbcFixture::MakeSqliteDatabase("CREATE TABLE gone (x INTEGER); DROP TABLE gone;");
    OdbcFixture::AddSqliteDataSource("empty", db);
    SetLastDatabase("empty");

    StartView();

    ASSERT_TRUE(view->m_bConnected);
    // A table list that is present but has no rows gives an empty box and "0", unlike a missing
    // list, which leaves the old names standing. It is no error either, so no message box may
    // appear.
    EXPECT_EQ(TableEntries(), QStringList());
    EXPECT_EQ(view->m_staticTableCount->text(), "0");
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
}

// --- buttons --------------------------------------------------------------------------------

struct ButtonCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char* label;
    bool connected;
    const char* text;
    // The expected state of Run and Clear, which need a connection and a text that is not empty.
    // Blanks count as text, so three spaces enable both.
    bool runAndClear;
};

// Joins the form fixture with the parameter, so each case gets a fresh view and its own profile.
class ButtonTest : public FormTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, FollowTheConnectionAndTheQueryText)
{
    const ButtonCase& c = GetParam();
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("sample", db);
    // No data source is called "nosuch", so the start goes through the same steps but ends without
    // a connection.
    SetLastDatabase(c.connected ? "sample" : "nosuch");
    StartView();
    // m_bConnected is compared with FALSE first, because a BOOL is an integer and the case holds a
    // real bool.
    ASSERT_EQ(view->m_bConnected != FALSE, c.connected);
    doc->SetModifiedFlag(FALSE);

    view->m_editQuery->SetWindowText(QString::fromUtf8(c.text));  // a change notification

    // Run twice: once after the change notification alone and once after an explicit
    // EnableControls. Both ways of setting the buttons have to agree, or a later refresh would
    // undo what typing had set.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(view->m_btnTables->isEnabled(), c.connected);
        EXPECT_EQ(view->m_btnColumns->isEnabled(), c.connected);
        EXPECT_EQ(view->m_btnSprocs->isEnabled(), c.connected);
        EXPECT_EQ(view->m_btnReturnAll->isEnabled(), c.connected);
        EXPECT_EQ(view->m_btnRun->isEnabled(), c.runAndClear);
        EXPECT_EQ(view->m_btnClear->isEnabled(), c.runAndClear);
    };
    check("after the change");
    // Setting an empty text in an empty box is not claimed to be an edit, so the flag is checked
    // only for the cases with text.
    if (*c.text != '\0')
        EXPECT_TRUE(doc->IsModified());
    view->EnableControls(view->m_bConnected);
    check("after EnableControls");
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonTest,
                         ::testing::Values(ButtonCase{"disconnectedEmpty", false, "", false},
                                           ButtonCase{"disconnectedText", false, "SELECT 1", false},
                                           ButtonCase{"connectedEmpty", true, "", false},
                                           ButtonCase{"connectedBlanks", true, "   ", true},
                                           ButtonCase{"connectedText", true, "SELECT 1", true}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.label); });

TEST_F(FormTest, TypingEnablesRunAndDeletingTheLastCharacterDisables)
{
    StartConnected();
    doc->SetModifiedFlag(FALSE);
    view->m_editQuery->setFocus();

    // Goes through real key events, where ButtonTest replaces the whole text from code.
    QTest::keyClick(view->m_editQuery, Qt::Key_X);
    EXPECT_TRUE(view->m_btnRun->isEnabled());
    EXPECT_TRUE(view->m_btnClear->isEnabled());
    EXPECT_TRUE(doc->IsModified());

    QTest::keyClick(view->m_editQuery, Qt::Key_Backspace);
    EXPECT_FALSE(view->m_btnRun->isEnabled());
    EXPECT_FALSE(view->m_btnClear->isEnabled());
}

// --- the profile ----------------------------------------------------------------------------

TEST_F(FormTest, LastDatabaseIsReadAtStartAndWrittenAtTheEnd)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("first", db);
    OdbcFixture::AddSqliteDataSource("second", db);
    SetLastDatabase("first");
    StartView();
    ASSERT_EQ(view->m_strDataSource, "first");

    // Changes the field without reconnecting, which shows that the end writes the view's current
    // name and not the one read at the start.
    view->m_strDataSource = "second";
    DestroyView();

    EXPECT_EQ(LastDatabase(), "second");
}

TEST_F(FormTest, LastDatabaseIsWrittenEvenWhenEmpty)
{
    // The old value is there to be overwritten: a write skipped for an empty name would leave
    // "old" in the profile.
    SetLastDatabase("old");
    CreateView();  // never started: no data source chosen
    DestroyView();
    EXPECT_EQ(LastDatabase(), "");
}

// --- a change of data source ----------------------------------------------------------------

TEST_F(FormTest, ArrowKeyInTheClosedListReconnects)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("alpha", db);
    // "beta" exists but refuses the connection. In the sorted list it comes right after "alpha",
    // so one Down reaches it and one Up leads back.
    OdbcFixture::AddFaultDataSource("beta", db, {{"FaultConnect", "refuse"}});
    SetLastDatabase("alpha");
    StartView();
    ASSERT_TRUE(view->m_bConnected);
    ASSERT_FALSE(TableEntries().isEmpty());
    recorder.Clear();

    view->m_comboDataSources->setFocus();
    // With the list closed, the arrow key changes the selection at once, and that alone has to
    // drop the old connection and try the new one.
    QTest::keyClick(view->m_comboDataSources, Qt::Key_Down);

    EXPECT_EQ(SelectedDataSource(), "beta");
    EXPECT_EQ(view->m_strDataSource, "beta");
    EXPECT_FALSE(view->m_bConnected);
    EXPECT_EQ(Messages(), QStringLiteral("%1\nMessage: 1\nSQLSTATE: 28000\nNativeError: 9950\n"
                                         "Description: [FaultODBC]password authentication failed for user \"\"\n\n")
                              .arg(kNotConnectedText));
    // A refused connection empties the box, while a source that connects but has no table list
    // keeps the old names, as the next test shows.
    EXPECT_EQ(TableEntries(), QStringList());
    EXPECT_EQ(view->m_staticTableCount->text(), "0");
    EXPECT_FALSE(view->m_btnTables->isEnabled());

    // Going back has to bring everything up again: the refusal must leave nothing behind that
    // blocks a later connection.
    QTest::keyClick(view->m_comboDataSources, Qt::Key_Up);
    EXPECT_EQ(view->m_strDataSource, "alpha");
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_FALSE(TableEntries().isEmpty());
    EXPECT_TRUE(view->m_btnTables->isEnabled());
}

TEST_F(FormTest, SourceWithoutTableListKeepsThePreviousNames)
{
    const QString db = OdbcFixture::MakeSampleDatabase();
    OdbcFixture::AddSqliteDataSource("alpha", db);
    // This source connects but fails to list its tables, so the document ends up connected with a
    // null table list.
    OdbcFixture::AddFaultDataSource("beta", db, {{"FaultMissing", "tables"}});
    SetLastDatabase("alpha");
    StartView();
    const QStringList before = TableEntries();
    ASSERT_FALSE(before.isEmpty());

    view->m_comboDataSources->SetCurSel(view->m_comboDataSources->FindString(-1, "beta"));
    // The handler is called directly, so the test does not depend on whether setting the selection
    // from code sends a notification.
    view->OnSelchangeDataSource();

    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(doc->m_pTableListSet, nullptr);
    EXPECT_EQ(TableEntries(), before);
}

// --- showing ----------------------------------------------------------------------------------

TEST_F(FormTest, HidingAndShowingBothSetTheShownFlag)
{
    StartView();
    // The flag is cleared before each step, so hiding and showing each have to set it themselves.
    view->m_bQueryViewShown = FALSE;
    view->hide();
    EXPECT_TRUE(view->m_bQueryViewShown);
    view->m_bQueryViewShown = FALSE;
    view->show();
    EXPECT_TRUE(view->m_bQueryViewShown);
}

// --- text across the ODBC boundary --------------------------------------------------------------

TEST(OdbcText, CutsOnlyAtACharacter)
{
    // The lead byte of a UTF-8 character tells its length. A tail shorter than that is dropped
    // together with its lead byte: E2 announces three bytes, so "a E2 82" is cut back to "a".
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"ab\xC3\xA9", "ab\xC3\xA9"},          // whole two-byte character
        {"ab\xC3", "ab"},                      // lead byte alone
        {"a\xE2\x82\xAC", "a\xE2\x82\xAC"},    // whole three-byte character
        {"a\xE2\x82", "a"},                    // three-byte character cut after two
        {"a\xF0\x9F\x98", "a"},                // four-byte character cut after three
        {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdbcText::CutAtCharacter(c.in), c.out) << c.in.toHex().toStdString();
}

TEST(OdbcText, ForbiddenDataSourceCharacters)
{
    // Each character stands between two letters, so it is refused inside a name and not just at
    // its edges.
    for (const char c : QByteArray("[]{}(),;?*=!@\\"))
        EXPECT_FALSE(OdbcText::IsValidDataSourceName(QStringLiteral("a%1b").arg(QChar(c)))) << c;
    // The empty name passes this check, as do blanks, dots, dashes and letters outside ASCII.
    for (const char* ok : {"", "sample", "My Data Source", "a-b_c.d", "Bergstr\xC3\xB6m"})
        EXPECT_TRUE(OdbcText::IsValidDataSourceName(QString::fromUtf8(ok))) << ok;
}

}  // namespace

namespace {

TEST_F(FormTest, CharacterOnTheFormItselfSaysOnchar)
{
    StartView();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    view->setFocus();
    // Drops whatever the start may have reported, so that only the box from the key press is
    // compared.
    recorder.Clear();

    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(BoxTexts(), QStringList({"onchar"}));

    // A key that a focused control leaves alone travels on to the form: not the form's.
    recorder.Clear();
    // Nothing is connected here, so the button is disabled after the start and could not take the
    // focus without this.
    view->m_btnTables->setEnabled(true);
    view->m_btnTables->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), view->m_btnTables);
    // Qt passes a key that a widget ignores on to its parent, so the view receives this one too
    // and has to tell it from a key of its own.
    QTest::keyClick(view->m_btnTables, Qt::Key_A);
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join("|").toStdString();
}

}  // namespace

namespace {

// The profile belongs to the application object; a view hosted without one still starts
// and ends.
TEST_F(FormTest, StartsAndEndsWithoutAnApplicationObject)
{
    CDialogAnswerer answerer;
    // Has to happen before the start, so that both reading the profile at the start and writing it
    // at the end run without the object. With no profile there is no name, hence no connection.
    app.reset();
    StartView();
    EXPECT_EQ(view->m_strDataSource, "");
    EXPECT_FALSE(view->m_bConnected);
    DestroyView();
}

}  // namespace
