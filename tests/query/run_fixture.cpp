/*
 * Drives the query view for the run tests. A Connect method sets up a data source and hands its
 * name to ConnectTo, which starts the view on it; only then can Run put SQL into the query box and
 * execute it. Headers, Rows and the two counts read the widgets, so they tell what the last run
 * left on screen.
 */
#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

void RunBothPaths::SetUp()
{
    // Set before the base fixture, so that nothing it creates starts out on the other fetch path.
    SetRowArrayFetch(GetParam());
    RunFixture::SetUp();
}

void RunBothPaths::TearDown()
{
    RunFixture::TearDown();
    // Rowsets are put back even after a cell-by-cell run, so the choice does not outlast the test.
    SetRowArrayFetch(true);
}

void RunFixture::ConnectTo(const QString& name)
{
    // The name has to be stored first: starting the view is what connects to it.
    SetLastDatabase(name);
    StartView();
    // A failed ASSERT leaves this function only; the calling test goes on with an unconnected
    // view.
    ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
}

void RunFixture::ConnectSqlite(const QString& sql)
{
    m_strDatabasePath = OdbcFixture::MakeSqliteDatabase(sql);
    ASSERT_FALSE(m_strDatabasePath.isEmpty());
    OdbcFixture::AddSqliteDataSource(QStringLiteral("RunLite"), m_strDatabasePath);
    ConnectTo(QStringLiteral("RunLite"));
}

void RunFixture::ConnectFault(const QString& sql, const OdbcFixture::Attributes& rules)
{
    m_strDatabasePath = OdbcFixture::MakeSqliteDatabase(sql);
    ASSERT_FALSE(m_strDatabasePath.isEmpty());
    OdbcFixture::AddFaultDataSource(QStringLiteral("RunFault"), m_strDatabasePath, rules);
    ConnectTo(QStringLiteral("RunFault"));
}

void RunFixture::ConnectPg(const OdbcFixture::Attributes& extra)
{
    const OdbcFixture::PgServer pg = OdbcFixture::Pg();
    OdbcFixture::Attributes attributes{{"Servername", pg.host}, {"Port", pg.port}, {"Database", pg.database},
                                       {"Username", pg.user},   {"Password", pg.password}};
    attributes.append(extra);
    OdbcFixture::AddDataSource(OdbcFixture::Scope::User, QStringLiteral("RunPg"), OdbcFixture::PG_DRIVER,
                               attributes);
    ConnectTo(QStringLiteral("RunPg"));
}

void RunFixture::ConnectMariaDb()
{
    OdbcFixture::MariaDbDsnOptions options;
    // ConnectTo passes nothing but a name, so the data source itself has to carry the password.
    options.withPassword = true;
    OdbcFixture::AddMariaDbDataSource(QStringLiteral("RunMaria"), OdbcFixture::Scope::User, options);
    ConnectTo(QStringLiteral("RunMaria"));
}

void RunFixture::Run(const QString& sql)
{
    view->m_editQuery->SetWindowText(sql);
    // Returns when the run is over, having served the event loop meanwhile, so results can be read
    // straight after.
    view->OnRun();
}

QStringList RunFixture::Headers() const
{
    QStringList headers;
    for (int i = 0; i < view->m_listResults->GetHeaderItemCount(); ++i)
        headers << view->m_listResults->GetColumnHeading(i);
    return headers;
}

QList<QStringList> RunFixture::Rows() const
{
    QList<QStringList> rows;
    const CListCtrl* list = view->m_listResults;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->GetHeaderItemCount(); ++c)
            cells << list->GetItemText(r, c);
        rows << cells;
    }
    return rows;
}

QString RunFixture::ColumnCount() const
{
    return view->m_staticColumns->text();
}

QString RunFixture::RowCount() const
{
    return view->m_staticRows->text();
}

QString RunFixture::QueryText() const
{
    return view->m_editQuery->GetWindowText();
}

// WideTableSql("t", 2, 1) gives "CREATE TABLE t (c1 TEXT,c2 TEXT);" and "INSERT INTO t VALUES
// ('r1c1','r1c2');", each ending in a newline. With no rows only the CREATE remains.
QString WideTableSql(const QString& name, int columns, int rows)
{
    QStringList definitions;
    for (int c = 1; c <= columns; ++c)
        definitions << QStringLiteral("c%1 TEXT").arg(c);
    QString sql = QStringLiteral("CREATE TABLE %1 (%2);\n").arg(name, definitions.join(u','));
    for (int r = 1; r <= rows; ++r) {
        QStringList values;
        for (int c = 1; c <= columns; ++c)
            values << QStringLiteral("'r%1c%2'").arg(r).arg(c);
        sql += QStringLiteral("INSERT INTO %1 VALUES (%2);\n").arg(name, values.join(u','));
    }
    return sql;
}

void PaneRunFixture::SetUp()
{
    RunFixture::SetUp();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void PaneRunFixture::TearDown()
{
    RunFixture::TearDown();
    // Goes back to the system's locale, not to whatever default was set before the test.
    QLocale::setDefault(QLocale::system());
}

QString PaneRunFixture::Pane() const
{
    return frame->GetStatementText();
}

bool PaneRunFixture::PaneIs(const QString& pattern) const
{
    // Escaping comes first, or it would also escape the number pattern put in for "T". Every
    // capital T is replaced, so a pattern cannot hold one as plain text.
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QStringLiteral("T"), QStringLiteral("[0-9]+\\.[0-9][0-9]"));
    return QRegularExpression(u'^' + expression + u'$').match(Pane()).hasMatch();
}
