// The history's store on its own: what it keeps, finds, lets go of, and how it keeps its
// file the user's alone.

#include "history/queryhistory.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs CQueryHistory against real database files, with a fresh path for each test. Most tests add
// entries built by Entry, read them back through Search, Text and Count, and compare them as plain
// lists made by Texts. Some open a second store on the same path, which shows what reached the
// disk rather than what the first object remembers. Mode reads the permission bits for the tests
// about access. The last test needs no store: it checks how a HistoryEntry words itself, and
// changes the process-wide default locale to do so.
class QueryHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static, so it outlives the fixture object that is made anew for each
        // test, and no two tests in a run share a folder. Nothing is created here: a test that
        // needs something at the path first makes the folder itself.
        static int n = 0;
        folder = TestEnv::Root() + QStringLiteral("/history-store/%1").arg(++n);
        path = folder + "/orrelin/history.db";
    }

    static HistoryEntry Entry(const QString& text, const QString& dataSource = "db",
                              HistoryOutcome outcome = {HistoryOutcome::Rows, 1})
    {
        HistoryEntry entry;
        entry.text = text;
        entry.dataSource = dataSource;
        entry.outcome = outcome;
        entry.durationMs = 20;
        entry.ranAt = QDateTime::currentDateTime();
        return entry;
    }

    static QStringList Texts(const QList<HistoryEntry>& entries)
    {
        QStringList texts;
        for (const HistoryEntry& e : entries)
            texts << e.text;
        return texts;
    }

    static mode_t Mode(const QString& file)
    {
        struct stat info {};
        // lstat looks at a link itself, not at what it points to. A failure returns 0, which
        // matches none of the expected modes, so a missing file fails the check.
        if (::lstat(QFile::encodeName(file).constData(), &info) != 0)
            return 0;
        // The mask drops the file-type bits and keeps the permissions with the setuid, setgid and
        // sticky bits, so a stray special bit would also break a comparison with 0600.
        return info.st_mode & 07777;
    }

    QString folder;
    QString path;
};

TEST_F(QueryHistoryTest, KeepsEveryRunNewestFirstWithItsDetailsAndWholeText)
{
    CQueryHistory history(path);
    // One text for several kinds of damage: a first line of 70000 characters, accented and Chinese
    // letters, and CR LF, a bare LF and a bare CR near the end. Cutting, re-encoding or evening
    // out line ends would each change it.
    const QString longText = QString(70000, u'x') + "\r\nSELECT 'caf\u00e9 \u4e2d\u6587'\r\n\n\rend";
    HistoryEntry first = Entry("SELECT 1", "first", {HistoryOutcome::Rows, 1});
    // The time has 89 milliseconds, so a store that kept whole seconds would fail the comparison
    // of ranAt below.
    first.ranAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    first.durationMs = 2030;
    ASSERT_TRUE(history.Add(first)) << history.LastError().toStdString();
    ASSERT_TRUE(history.Add(Entry("UPDATE t SET a = 1", "second", {HistoryOutcome::RowsAffected, 3})));
    ASSERT_TRUE(history.Add(Entry(longText, "third", {HistoryOutcome::Failed, -1})));
    ASSERT_TRUE(history.Add(Entry("SELECT * FROM big", "third", {HistoryOutcome::Cancelled, 500})));

    const QList<HistoryEntry> all = history.Search(QString());
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].text, "SELECT * FROM big");
    EXPECT_EQ(all[0].outcome, (HistoryOutcome{HistoryOutcome::Cancelled, 500}));
    EXPECT_EQ(all[1].FirstLine(), QString(400, u'x'));  // a search's row holds only the start
    EXPECT_EQ(all[1].outcome, (HistoryOutcome{HistoryOutcome::Failed, -1}));
    EXPECT_EQ(all[2].dataSource, "second");
    EXPECT_EQ(all[2].outcome, (HistoryOutcome{HistoryOutcome::RowsAffected, 3}));
    EXPECT_EQ(all[3].text, "SELECT 1");
    EXPECT_EQ(all[3].ranAt, first.ranAt);
    EXPECT_EQ(all[3].durationMs, 2030);
    EXPECT_EQ(all[3].dataSource, "first");
    EXPECT_GT(all[0].id, all[1].id);

    // The whole text, byte for byte, also after the file is opened again.
    history.Close();
    // The id comes from the first store's search, so ids must still name the same entries after
    // the file is reopened.
    CQueryHistory again(path);
    EXPECT_EQ(again.Text(all[1].id), longText);
    EXPECT_EQ(again.Count(), 4);
}

TEST_F(QueryHistoryTest, SearchMatchesEveryWordAnywhereCaseIgnored)
{
    CQueryHistory history(path);
    // The texts come in telling pairs: "a_b" and "aXb" differ only where an unescaped LIKE
    // underscore would match both, and a bare "%" would match all eight.
    for (const char* text : {"SELECT name FROM customers", "select * from Orders WHERE total > 100",
                             "UPDATE orders SET paid = 1", "SELECT '100%' AS done", "SELECT a_b FROM t",
                             "SELECT aXb FROM t", "SELECT 'ГОРОД' FROM \u00c9T\u00c9", "SELECT 'back\\slash'"})
        ASSERT_TRUE(history.Add(Entry(QString::fromUtf8(text))));

    struct Case {
        const char* words;
        QStringList found;
    };
    const Case cases[] = {
        {"orders", {"UPDATE orders SET paid = 1", "select * from Orders WHERE total > 100"}},
        {"  ORDERS   paid ", {"UPDATE orders SET paid = 1"}},
        {"from select", {QString::fromUtf8("SELECT 'ГОРОД' FROM \u00c9T\u00c9"), "SELECT aXb FROM t",
                         "SELECT a_b FROM t", "select * from Orders WHERE total > 100", "SELECT name FROM customers"}},
        {"tomers", {"SELECT name FROM customers"}},
        // LIKE's own characters are matched as themselves.
        {"%", {"SELECT '100%' AS done"}},
        {"a_b", {"SELECT a_b FROM t"}},
        {"\\", {"SELECT 'back\\slash'"}},
        // Case is ignored beyond ASCII too.
        {"город", {QString::fromUtf8("SELECT 'ГОРОД' FROM \u00c9T\u00c9")}},
        {"\u00e9t\u00e9", {QString::fromUtf8("SELECT 'ГОРОД' FROM \u00c9T\u00c9")}},
        {"nothing-like-this", {}},
        // A word written as a statement would quote it is just text.
        {"'; DROP TABLE entries; --", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Results come newest first, so the expected lists run against the order of adding: for
        // "orders" the UPDATE, added third, stands before the select, added second.
        EXPECT_EQ(Texts(history.Search(QString::fromUtf8(c.words))), c.found);
    }
    EXPECT_EQ(history.Count(), 8);
}

TEST_F(QueryHistoryTest, RemovesChosenEntriesAndClearsAll)
{
    CQueryHistory history(path);
    for (const char* text : {"one", "two", "three", "four"})
        ASSERT_TRUE(history.Add(Entry(text)));
    const QList<HistoryEntry> all = history.Search(QString());
    // The list is four, three, two, one, so indexes 0 and 2 remove "four" and "two" and leave
    // "three" and "one".
    ASSERT_TRUE(history.Remove({all[0].id, all[2].id}));
    EXPECT_EQ(Texts(history.Search(QString())), (QStringList{"three", "one"}));
    // A removed id gives no value at all, which a caller can tell apart from an entry whose text
    // is empty.
    EXPECT_EQ(history.Text(all[0].id), std::nullopt);
    ASSERT_TRUE(history.Clear());
    EXPECT_EQ(history.Count(), 0);
    EXPECT_TRUE(history.Search(QString()).isEmpty());
}

TEST_F(QueryHistoryTest, TheOldestGoBeyondTenThousandEntries)
{
    CQueryHistory history(path);
    for (int i = 1; i <= CQueryHistory::kMaxEntries + 5; ++i)
        ASSERT_TRUE(history.Add(Entry(QStringLiteral("SELECT %1").arg(i)))) << i;
    // The number is written out, so a change to kMaxEntries fails here. Of 10005 entries the first
    // five are dropped, which leaves "SELECT 6" as the oldest.
    EXPECT_EQ(history.Count(), 10000);
    const QList<HistoryEntry> all = history.Search(QString());
    EXPECT_EQ(all.constFirst().text, "SELECT 10005");
    EXPECT_EQ(all.constLast().text, "SELECT 6");
}

TEST_F(QueryHistoryTest, TheFileStaysWithinItsSizeCap)
{
    constexpr qint64 cap = 256 * 1024;
    CQueryHistory history(path, CQueryHistory::kMaxEntries, cap);
    // 2 KB a text, held twice (as typed and folded): the cap holds about 60 of them.
    for (int i = 1; i <= 300; ++i)
        ASSERT_TRUE(history.Add(Entry(QStringLiteral("SELECT %1 ").arg(i, 4, 10, QLatin1Char('0')) + QString(2000, u'q'))))
            << history.LastError().toStdString();
    const int kept = history.Count();
    // Each text is 2012 characters, about 4 KB for both copies, so 256 KB holds 65 at the very
    // best. The wide bounds allow for the database's own overhead, yet show that old entries go
    // and that not everything does.
    EXPECT_GT(kept, 20);
    EXPECT_LT(kept, 100);
    EXPECT_TRUE(history.Search(QString()).constFirst().text.startsWith("SELECT 0300 "));
    history.Close();  // the log is written back into the file
    EXPECT_LE(QFileInfo(path).size(), cap);

    // A statement larger than the whole cap is not kept; what is there stays.
    CQueryHistory again(path, CQueryHistory::kMaxEntries, cap);
    // At one byte a character this text alone is 262144 bytes, the whole cap, before its second
    // copy. Add has to fail without first dropping older entries to make room.
    EXPECT_FALSE(again.Add(Entry(QString(cap, u'z'))));
    EXPECT_EQ(again.Count(), kept);
}

TEST_F(QueryHistoryTest, TheFileAndItsFolderAreTheUsersAlone)
{
    // The mask belongs to the process, so it is put back after the block. With a mask of 0 nothing
    // is taken away from the modes asked for, so the strict modes below must come from the store
    // itself.
    const mode_t oldMask = ::umask(0);  // the most open a user could have set
    {
        CQueryHistory history(path);
        ASSERT_TRUE(history.Add(Entry("SELECT 'password'"))) << history.LastError().toStdString();
        EXPECT_EQ(Mode(folder + "/orrelin"), mode_t(0700));
        // The listing is made while the store is open, so files that SQLite keeps beside the
        // database are checked as well.
        for (const QString& name : QDir(folder + "/orrelin").entryList(QDir::Files | QDir::Hidden))
            EXPECT_EQ(Mode(folder + "/orrelin/" + name), mode_t(0600)) << name.toStdString();
    }
    ::umask(oldMask);

    // A file made readable by others is made the user's alone again.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    CQueryHistory again(path);
    EXPECT_EQ(again.Count(), 1);
    EXPECT_EQ(Mode(path), mode_t(0600));
}

TEST_F(QueryHistoryTest, ALinkInThePlaceOfTheFileIsNotFollowed)
{
    QDir().mkpath(folder + "/orrelin");
    const QString elsewhere = folder + "/elsewhere.db";
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    // The target exists and is empty, which SQLite would accept as a new database. If the link
    // were followed, Add would succeed and the target would grow.
    ASSERT_TRUE(QFile::link(elsewhere, path));

    CQueryHistory history(path);
    EXPECT_FALSE(history.Add(Entry("SELECT 1")));
    EXPECT_FALSE(history.LastError().isEmpty());
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
    EXPECT_TRUE(history.Search(QString()).isEmpty());
}

TEST_F(QueryHistoryTest, AFileThatIsNoDatabaseIsReportedNotThrown)
{
    QDir().mkpath(folder + "/orrelin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two 4 KB blocks without SQLite's header: the file can be opened, and the error comes only
    // when the content is read as a database.
    file.write(QByteArray(8192, '\x5a'));
    file.close();
    CQueryHistory history(path);
    EXPECT_FALSE(history.Add(Entry("SELECT 1")));
    EXPECT_FALSE(history.LastError().isEmpty());
    EXPECT_TRUE(history.Search("select").isEmpty());
    EXPECT_EQ(history.Text(1), std::nullopt);
}

TEST(HistoryEntryText, OutcomesAndFirstLines)
{
    // The texts take their digit grouping and decimal sign from the default locale, so it is fixed
    // before the table is compared.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        HistoryOutcome outcome;
        qint64 ms;
        const char* text;
    };
    const Case cases[] = {
        {{HistoryOutcome::Rows, 1000000}, 2030, "1,000,000 rows in 2.03 s"},
        {{HistoryOutcome::Rows, 1}, 5, "1 row in 0.01 s"},
        {{HistoryOutcome::Rows, 0}, 0, "0 rows in 0.00 s"},
        {{HistoryOutcome::RowsAffected, 3}, 10, "3 rows affected in 0.01 s"},
        {{HistoryOutcome::RowsAffected, 1}, 10, "1 row affected in 0.01 s"},
        {{HistoryOutcome::Done, -1}, 10, "Done in 0.01 s"},
        {{HistoryOutcome::Failed, -1}, 40, "Failed after 0.04 s"},
        {{HistoryOutcome::Cancelled, 12}, 520, "Cancelled after 0.52 s"},
    };
    for (const Case& c : cases) {
        HistoryEntry entry;
        entry.outcome = c.outcome;
        entry.durationMs = c.ms;
        // Seconds have two decimals, so 5 ms reads 0.01. A cancelled run leaves out its 12 rows,
        // and only a count of exactly 1 takes the singular.
        EXPECT_EQ(entry.OutcomeText(), QString::fromUtf8(c.text));
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    HistoryEntry grouped;
    grouped.outcome = {HistoryOutcome::Rows, 1234567};
    grouped.durationMs = 1500;
    EXPECT_EQ(grouped.OutcomeText(), "1.234.567 rows in 1,50 s");
    // The default locale is shared by the process; left at German, it would change the number
    // texts of tests that run later.
    QLocale::setDefault(QLocale::c());

    for (const auto& [text, first] : std::initializer_list<std::pair<QString, QString>>{
             {"SELECT 1\r\nFROM t", "SELECT 1"}, {"a\rb", "a"}, {"a\nb", "a"}, {"one line", "one line"},
             {"\nafter", ""}, {QString::fromUtf8("x\u2028y"), "x"}}) {
        HistoryEntry entry;
        entry.text = text;
        // CR, LF and U+2028 each end the first line, and a text that begins with a line break has
        // an empty one.
        EXPECT_EQ(entry.FirstLine(), first);
    }
}

}  // namespace
