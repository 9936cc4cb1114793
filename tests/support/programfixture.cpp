/*
 * Drives the real program inside the test process. A Start function writes the data source name to
 * the profile, lets InitInstance build the application and takes raw pointers to its frame,
 * document and views. The helpers that trigger, click, choose or read lists use those pointers
 * without a null check, so a Start has to succeed before them. EndProgram drops the application
 * and clears the pointers, which makes room for another Start in the same test.
 */
#include "support/programfixture.h"

#include "support/waituntil.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "app/splashwindow.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/doctemplate.h"
#include "framework/db/sessioncredentials.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

const QString kCompany = QStringLiteral("Varnholt Systems, Inc");
const QString kTitle = QStringLiteral("Orrelin");

}  // namespace

ProgramFixture::ProgramFixture() = default;
ProgramFixture::~ProgramFixture() = default;

void ProgramFixture::SetUp()
{
    QSettings(kCompany, kTitle).clear();
    OdbcFixture::RemoveAllDataSources();
    OdbcFixture::InstallDrivers();
}

// Also works after a Start that failed halfway or a test that has already ended the program:
// pointers never set or already cleared are null and skipped, and resetting an empty `app` does
// nothing. The modified flag is cleared before close(), since the prompt would come from closing.
// The pointers are cleared because they are not owned here and must not outlive the application.
void ProgramFixture::EndProgram()
{
    if (doc != nullptr)
        doc->SetModifiedFlag(FALSE);  // no save prompt on the way out
    if (frame != nullptr)
        frame->close();
    app.reset();
    frame = nullptr;
    doc = nullptr;
    view = nullptr;
    tableView = nullptr;
}

void ProgramFixture::TearDown()
{
    EndProgram();
    // Start deletes the splash window only after InitInstance has succeeded, so one may be left
    // here; deleting a null pointer does nothing.
    delete CSplashWindow::Current();
    CSplashWindow::EnableSplash(FALSE);
    // A depth left above zero by a test would carry over into the next one in this process.
    while (AfxWaitCursorDepth() > 0)
        AfxEndWaitCursor();
    // The passwords a test typed serve that test only.
    CSessionCredentials::ForgetAll();
}

void ProgramFixture::Start(const QString& dataSource, bool waitForConnect)
{
    {
        // The block ends the QSettings object, whose destructor writes pending changes, before the
        // application is made and reads its profile.
        QSettings profile(kCompany, kTitle);
        profile.setValue(QStringLiteral("Database/LastDatabase"), dataSource);
    }
    app = std::make_unique<COrrelinApp>();
    app->m_arguments = QStringList();
    // A failing ASSERT_ leaves only this function, not the test that called it. A test that goes
    // on to use `view` or `tableView` can check HasFatalFailure() first, since both may still be
    // null.
    ASSERT_TRUE(app->InitInstance());
    delete CSplashWindow::Current();
    // The casts give null for an object of another type as well as for a missing one, so the
    // assertions after them check both.
    frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    CDocTemplate* docTemplate = app->GetDocTemplate();
    ASSERT_NE(docTemplate, nullptr);
    doc = dynamic_cast<COrrelinDoc*>(docTemplate->GetOnlyDocument());
    ASSERT_NE(doc, nullptr);
    view = doc->m_pQueryView;
    tableView = doc->m_pTableView;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(tableView, nullptr);
    ASSERT_EQ(frame->GetActiveView(), view);
    // Waits up to 60 seconds for the connection attempt to end. The end may be a success or a
    // failure; a test that needs a working connection has to check that itself.
    if (waitForConnect)
        ASSERT_TRUE(WaitUntil([this] { return !view->IsConnectPending(); }, 60000));
}

void ProgramFixture::StartSqlite(const QString& sql)
{
    // The path is kept in the fixture so that the test can reach the database file behind the data
    // source, whose name is made up here.
    databasePath = OdbcFixture::MakeSqliteDatabase(sql);
    ASSERT_FALSE(databasePath.isEmpty());
    const QString name = OdbcFixture::UniqueName(QStringLiteral("program"));
    OdbcFixture::AddSqliteDataSource(name, databasePath);
    Start(name);
}

void ProgramFixture::StartPg(const QString& database)
{
    const QString name = OdbcFixture::UniqueName(QStringLiteral("programpg"));
    OdbcFixture::PgDsnOptions options;
    options.withPassword = true;
    options.database = database;
    OdbcFixture::AddPgDataSource(name, OdbcFixture::Scope::User, options);
    Start(name);
}

void ProgramFixture::StartMariaDb(const QString& database)
{
    const QString name = OdbcFixture::UniqueName(QStringLiteral("programmaria"));
    OdbcFixture::MariaDbDsnOptions options;
    options.withPassword = true;
    options.database = database;
    OdbcFixture::AddMariaDbDataSource(name, OdbcFixture::Scope::User, options);
    Start(name);
}

bool ProgramFixture::IsEnabled(UINT id)
{
    // The update pass sets the enabled state of the actions, so it has to run before the state is
    // read; otherwise the answer could date from an earlier moment.
    QAction* action = frame->Action(id);
    frame->UpdateCommandUI();
    return action->isEnabled();
}

void ProgramFixture::Trigger(UINT id)
{
    QAction* action = frame->Action(id);
    frame->UpdateCommandUI();
    action->trigger();
}

void ProgramFixture::Click(int id)
{
    auto* button = qobject_cast<QPushButton*>(view->GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Goes through the popup with a real mouse click instead of setting the index, so the combo box
// reacts as it does to a user. The name has to match an entry exactly.
void ProgramFixture::ChooseDataSource(const QString& name)
{
    CComboBox* combo = view->m_comboDataSources;
    const int index = combo->findText(name, Qt::MatchExactly);
    ASSERT_NE(index, -1) << name.toStdString();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }));
    const QRect entry = list->visualRect(list->model()->index(index, 0));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, entry.center());
    ASSERT_TRUE(WaitUntil([list] { return !list->isVisible(); }));
}

void ProgramFixture::ChooseTable(const QString& name)
{
    const int index = view->m_comboTables->findText(name, Qt::MatchExactly);
    ASSERT_NE(index, -1) << name.toStdString();
    view->m_comboTables->SetCurSel(index);
}

CListCtrl& ProgramFixture::TableList() const
{
    return tableView->GetListCtrl();
}

QStringList ProgramFixture::Headers() const
{
    QStringList headers;
    const CListCtrl& list = TableList();
    for (int i = 0; i < list.GetHeaderItemCount(); ++i)
        headers += list.GetColumnHeading(i);
    return headers;
}

// A column headed "id" that is 80 wide comes out as "id:80", so one comparison checks order,
// heading and width together.
QStringList ProgramFixture::HeaderWidths() const
{
    QStringList headers;
    const CListCtrl& list = TableList();
    for (int i = 0; i < list.GetHeaderItemCount(); ++i)
        headers += QStringLiteral("%1:%2").arg(list.GetColumnHeading(i)).arg(list.GetColumnWidth(i));
    return headers;
}

// A row with the cells "1" and "Ann" becomes "1|Ann", and an empty second cell leaves "1|". A list
// without items gives an empty result. Cells are not escaped, so a '|' inside a value looks like a
// separator.
QStringList ListRows(const CListCtrl& list)
{
    QStringList rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list.GetHeaderItemCount(); ++column)
            cells += list.GetItemText(row, column);
        rows += cells.join(u'|');
    }
    return rows;
}

QStringList ProgramFixture::Rows() const
{
    return ListRows(TableList());
}

QStringList ProgramFixture::ResultRows() const
{
    return ListRows(*view->m_listResults);
}

QStringList ProgramFixture::BoxTexts() const
{
    QStringList texts;
    for (const MessageBoxRecord& box : recorder.boxes)
        texts += box.text;
    return texts;
}

QString ProgramFixture::Messages() const
{
    return view->m_editMessages->GetWindowText();
}
