/*
 * Checks how the program registers itself with a freedesktop desktop through four files: a desktop
 * entry, a MIME package, a D-Bus activation file and an icon. The fixture tests start and close an
 * application object inside this process, then read the files back under the data folder, while
 * the /Register and /Unregister tests run the built program as a child and judge its exit code.
 * Further parameterized tests cover the data folder's choice, the quoting of program paths and a
 * real launch through gio. Environment variables are shared by the whole process, so a test that
 * changes one here puts the old value back for those that follow.
 */
#include "app/correlinapp.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "framework/shell/desktopregistration.h"
#include "support/runprogram.h"
#include "support/testenv.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

// Matches the program's own choice only while XDG_DATA_HOME names the data folder under the test
// root. The relative part is read as Latin-1, so a name with other bytes has to go through the
// byte helpers below.
QString DataFile(const char* relative)
{
    return TestEnv::Root() + QStringLiteral("/data/") + QLatin1String(relative);
}

// A file that cannot be opened reads as an empty string, so a later contains() check on it fails
// instead of stopping the test.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The parent folder must already exist, because QFile does not make it; WriteBytes does.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

// Files by their bytes' names, which need not be UTF-8.
std::filesystem::path NativePath(const QByteArray& path)
{
    // On POSIX systems a std::filesystem::path holds plain chars, so the bytes reach the file
    // system unconverted. A QString would have to decode them first and could lose the ones that
    // are not UTF-8.
    return std::filesystem::path(path.toStdString());
}

// An unreadable file gives the marker "<missing>" rather than an empty array, so the tests can
// tell an absent file from an empty one. A link whose target does not exist reads as missing too.
QByteArray ReadBytes(const QByteArray& path)
{
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in)
        return QByteArray("<missing>");
    // The extra parentheses around the first iterator keep the compiler from taking this line for
    // a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

// Leaving perms at its default of no bits keeps the mode the file was created with, so this helper
// cannot be used to ask for mode 0.
void WriteBytes(const QByteArray& path, const QByteArray& bytes, std::filesystem::perms perms = {})
{
    std::filesystem::create_directories(NativePath(path).parent_path());
    {
        // The inner block closes the stream, and so flushes it, before the permissions change and
        // before a caller runs the file as a script.
        std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
        out.write(bytes.constData(), bytes.size());
    }
    if (perms != std::filesystem::perms{})
        std::filesystem::permissions(NativePath(path), perms);
}

// Reads a file compiled into the program's Qt resources, and gives an empty array when there is
// none of that name.
QByteArray Resource(const char* name)
{
    QFile file{QString::fromLatin1(name)};
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The test root as the bytes the file system uses, for building paths next to names that are not
// UTF-8.
QByteArray Root()
{
    return QFile::encodeName(TestEnv::Root());
}

// Paths relative to the data folder. The tests that loop over this list expect each entry to be
// written, replaced or removed together with the others, so a new registration file belongs here.
constexpr const char* kRegistrationFiles[] = {"mime/packages/orrelin.xml", "applications/orrelin.desktop",
                                              "dbus-1/services/Orrelin.Document.service",
                                              "icons/hicolor/48x48/apps/orrelin.png"};

class DesktopRegistrationTest : public ::testing::Test {
protected:
    // Closing here covers a test that ended early; after a normal StartAndClose there is nothing
    // left to close.
    void TearDown() override { Close(); }

    // Runs one full start and shutdown, so the tests look at the files only after the application
    // is gone. A failed ASSERT leaves just this helper, not the calling test, and the local
    // pointer then destroys the application, since m_app is set only once InitInstance has
    // succeeded.
    void StartAndClose()
    {
        auto app = std::make_unique<COrrelinApp>();
        app->m_arguments = {};
        ASSERT_TRUE(app->InitInstance());
        m_app = std::move(app);
        Close();
    }

    void Close()
    {
        // Makes a second call harmless: StartAndClose closes the application itself, and TearDown
        // calls this again.
        if (m_app == nullptr)
            return;
        // The frame is reached through the application, so it has to be closed before the reset
        // below destroys that object.
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_app->m_pMainWnd))
            frame->close();
        m_app.reset();
    }

    // Declared before m_app so that it outlives the application: members are destroyed in reverse
    // order.
    CMessageRecorder m_recorder;
    std::unique_ptr<COrrelinApp> m_app;
};

TEST_F(DesktopRegistrationTest, AnOrdinaryStartWritesItsFilesUnderTheDataFolder)
{
    // Files left by an earlier test would satisfy the checks below even if this start wrote
    // nothing.
    for (const char* file : kRegistrationFiles)
        QFile::remove(DataFile(file));
    StartAndClose();

    // The application runs inside the test process, so the program it registers is the test
    // binary.
    const QString program = QCoreApplication::applicationFilePath();
    const QString entry = ReadText(DataFile("applications/orrelin.desktop"));
    // The newlines at both ends make this match a whole line. arg() fills in %1 and leaves %f
    // alone, as no digit follows that percent sign: a program at /x/t gives Exec="/x/t" %f. The
    // comparison expects a path with no characters that need escaping.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"%1\" %f\n").arg(program))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"%1\" /p %f\n").arg(program))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"%1\" /pt %f\n").arg(program))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-orrelin-document;application/sql;text/x-sql;\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nActions=print;print-to;\n"))) << entry.toStdString();

    const QString package = ReadText(DataFile("mime/packages/orrelin.xml"));
    EXPECT_TRUE(package.contains(QStringLiteral("<comment>Orrel Document</comment>"))) << package.toStdString();
    EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\"*.orv\"/>"))) << package.toStdString();

    // Compared as a whole, so an extra or missing line in the activation file fails too.
    EXPECT_EQ(ReadText(DataFile("dbus-1/services/Orrelin.Document.service")),
              QStringLiteral("[D-BUS Service]\nName=Orrelin.Document\nExec=\"%1\" /Automation\n").arg(program));

    // The icon the entry and the file type name, in the user's icon theme.
    const QByteArray icon = Resource(":/images/orrelin.png");
    // Without this stop, an empty icon file would compare equal to a resource that could not be
    // read.
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_EQ(ReadBytes(QFile::encodeName(DataFile("icons/hicolor/48x48/apps/orrelin.png"))), icon);
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=orrelin\n"))) << entry.toStdString();
    EXPECT_TRUE(package.contains(QStringLiteral("<icon name=\"orrelin\"/>"))) << package.toStdString();
}

TEST_F(DesktopRegistrationTest, TheFilesPassTheirValidatorsAndTheDatabasesKnowTheType)
{
    StartAndClose();
    // The desktop tools are optional: where one is not installed, its check is skipped and the
    // rest of the test still runs.
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        const ProgramResult result =
            RunProgram(QStringLiteral("desktop-file-validate"), {DataFile("applications/orrelin.desktop")});
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        // The validator can print warnings or hints and still exit with 0, so the output has to be
        // empty as well.
        EXPECT_EQ(result.output, QString());
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        // With --noout a well-formed document prints nothing. This checks that the XML parses, not
        // that it follows the MIME schema.
        const ProgramResult result =
            RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), DataFile("mime/packages/orrelin.xml")});
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    }
    // What the desktop's own tools made of the files.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        EXPECT_TRUE(ReadText(DataFile("mime/globs2")).contains(QStringLiteral(":application/x-orrelin-document:*.orv")));
    // The cache maps each type to the entries that handle it. The leading newline ties the match
    // to the start of a line, so a longer type name ending in the same text does not count.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
        EXPECT_TRUE(ReadText(DataFile("applications/mimeinfo.cache"))
                        .contains(QStringLiteral("\napplication/x-orrelin-document=orrelin.desktop;")));
}

TEST_F(DesktopRegistrationTest, EveryStartWritesTheFilesAgain)
{
    StartAndClose();
    QByteArray written[std::size(kRegistrationFiles)];
    for (size_t i = 0; i < std::size(kRegistrationFiles); ++i) {
        // The first start's bytes are kept before the file is spoiled; they are what the second
        // start has to bring back.
        written[i] = ReadBytes(QFile::encodeName(DataFile(kRegistrationFiles[i])));
        WriteText(DataFile(kRegistrationFiles[i]), "stale\n");
    }
    StartAndClose();
    for (size_t i = 0; i < std::size(kRegistrationFiles); ++i) {
        SCOPED_TRACE(kRegistrationFiles[i]);
        // Guards the comparison below, which would also hold for a file that is missing after both
        // starts.
        EXPECT_NE(written[i], QByteArray("<missing>"));
        EXPECT_EQ(ReadBytes(QFile::encodeName(DataFile(kRegistrationFiles[i]))), written[i]);
    }
}

// A user who keeps these files elsewhere and links them in finds the link replaced by the
// program's file, and their own file as it was.
TEST_F(DesktopRegistrationTest, ALinkInAFilesPlaceIsReplacedNotWrittenThrough)
{
    // This first start makes the folders in which the links are placed below.
    StartAndClose();
    const QByteArray mine = Root() + "/dotfiles";
    for (const char* file : kRegistrationFiles) {
        SCOPED_TRACE(file);
        // Flattens the path into one distinct name, so the user's files share a single folder:
        // "mime/packages/orrelin.xml" becomes "mime_packages_orrelin.xml".
        const QByteArray own = mine + "/" + QByteArray(file).replace('/', '_');
        WriteBytes(own, "the user's own\n");
        const QByteArray place = QFile::encodeName(DataFile(file));
        // create_symlink throws if something already has that name, so the program's file has to
        // go first.
        std::filesystem::remove(NativePath(place));
        std::filesystem::create_symlink(NativePath(own), NativePath(place));
    }
    // A link that leads nowhere yet is replaced too, and nothing is made where it points.
    const QByteArray dangling = mine + "/nowhere/orrelin.desktop";
    // Takes away the link the loop has just made for the desktop entry, so that this one file
    // tests the dangling case while the other three keep links to real files.
    std::filesystem::remove(NativePath(QFile::encodeName(DataFile("applications/orrelin.desktop"))));
    std::filesystem::create_symlink(NativePath(dangling), NativePath(QFile::encodeName(DataFile("applications/orrelin.desktop"))));

    StartAndClose();
    for (const char* file : kRegistrationFiles) {
        SCOPED_TRACE(file);
        const QByteArray own = mine + "/" + QByteArray(file).replace('/', '_');
        EXPECT_EQ(ReadBytes(own), QByteArray("the user's own\n"));
        const QByteArray place = QFile::encodeName(DataFile(file));
        // symlink_status looks at the name itself without following it, so a link still in place
        // fails here even if it leads to a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(NativePath(place))));
        EXPECT_NE(ReadBytes(place), QByteArray("the user's own\n"));
    }
    // Writing through the dangling link would first have needed this folder, so its absence shows
    // that nobody followed the link.
    EXPECT_FALSE(std::filesystem::exists(NativePath(mine + "/nowhere")));
    EXPECT_TRUE(ReadText(DataFile("applications/orrelin.desktop")).startsWith(QStringLiteral("[Desktop Entry]\n")));
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(DataFile("applications")).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{QStringLiteral("mimeinfo.cache"), QStringLiteral("orrelin.desktop")}));
}

TEST_F(DesktopRegistrationTest, UnregisterRemovesEveryFileAndNothingALinkLeadsTo)
{
    StartAndClose();
    // Lies outside the data folder, so it can only be reached through the link made below.
    const QByteArray own = Root() + "/dotfiles/linked-entry.desktop";
    WriteBytes(own, "the user's own\n");
    const QByteArray entry = QFile::encodeName(DataFile("applications/orrelin.desktop"));
    std::filesystem::remove(NativePath(entry));
    std::filesystem::create_symlink(NativePath(own), NativePath(entry));

    // Removal is tested through the built program's switch and exit code, not through the
    // application object the fixture uses.
    const ProgramResult result = RunProgram(QStringLiteral(ORRELIN_PROGRAM), {QStringLiteral("/Unregister")});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    for (const char* file : kRegistrationFiles) {
        SCOPED_TRACE(file);
        // Asks about the name itself. A plain exists() follows links and would report a leftover
        // dangling link as gone.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(NativePath(QFile::encodeName(DataFile(file))))));
    }
    EXPECT_EQ(ReadBytes(own), QByteArray("the user's own\n"));
}

// Where nothing can be written, /Register says why and does not end as a success.
TEST(RegisterSwitchTest, EndsWithOneAndSaysWhyWhenNothingCanBeWritten)
{
    // A regular file stands where a parent folder is needed, so making "a-file/data" fails with
    // "Not a directory". Unlike a folder without write permission, this also stops a test run as
    // root.
    const QString blocked = TestEnv::Root() + QStringLiteral("/a-file");
    WriteText(blocked, "not a folder\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Changed only in the child's copy of the environment, so there is nothing to restore in this
    // process.
    env.insert(QStringLiteral("XDG_DATA_HOME"), blocked + QStringLiteral("/data"));
    const ProgramResult result = RunProgram(QStringLiteral(ORRELIN_PROGRAM), {QStringLiteral("/Register")}, env);
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("Orrelin could not register itself with the desktop:\n")))
        << result.output.toStdString();
    for (const char* file : kRegistrationFiles) {
        // One line is expected for each file, so the program must not stop at the first failure.
        // The first reads "  <root>/a-file/data/mime/packages/orrelin.xml: the folder
        // <root>/a-file/data cannot be made: Not a directory".
        EXPECT_TRUE(result.output.contains(
            QStringLiteral("  %1/data/%2: the folder %1/data cannot be made: Not a directory\n").arg(blocked, QLatin1String(file))))
            << file << "\n" << result.output.toStdString();
    }
}

// A data folder whose name is not UTF-8 is the one written to.
TEST_F(DesktopRegistrationTest, ADataFolderThatIsNotUtf8IsUsedAsItIs)
{
    // The bytes E9 and E0 are Latin-1 letters and do not form valid UTF-8 here. Each hex escape
    // ends at the next character that is not a hex digit, which the "j" provides.
    const QByteArray folder = Root() + "/data-d\xe9j\xe0";
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", folder);
    StartAndClose();
    // Put back before the checks, so a failing one cannot leave the odd folder in force for later
    // tests.
    qputenv("XDG_DATA_HOME", old);
    for (const char* file : kRegistrationFiles) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(std::filesystem::is_regular_file(NativePath(folder + "/" + file)));
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
        EXPECT_TRUE(std::filesystem::is_regular_file(NativePath(folder + "/applications/mimeinfo.cache")));
    // Not a folder of another name, such as one with U+FFFD in place of the bytes.
    EXPECT_FALSE(std::filesystem::exists(NativePath(Root() + "/data-d\xef\xbf\xbdj\xef\xbf\xbd")));
    std::filesystem::remove_all(NativePath(folder));
}

TEST_F(DesktopRegistrationTest, NothingIsWrittenOutsideTheDataFolder)
{
    StartAndClose();
    // Shows that the start did register something; otherwise the absence checked below would prove
    // nothing.
    EXPECT_TRUE(QFileInfo::exists(DataFile("applications/orrelin.desktop")));
    // HOME's own data folder is not the one XDG_DATA_HOME names here.
    EXPECT_FALSE(QFileInfo::exists(TestEnv::Root() + QStringLiteral("/home/.local")));
}

// A system data folder with an installation's registration; how its files name the program.
enum class Installed { ThisPath, BareNameOnPath, BareNameNotOnPath, OtherPath };

struct InstalledCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    std::string name;
    Installed installed;
    // Whether a start should write files of its own despite the installation; if false, its older
    // copies must be gone afterwards.
    bool registersItself;
};

class InstalledRegistrationTest : public DesktopRegistrationTest,
                                  public ::testing::WithParamInterface<InstalledCase> {
protected:
    void SetUp() override
    {
        // Saved before the test body points both variables at its own folders.
        m_oldDirs = qgetenv("XDG_DATA_DIRS");
        m_oldPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        // The application is closed first, while the environment it was started with is still in
        // force.
        DesktopRegistrationTest::TearDown();
        // A variable that was unset comes back as an empty one, which the XDG rules treat the same
        // way.
        qputenv("XDG_DATA_DIRS", m_oldDirs);
        qputenv("PATH", m_oldPath);
        // Each case builds these folders anew, and a "bin/orrelin" link left over from the one
        // before would make create_symlink throw.
        QDir(TestEnv::Root() + QStringLiteral("/system")).removeRecursively();
        QDir(TestEnv::Root() + QStringLiteral("/bin")).removeRecursively();
    }
    QByteArray m_oldDirs;
    QByteArray m_oldPath;
};

// The installation's files where the system keeps them. The desktop entry names the program by
// this path, by another or by its bare name (which a desktop looks up on PATH); the activation
// file, which the bus starts without PATH, always by a path: this one where the bare name is.
void Install(const QByteArray& system, Installed how)
{
    const QByteArray self = DesktopRegistration::ProgramPath();
    const QByteArray other = "/opt/other/orrelin";
    QByteArray entry = Resource(":/desktop/orrelin.desktop");
    QByteArray service = Resource(":/desktop/Orrelin.Document.service");
    // Both bare-name cases keep the resource's "Exec=orrelin" as it is. For the other two,
    // replace() changes each occurrence, so further Exec lines of that form get the same path.
    if (how == Installed::ThisPath || how == Installed::OtherPath)
        entry.replace("Exec=orrelin", "Exec="
                                          + DesktopRegistration::QuoteForDesktopEntry(
                                                how == Installed::ThisPath ? self : other)
                                                .toUtf8());
    // ThisPath and BareNameOnPath name this program in the activation file; BareNameNotOnPath and
    // OtherPath name /opt/other/orrelin. The two files therefore agree on which program is
    // installed.
    const bool selfService = how == Installed::ThisPath || how == Installed::BareNameOnPath;
    service.replace("Exec=orrelin",
                    "Exec=" + DesktopRegistration::QuoteForBusService(selfService ? self : other).toUtf8());
    WriteBytes(system + "/applications/orrelin.desktop", entry);
    WriteBytes(system + "/dbus-1/services/Orrelin.Document.service", service);
    WriteBytes(system + "/mime/packages/orrelin.xml", Resource(":/desktop/orrelin.xml"));
    WriteBytes(system + "/icons/hicolor/48x48/apps/orrelin.png", Resource(":/images/orrelin.png"));
}

// An installed program leaves its registration to the installation, and takes away a copy of
// its own that would hide the system's; any other program registers itself as ever.
TEST_P(InstalledRegistrationTest, AnInstalledProgramWritesNoFilesOfItsOwn)
{
    const InstalledCase& c = GetParam();
    const QByteArray system = Root() + "/system/share";
    Install(system, c.installed);
    // The first folder holds no registration, so the search has to go on to the second one in the
    // colon-separated list.
    qputenv("XDG_DATA_DIRS", Root() + "/system/empty:" + system);
    // A folder on PATH whose "orrelin" is this program, or some other program.
    const QByteArray bin = Root() + "/bin";
    std::filesystem::create_directories(NativePath(bin));
    // With ThisPath the name on PATH leads to /bin/true, yet the program still counts as
    // installed, because the entry gives its full path and PATH plays no part.
    const QByteArray target =
        c.installed == Installed::BareNameOnPath ? DesktopRegistration::ProgramPath() : QByteArray("/bin/true");
    std::filesystem::create_symlink(NativePath(target), NativePath(bin + "/orrelin"));
    // Put in front, so "orrelin" is found here first, while the tools in the old folders can still
    // be found.
    qputenv("PATH", bin + ':' + m_oldPath);
    // These older copies tell the outcomes apart: a program that registers itself overwrites them,
    // and an installed one removes them.
    for (const char* file : kRegistrationFiles)
        WriteText(DataFile(file), "left by an earlier start\n");

    StartAndClose();
    for (const char* file : kRegistrationFiles) {
        SCOPED_TRACE(file);
        const QByteArray written = ReadBytes(QFile::encodeName(DataFile(file)));
        if (c.registersItself) {
            EXPECT_NE(written, QByteArray("<missing>"));
            EXPECT_NE(written, QByteArray("left by an earlier start\n"));
        } else {
            EXPECT_EQ(written, QByteArray("<missing>"));
        }
    }
}

// Only an entry that leads back to this program stops it from registering. With BareNameOnPath,
// "orrelin" resolves through the bin link to this program, so no files are expected; with
// BareNameNotOnPath the same entry resolves to /bin/true, so the program writes its own.
INSTANTIATE_TEST_SUITE_P(
    Installations, InstalledRegistrationTest,
    ::testing::Values(InstalledCase{"ForThisProgramsPath", Installed::ThisPath, false},
                      InstalledCase{"ByTheNamePathFindsThisProgramBy", Installed::BareNameOnPath, false},
                      InstalledCase{"ByANamePathFindsAnotherProgramBy", Installed::BareNameNotOnPath, true},
                      InstalledCase{"ForAnotherProgram", Installed::OtherPath, true}),
    [](const ::testing::TestParamInfo<InstalledCase>& info) { return info.param.name; });

struct DataHomeCase {
    const char* xdgDataHome;  // null: unset
    const char* expected;     // ROOT: the test's temporary folder
};

class DataHomeTest : public ::testing::TestWithParam<DataHomeCase> {};

// A relative XDG_DATA_HOME is not a data folder: the default takes its place.
TEST_P(DataHomeTest, TheDataFolderIsAnAbsoluteXdgDataHomeOrTheDefault)
{
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    const DataHomeCase& c = GetParam();
    // Unset and empty are separate cases, and a null pointer is what marks the unset one.
    if (c.xdgDataHome == nullptr)
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", QByteArray(c.xdgDataHome).replace("ROOT", TestEnv::Root().toUtf8()));
    const QByteArray dataHome = DesktopRegistration::DataHome();
    // The result is already held, so the environment is restored before a check can fail.
    qputenv("XDG_DATA_HOME", old);
    EXPECT_EQ(dataHome, QByteArray(c.expected).replace("ROOT", Root()));
}

// An absolute path is kept but tidied: the trailing slash goes, and "//./" shrinks to a single
// "/", with the bytes that are not UTF-8 untouched. A relative, empty or unset value gives
// .local/share under HOME, which is the root's "home" folder here.
INSTANTIATE_TEST_SUITE_P(Settings, DataHomeTest,
                         ::testing::Values(DataHomeCase{"ROOT/elsewhere", "ROOT/elsewhere"},
                                           DataHomeCase{"ROOT/elsewhere/", "ROOT/elsewhere"},
                                           DataHomeCase{"relative/data", "ROOT/home/.local/share"},
                                           DataHomeCase{"", "ROOT/home/.local/share"},
                                           DataHomeCase{"ROOT/d\xe9j\xe0//./data/", "ROOT/d\xe9j\xe0/data"},
                                           DataHomeCase{nullptr, "ROOT/home/.local/share"}));

struct QuoteCase {
    const char* program;
    // Two layers of escaping apply. Inside the quotes a backslash goes before a double quote,
    // backtick, dollar sign or backslash; then the file format doubles each backslash. So $
    // becomes \$ and then \\$, and a single backslash ends up as four.
    const char* desktopEntry;  // as it stands in the file
    // Differs from the desktop entry where a percent sign is involved: it stands for itself here,
    // so "/opt/100%/orrelin" is merely quoted.
    const char* busService;
};

// Paths that plain quoting cannot carry go through /bin/sh. printf rebuilds the bytes from octal
// escapes, \045 for % and \351 for the byte E9. The x added at the end keeps $(...) from stripping
// trailing newlines and is then cut off by ${p%x}, written with %% in a desktop entry. The last
// word, "orrelin", becomes the shell's $0, so the document arrives in "$@".
class ExecQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(ExecQuoting, TheProgramIsOneQuotedArgument)
{
    const QuoteCase& c = GetParam();
    const QString quoted = DesktopRegistration::QuoteForDesktopEntry(QByteArray(c.program));
    // The expected text is plain ASCII even for a path that is not UTF-8, since such bytes appear
    // only as octal escapes.
    EXPECT_EQ(quoted, QString::fromUtf8(c.desktopEntry));
    EXPECT_EQ(DesktopRegistration::QuoteForBusService(QByteArray(c.program)), QString::fromUtf8(c.busService));

    // The desktop's own validator takes the line as it is written.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        return;
    const QString path = TestEnv::Root() + QStringLiteral("/quoted.desktop");
    WriteText(path, QStringLiteral("[Desktop Entry]\nType=Application\nName=Quoted\nExec=%1 %f\n").arg(quoted).toUtf8());
    const ProgramResult result = RunProgram(QStringLiteral("desktop-file-validate"), {path});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(result.output, QString());
}

// The expected values are raw strings, so their backslashes are exactly those in the file. A
// semicolon needs no escape once the path is quoted, whereas a percent sign moves the desktop
// entry, but not the activation file, to the shell form.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecQuoting,
    ::testing::Values(QuoteCase{"/usr/bin/orrelin", R"("/usr/bin/orrelin")", R"("/usr/bin/orrelin")"},
                      QuoteCase{"/opt/my tools/orrelin", R"("/opt/my tools/orrelin")", R"("/opt/my tools/orrelin")"},
                      QuoteCase{"/opt/$HOME/orrelin", R"("/opt/\\$HOME/orrelin")", R"("/opt/\\$HOME/orrelin")"},
                      QuoteCase{"/opt/a\"b`c/orrelin", R"("/opt/a\\"b\\`c/orrelin")", R"("/opt/a\\"b\\`c/orrelin")"},
                      QuoteCase{"/opt/back\\slash/orrelin", R"("/opt/back\\\\slash/orrelin")",
                                R"("/opt/back\\\\slash/orrelin")"},
                      QuoteCase{"/opt/semi;colon/orrelin", R"("/opt/semi;colon/orrelin")",
                                R"("/opt/semi;colon/orrelin")"},
                      // The desktop looks for the program under its name before "%%" is
                      // undone: the shell starts it from the bytes.
                      QuoteCase{"/opt/100%/orrelin",
                                R"(/bin/sh -c "p=\\$(printf '/opt/100\\\\045/orrelinx'); exec \\"\\${p%%x}\\" \\"\\$@\\"" orrelin)",
                                R"("/opt/100%/orrelin")"},
                      QuoteCase{"/opt/caf\xe9/orrelin",
                                R"(/bin/sh -c "p=\\$(printf '/opt/caf\\\\351/orrelinx'); exec \\"\\${p%%x}\\" \\"\\$@\\"" orrelin)",
                                R"(/bin/sh -c "p=\\$(printf '/opt/caf\\\\351/orrelinx'); exec \\"\\${p%x}\\" \\"\\$@\\"" orrelin)"}));

// What the desktop (GLib) makes of the entry: it loads it and starts the very program with
// the file, wherever the program lies.
class DesktopLaunch : public ::testing::TestWithParam<const char*> {};

TEST_P(DesktopLaunch, GLibStartsTheProgramWithTheFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "no gio here";
    // The folder carries the awkward characters and the program's own name stays plain, so the
    // parameter must not contain a slash.
    const QByteArray folder = Root() + "/launch/" + GetParam();
    const QByteArray program = folder + "/orrelin";
    const QString out = TestEnv::Root() + QStringLiteral("/launched.txt");
    // Output from the previous case would end the wait below at once and be compared with the
    // wrong path.
    QFile::remove(out);
    WriteBytes(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$ORRELIN_LAUNCHED\"\n",
               std::filesystem::perms::owner_all);
    // Kept outside the awkward folder, so only the Exec line has to carry the difficult path, not
    // the argument given to gio.
    const QByteArray entry = Root() + "/launch/orrelin.desktop";
    QString why;
    ASSERT_TRUE(DesktopRegistration::WriteFromResource(QStringLiteral(":/desktop/orrelin.desktop"), entry, program,
                                                       &DesktopRegistration::QuoteForDesktopEntry, &why))
        << why.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        const ProgramResult valid = RunProgram(QStringLiteral("desktop-file-validate"), {QFile::decodeName(entry)});
        EXPECT_EQ(valid.exitCode, 0) << valid.output.toStdString();
    }

    // The space in the name shows whether the document arrives as one argument.
    const QString document = TestEnv::Root() + QStringLiteral("/a query.orv");
    // The script records only its arguments, so the content has no effect on the result.
    WriteText(document, "\x08SELECT 1\x00");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRELIN_LAUNCHED"), out);
    const ProgramResult launched =
        RunProgram(QStringLiteral("gio"), {QStringLiteral("launch"), QFile::decodeName(entry), document}, env);
    ASSERT_EQ(launched.exitCode, 0) << launched.output.toStdString();
    // gio can return before the program it started has written anything, so its exit code alone
    // does not mean the output is there.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(out).size() > 0; }, 20000));
    // For "my tools" this is "<root>/launch/my tools/orrelin", a newline, "<root>/a query.orv" and
    // a newline. Comparing whole byte strings also suits the folder with a newline in its name,
    // whose path takes up two lines.
    EXPECT_EQ(ReadBytes(QFile::encodeName(out)), program + "\n" + QFile::encodeName(document) + "\n");
    std::filesystem::remove_all(NativePath(Root() + "/launch"));
}

// Each name would go wrong in its own way if left unescaped: "50%f" contains the code that is
// replaced by the document, "$HOME" would be expanded by a shell, and "new\nline" would break the
// Exec line in two.
INSTANTIATE_TEST_SUITE_P(Folders, DesktopLaunch,
                         ::testing::Values("plain", "my tools", "100%", "50%f", "$HOME", "a\"b`c", "back\\slash",
                                           "semi;colon", "caf\xe9", "new\nline"));

}  // namespace
