// The result list beyond memory: its chunks in an unlinked file of the cache folder, the
// folder's safety, what stays resident, the memory fallback, and the sweep of files that
// crashed processes left behind.

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/controls/rowarena.h"
#include "support/programfixture.h"
#include "support/scratchmount.h"
#include "support/testenv.h"
#include "support/viewfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

QString CacheFolder()
{
    return TestEnv::Root() + QStringLiteral("/cache/orrelin");
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Resident kilobytes of the process's mappings of files in `folder`.
long long ResidentKbInto(const QString& folder)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    long long kb = 0;
    bool inFolder = false;
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-') && !words[0].endsWith(':'))
            inFolder = words.size() >= 6 && words[5].startsWith(prefix);
        else if (inFolder && words.value(0) == "Rss:")
            kb += words.value(1).toLongLong();
    }
    return kb;
}

std::string CellOf(int row, int column)
{
    return "row " + std::to_string(row) + " column " + std::to_string(column) + std::string(20, 'x');
}

// `rows` rows of two columns, written as a run's worker writes them (on this thread).
void Fill(CListModel& model, int rows, bool shared)
{
    if (shared)
        model.BeginSharedAppend();
    else
        model.BeginAppend();
    for (int r = 0; r < rows; ++r) {
        model.BeginRow(2);
        for (int c = 0; c < 2; ++c) {
            const std::string text = CellOf(r, c);
            std::memcpy(model.CellSpace(text.size()), text.data(), text.size());
            model.EndCell(text.size());
        }
        model.EndRow();
    }
    if (shared)
        model.EndSharedAppend();
    else
        model.EndAppend();
}

int WrongCells(const CListModel& model, int rows)
{
    int wrong = model.rowCount() == rows ? 0 : 1;
    for (int r = 0; r < rows; r += 97)
        for (int c = 0; c < 2; ++c)
            wrong += model.CellUtf8(r, c) == CellOf(r, c) ? 0 : 1;
    wrong += model.CellUtf8(rows - 1, 1) == CellOf(rows - 1, 1) ? 0 : 1;
    return wrong;
}

class RowArena : public ::testing::Test {
protected:
    void SetUp() override { QDir(CacheFolder()).removeRecursively(); }
    void TearDown() override
    {
        QFile::remove(CacheFolder());  // a link or file a test put there
        QDir(CacheFolder()).removeRecursively();
    }
    CListCtrl list;
    CListModel& model = *list.Model();
    void Columns()
    {
        list.InsertColumn(0, QStringLiteral("A"), LVCFMT_LEFT, 40);
        list.InsertColumn(1, QStringLiteral("B"), LVCFMT_LEFT, 40);
    }
};

// 1,000,000 rows (about 50 MB): past the first megabytes they go to a file of the cache
// folder that has no name there, every row reads back, the pages the writer has finished
// are not kept resident, and the file goes with the rows.
TEST_F(RowArena, ALargeListLivesInAnUnlinkedFileWhosePagesDoNotStayResident)
{
    Columns();
    constexpr int kRows = 1000000;
    Fill(model, kRows, true);
    ASSERT_TRUE(model.Spilled());
    EXPECT_LT(ResidentKbInto(CacheFolder()), 16 * 1024) << "KB of the file resident after the writer";
    EXPECT_EQ(WrongCells(model, kRows), 0);
    EXPECT_EQ(QDir(CacheFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 1);
    EXPECT_EQ(ModeOf(CacheFolder()) & 07777, 0700u);
    // What a walk through every row brought back is let go of as the walk goes on.
    for (int r = 0; r < kRows; ++r)
        (void)model.CellUtf8(r, 0), (void)model.CellUtf8(r, 1);
    const long long resident = ResidentKbInto(CacheFolder());
    EXPECT_GE(resident, 0);
    EXPECT_LT(resident, 16 * 1024) << "KB of the file resident";

    CListModel::Storage taken = model.TakeRows();
    EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 1);  // until the run's worker frees them
    taken.Free();
    EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 0);
    Fill(model, 1000, false);  // a small list stays in memory
    EXPECT_FALSE(model.Spilled());
    EXPECT_EQ(WrongCells(model, 1000), 0);
    EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 0);
}

// The cache folder is ours alone: made 0700, made 0700 again, a link in its place replaced
// by a folder (the link's target untouched), and someone else's folder or a file there not
// used at all: the rows then stay in memory and all of them are listed.
TEST_F(RowArena, TheCacheFolderIsOursAloneOrTheRowsStayInMemory)
{
    Columns();
    ASSERT_EQ(CRowArena::Folder(), CacheFolder());
    EXPECT_EQ(ModeOf(CacheFolder()) & 07777, 0700u);
    ASSERT_EQ(chmod(QFile::encodeName(CacheFolder()).constData(), 0755), 0);
    EXPECT_EQ(CRowArena::Folder(), CacheFolder());
    EXPECT_EQ(ModeOf(CacheFolder()) & 07777, 0700u);

    QDir().rmdir(CacheFolder());
    const QString elsewhere = TestEnv::Root() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(elsewhere, CacheFolder()));
    EXPECT_EQ(CRowArena::Folder(), CacheFolder());
    EXPECT_TRUE(S_ISDIR(ModeOf(CacheFolder())));
    EXPECT_EQ(ModeOf(CacheFolder()) & 07777, 0700u);
    EXPECT_EQ(ModeOf(elsewhere) & 07777, 0777u);

    struct Case {
        const char* what;
        bool (*make)(const QString& path);
    };
    const Case cases[] = {
        {"someone else's folder", [](const QString& path) {
             return QDir().mkpath(path) && chown(QFile::encodeName(path).constData(), 4242, 4242) == 0;
         }},
        {"a file", [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(CacheFolder());
        QDir(CacheFolder()).removeRecursively();
        ASSERT_TRUE(c.make(CacheFolder()));
        EXPECT_EQ(CRowArena::Folder(), QString());
        constexpr int kRows = 300000;
        Fill(model, kRows, true);
        EXPECT_FALSE(model.Spilled());
        EXPECT_EQ(WrongCells(model, kRows), 0);
        EXPECT_EQ(OpenDescriptorsInto(CacheFolder()), 0);
        model.Clear();
    }
}

// A read-only cache folder: the rows stay in memory, all of them.
TEST_F(RowArena, AReadOnlyCacheFolderKeepsTheRowsInMemory)
{
    Columns();
    ScratchMount mount;
    QString why;
    ASSERT_TRUE(mount.Mount(CacheFolder(), 64 * 1024, why)) << why.toStdString();
    ASSERT_EQ(chmod(QFile::encodeName(CacheFolder()).constData(), 0700), 0);
    ASSERT_TRUE(mount.MakeReadOnly(why)) << why.toStdString();
    constexpr int kRows = 300000;
    Fill(model, kRows, true);
    EXPECT_FALSE(model.Spilled());
    EXPECT_EQ(WrongCells(model, kRows), 0);
}

// A file a crashed process left (named after it) goes at the next start; those of
// processes still running, and anything else, stay.
class RowArenaStart : public ProgramFixture {};

TEST_F(RowArenaStart, TheStartRemovesFilesOfProcessesThatNoLongerRun)
{
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(dead, &status, 0), dead);

    ASSERT_FALSE(CRowArena::Folder().isEmpty());
    const QDir folder(CacheFolder());
    const QString deadFile = QStringLiteral("%1-1.rows").arg(dead);
    const QString liveFile = QStringLiteral("%1-1.rows").arg(getppid());
    const QString otherFile = QStringLiteral("notes.txt");
    for (const QString& name : {deadFile, liveFile, otherFile}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("rows");
    }
    StartSqlite(QStringLiteral("CREATE TABLE t(a);"));
    EXPECT_FALSE(QFile::exists(folder.filePath(deadFile)));
    EXPECT_TRUE(QFile::exists(folder.filePath(liveFile)));
    EXPECT_TRUE(QFile::exists(folder.filePath(otherFile)));
    QDir(CacheFolder()).removeRecursively();
}

}  // namespace
