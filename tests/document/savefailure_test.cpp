// Save (Ctrl+S) of the started program where the file cannot be written: a full disk, a
// read-only disk, a folder without write permission, the file-size limit, a folder in
// the file's place. Each says why once, leaves what was on disk as it was, and keeps the
// document modified.

#include "support/programfixture.h"

#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/richeditctrl.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "support/scratchmount.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Root writes into any folder whatever its permission bits say. For as long as this
// lives, the calling thread (the one that saves) has no such override, so the bits count
// for root as for anyone.
class WithoutPermissionOverride final {
public:
    WithoutPermissionOverride()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_ok = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_ok)
            syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool Ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

// A soft limit on the size of any file the process writes, for as long as this lives.
class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_ok)
            setrlimit(RLIMIT_FSIZE, &m_saved);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

enum class Fault { fullDisk, readOnlyDisk, noWritePermission, fileSizeLimit, folderInThePlace };

struct SaveFaultCase {
    const char* name;
    Fault fault;
    bool asksForName;     // Save turns into Save As (the file itself cannot be written)
    const char* message;  // the box's text; %1 is the file's path
};

class SaveFailureTest : public ProgramFixture, public ::testing::WithParamInterface<SaveFaultCase> {
protected:
    void TearDown() override
    {
        CWinApp::s_fileDialogAnswerer = nullptr;
        if (!m_lockedFolder.isEmpty())
            QFile::setPermissions(m_lockedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
        ProgramFixture::TearDown();
    }

    void Type(const QString& text) { view->m_editQuery->SetWindowText(text); }

    QString m_lockedFolder;
};

TEST_P(SaveFailureTest, SaysWhyKeepsWhatWasOnDiskAndTheDocumentModified)
{
    const SaveFaultCase& c = GetParam();
    // The process's own handling of the file-size signal is the program's to set.
    std::signal(SIGXFSZ, SIG_DFL);
    StartSqlite("CREATE TABLE t(a);");
    QTemporaryDir scratch(TestEnv::Root() + QStringLiteral("/save-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("docs"));
    ScratchMount disk;
    QString why;
    if (c.fault == Fault::fullDisk || c.fault == Fault::readOnlyDisk)
        ASSERT_TRUE(disk.Mount(folder, 64, why)) << why.toStdString();
    else
        ASSERT_TRUE(QDir().mkpath(folder));

    // Saved once under its name, then changed.
    const QString path = folder + QStringLiteral("/query.orv");
    CWinApp::s_fileDialogAnswerer = [&](const CFileDialogRequest&) { return path; };
    Type(QStringLiteral("SELECT 'old' FROM t"));
    Trigger(ID_FILE_SAVE_AS);
    ASSERT_EQ(doc->GetPathName(), path);
    ASSERT_FALSE(doc->IsModified());
    ASSERT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('\n').toStdString();
    // Asked for a name, the user keeps the same one.
    QList<CFileDialogRequest> requests;
    CWinApp::s_fileDialogAnswerer = [&](const CFileDialogRequest& request) {
        requests += request;
        return path;
    };
    Type(QStringLiteral("SELECT '%1' FROM t").arg(QString(20000, QLatin1Char('n'))));
    ASSERT_TRUE(doc->IsModified());

    QStringList files{QStringLiteral("query.orv")};
    switch (c.fault) {
    case Fault::fullDisk:
        ASSERT_TRUE(disk.Fill(4096, why)) << why.toStdString();
        files.prepend(QStringLiteral("fill"));
        break;
    case Fault::readOnlyDisk:
        ASSERT_TRUE(disk.MakeReadOnly(why)) << why.toStdString();
        break;
    case Fault::noWritePermission:
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        m_lockedFolder = folder;
        break;
    case Fault::fileSizeLimit:
        break;
    case Fault::folderInThePlace:
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        files.clear();
        break;
    }
    const QByteArray before = c.fault == Fault::folderInThePlace ? QByteArray("<missing>") : ReadBytes(path);

    {
        WithoutPermissionOverride asAnyone;
        ASSERT_TRUE(c.fault != Fault::noWritePermission || geteuid() != 0 || asAnyone.Ok());
        FileSizeLimit limit(c.fault == Fault::fileSizeLimit ? 4096 : RLIM_INFINITY);
        ASSERT_TRUE(limit.Ok());
        Trigger(ID_FILE_SAVE);
    }

    ASSERT_EQ(requests.size(), c.asksForName ? 1 : 0);
    ASSERT_EQ(recorder.boxes.size(), 1) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(recorder.boxes.front().text, QString::fromUtf8(c.message).arg(path));
    EXPECT_EQ(recorder.boxes.front().icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    // No half-written file beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    if (c.fault == Fault::folderInThePlace) {
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("inside")});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFailureTest,
    ::testing::Values(
        SaveFaultCase{"FullDisk", Fault::fullDisk, false, "The disk is full while accessing %1.\nNo space left on device"},
        SaveFaultCase{"ReadOnlyDisk", Fault::readOnlyDisk, true, "Access to %1 was denied.\nExisting file %1 is not writable"},
        SaveFaultCase{"FolderWithoutWritePermission", Fault::noWritePermission, false,
                      "Access to %1 was denied.\nPermission denied"},
        SaveFaultCase{"FileSizeLimit", Fault::fileSizeLimit, false,
                      "An unexpected error occurred while accessing %1.\nFile too large"},
        SaveFaultCase{"FolderInTheFilesPlace", Fault::folderInThePlace, false,
                      "Access to %1 was denied.\nFilename refers to a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
