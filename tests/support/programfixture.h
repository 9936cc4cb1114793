#pragma once

#include "framework/messageservice.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class CMainFrame;
class COrrelinApp;
class COrrelinDoc;
class COrrelinView;
class CListCtrl;
class CTableView;

// The program as it starts: the application object's InitInstance with the profile naming
// a data source, so that the frame, the document, the query view and the hidden table
// view are the real ones, offscreen. The splash window is taken away at once. Every
// message box is recorded and answered by `recorder`; every test starts with an empty
// profile and no data sources.
class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture();
    ~ProgramFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Closes the main window as the user does (no save prompt) and ends the program; a
    // test may Start again afterwards.
    void EndProgram();
    // An ordinary start (no file) that connects to `dataSource`: InitInstance, then the
    // event loop until the view's connection, which follows the window's showing, is over.
    // `waitForConnect` false: returns when InitInstance has.
    void Start(const QString& dataSource, bool waitForConnect = true);
    // A SQLite database made from `sql` (its path in `databasePath`) behind a data source
    // of its own, then Start.
    void StartSqlite(const QString& sql);
    // A PostgreSQL data source (with its password) on `database` ("" for the shared test
    // database), then Start.
    void StartPg(const QString& database = {});
    // A MariaDB data source (with its password) on `database` ("" for the shared test
    // database), then Start.
    void StartMariaDb(const QString& database = {});

    // The update pass, then the state of the command's action.
    bool IsEnabled(UINT id);
    // Triggers the command's action as a menu item or toolbar button does.
    void Trigger(UINT id);
    // Clicks the form's button `id` (which must be enabled).
    void Click(int id);
    // Chooses `name` in the data-source list as a user does: opens the list and clicks the
    // entry; returns when the connection it makes is over.
    void ChooseDataSource(const QString& name);
    // Picks `name` in the Tables list.
    void ChooseTable(const QString& name);

    // What the table view's list shows: header texts, "heading:width", and the rows with
    // their cells joined by '|'.
    CListCtrl& TableList() const;
    QStringList Headers() const;
    QStringList HeaderWidths() const;
    QStringList Rows() const;
    // What the query view's result list shows, the same way.
    QStringList ResultRows() const;
    QStringList BoxTexts() const;
    QString Messages() const;

    CMessageRecorder recorder;
    std::unique_ptr<COrrelinApp> app;
    CMainFrame* frame = nullptr;
    COrrelinDoc* doc = nullptr;
    COrrelinView* view = nullptr;
    CTableView* tableView = nullptr;
    QString databasePath;
};

// The cells of every row of `list`, joined by '|'.
QStringList ListRows(const CListCtrl& list);
