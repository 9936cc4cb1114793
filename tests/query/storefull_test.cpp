// A run whose result outgrows the room the cache folder may give it: it stops fetching,
// keeps and lists the rows so far, says why in the Messages pane, and the folder's files go
// when the result is replaced and when the view closes.

#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "support/scratchmount.h"
#include "support/testenv.h"
#include "support/viewfixture.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace {

constexpr int kCacheKb = 40 * 1024;
constexpr int kMinFreeMb = 16;
constexpr int kResultRows = 1000000;

QString CacheFolder()
{
    return TestEnv::Root() + QStringLiteral("/cache/orrelin");
}

long long FreeBytes(const QString& folder)
{
    struct statvfs vfs {};
    return statvfs(QFile::encodeName(folder).constData(), &vfs) == 0
               ? static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize)
               : -1;
}

QString CellOf(int row, int column)
{
    return column == 0 ? QString::number(row) : QStringLiteral("%1").arg(row, 40, 10, QLatin1Char('0'));
}

const char kBigResult[] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                          "SELECT i, printf('%040d', i) FROM n";

class RunStoreFull : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        QDir(CacheFolder()).removeRecursively();
        QString why;
        ASSERT_TRUE(m_mount.Mount(CacheFolder(), kCacheKb, why)) << why.toStdString();
        app->WriteProfileString(QStringLiteral("Settings"), QStringLiteral("MinFreeCacheMB"),
                                QString::number(kMinFreeMb));
        ConnectSqlite(QStringLiteral("CREATE TABLE t(a);"));
    }
    void TearDown() override
    {
        RunFixture::TearDown();
        EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 0) << "after the view closed";
    }

    // Every listed row holds its own values (the first, every 997th and the last).
    int WrongRows(int rows) const
    {
        const CListCtrl* list = view->m_listResults;
        int wrong = 0;
        const auto check = [&](int r) {
            for (int c = 0; c < 2; ++c)
                wrong += list->GetItemText(r, c) == CellOf(r + 1, c) ? 0 : 1;
        };
        for (int r = 0; r < rows; r += 997)
            check(r);
        check(rows - 1);
        return wrong;
    }

    ScratchMount m_mount;
};

// The run stops before the folder has less than the profile's minimum left, with the
// rows so far listed and counted and the reason said; the query and the connection stay,
// and the next run replaces the list and gives the folder's room back.
TEST_F(RunStoreFull, ARunThatWouldFillTheCacheFolderStopsAndKeepsItsRows)
{
    const long long room = FreeBytes(CacheFolder());
    Run(QString::fromLatin1(kBigResult));
    const int rows = RowCount().toInt();
    ASSERT_GT(rows, 1000);
    EXPECT_LT(rows, kResultRows);
    EXPECT_EQ(view->m_listResults->GetItemCount(), rows);
    EXPECT_TRUE(view->m_listResults->Model()->Spilled());
    EXPECT_EQ(Messages(), QStringLiteral("Stopped fetching: the cache folder %1 would have less than %2 MB free. "
                                         "The list holds the first %3 rows.")
                              .arg(CacheFolder())
                              .arg(kMinFreeMb)
                              .arg(rows));
    EXPECT_EQ(BoxTexts(), QStringList());
    EXPECT_GE(FreeBytes(CacheFolder()), static_cast<long long>(kMinFreeMb) << 20);
    EXPECT_EQ(WrongRows(rows), 0);
    EXPECT_EQ(QueryText(), QString::fromLatin1(kBigResult));
    EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 1);

    Run(QStringLiteral("SELECT 42"));
    EXPECT_EQ(RowCount(), QStringLiteral("1"));
    EXPECT_EQ(Rows(), QList<QStringList>{{QStringLiteral("42")}});
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 0);
    EXPECT_EQ(FreeBytes(CacheFolder()), room);
    EXPECT_EQ(QDir(CacheFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // Again, then the view closes with the large list in it (TearDown checks the folder).
    Run(QString::fromLatin1(kBigResult));
    EXPECT_EQ(RowCount().toInt(), rows);
    EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 1);
}

// With room enough the whole result is listed from the folder's file, and nothing is said.
TEST_F(RunStoreFull, WithRoomEnoughTheWholeResultIsListed)
{
    app->WriteProfileString(QStringLiteral("Settings"), QStringLiteral("MinFreeCacheMB"), QStringLiteral("0"));
    Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                       "SELECT i, printf('%040d', i) FROM n"));
    EXPECT_EQ(RowCount(), QStringLiteral("300000"));
    EXPECT_TRUE(view->m_listResults->Model()->Spilled());
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(WrongRows(300000), 0);
}

}  // namespace
