#pragma once

#include "document/correlindoc.h"
#include "framework/framewnd.h"
#include "framework/winapp.h"
#include "support/viewfixture.h"
#include "support/odbcfixture.h"

#include <QList>
#include <QString>
#include <QStringList>

// The query view connected to one data source, with what a run shows.
class RunFixture : public ViewFixture {
protected:
    // A SQLite database made from `sql` behind the data source "RunLite".
    void ConnectSqlite(const QString& sql);
    // The fault-injecting driver over a SQLite database made from `sql`, with `rules`.
    void ConnectFault(const QString& sql, const OdbcFixture::Attributes& rules);
    // The test server through psqlODBC, with `extra` attributes for the data source.
    void ConnectPg(const OdbcFixture::Attributes& extra = {});
    // The MariaDB test server, its fixture database, through its ODBC driver.
    void ConnectMariaDb();

    // Puts `sql` into the query box and presses Run.
    void Run(const QString& sql);

    QStringList Headers() const;
    QList<QStringList> Rows() const;
    QString ColumnCount() const;
    QString RowCount() const;
    QString QueryText() const;

    QString m_strDatabasePath;

private:
    void ConnectTo(const QString& name);
};

// Runs read through the status bar's statement pane, in a fixed locale so that its numbers
// read the same everywhere.
class PaneRunFixture : public RunFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Pane() const;
    // The pane reads `pattern`, each "T" standing for a time such as 0.01.
    bool PaneIs(const QString& pattern) const;
};

// The same runs fetched both ways: rowsets into bound buffers where the driver takes a row
// array (true), and cell by cell (false). They must show the same.
class RunBothPaths : public RunFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override;
    void TearDown() override;
};
#define ORRELIN_BOTH_FETCH_PATHS(suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Fetch, suite, ::testing::Bool(),                                     \
                             [](const ::testing::TestParamInfo<bool>& info) {                      \
                                 return std::string(info.param ? "Rowsets" : "Cells");             \
                             })

// SQL text of a table `name` with `rows` rows of the given column count, cell text "r<row>c<column>".
QString WideTableSql(const QString& name, int columns, int rows);
