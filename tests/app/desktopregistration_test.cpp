/*
 * Checks the desktop integration files that an application start writes below the data folder: the
 * MIME package, the desktop entry and the D-Bus service file. The fixture starts and closes the
 * application in this process; the tests then read the files back, run the desktop's validators
 * where they are installed, or spoil the files to see them written anew. Two parameterised suites
 * call DesktopRegistration directly, for the choice of the data folder and for the quoting of a
 * program path in the two formats.
 */
#include "app/correlinapp.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "framework/shell/desktopregistration.h"
#include "support/runprogram.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

// The tests expect the start to write below this same data folder in the test root, so a file that
// went elsewhere reads as missing.
QString DataFile(const char* relative)
{
    return TestEnv::Root() + QStringLiteral("/data/") + QLatin1String(relative);
}

// A file that is missing or cannot be opened gives an empty string, just as an empty file does, so
// a test for content fails in all these cases.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

// EveryStartWritesTheFilesAgain goes over this list with a fixed count of 3, so a new entry needs
// that count and its array raised too.
constexpr const char* kRegistrationFiles[] = {"mime/packages/orrelin.xml", "applications/orrelin.desktop",
                                              "dbus-1/services/Orrelin.Document.service"};

class DesktopRegistrationTest : public ::testing::Test {
protected:
    void TearDown() override { Close(); }

    // The application moves into m_app only after InitInstance has succeeded. If the assertion
    // fails, the local pointer destroys it and m_app stays empty.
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
        // TearDown calls this again after StartAndClose has already closed the application, and
        // then there is nothing left to do.
        if (m_app == nullptr)
            return;
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_app->m_pMainWnd))
            frame->close();
        m_app.reset();
    }

    // Declared before m_app, so the recorder outlives the application object.
    CMessageRecorder m_recorder;
    std::unique_ptr<COrrelinApp> m_app;
};

TEST_F(DesktopRegistrationTest, AnOrdinaryStartWritesTheThreeFilesUnderTheDataFolder)
{
    // With the old files gone, what is read below must come from this start and not from an
    // earlier test.
    for (const char* file : kRegistrationFiles)
        QFile::remove(DataFile(file));
    StartAndClose();

    // The application runs inside the test program, so the test program's own path is expected in
    // the Exec lines. arg() replaces %1 and leaves %f as it is, and the line breaks around each
    // text make it match a whole line.
    const QString program = QCoreApplication::applicationFilePath();
    const QString entry = ReadText(DataFile("applications/orrelin.desktop"));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"%1\" %f\n").arg(program))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"%1\" /p %f\n").arg(program))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"%1\" /pt %f\n").arg(program))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-orrelin-document;\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nActions=print;print-to;\n"))) << entry.toStdString();

    const QString package = ReadText(DataFile("mime/packages/orrelin.xml"));
    EXPECT_TRUE(package.contains(QStringLiteral("<comment>Orrel Document</comment>"))) << package.toStdString();
    EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\"*.orv\"/>"))) << package.toStdString();

    EXPECT_EQ(ReadText(DataFile("dbus-1/services/Orrelin.Document.service")),
              QStringLiteral("[D-BUS Service]\nName=Orrelin.Document\nExec=\"%1\" /Automation\n").arg(program));
}

TEST_F(DesktopRegistrationTest, TheFilesPassTheirValidatorsAndTheDatabasesKnowTheType)
{
    StartAndClose();
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        const ProgramResult result =
            RunProgram(QStringLiteral("desktop-file-validate"), {DataFile("applications/orrelin.desktop")});
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        // The validator can print warnings and still exit with 0, so its output must be empty as
        // well.
        EXPECT_EQ(result.output, QString());
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        const ProgramResult result =
            RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), DataFile("mime/packages/orrelin.xml")});
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    }
    // What the desktop's own tools made of the files.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        EXPECT_TRUE(ReadText(DataFile("mime/globs2")).contains(QStringLiteral(":application/x-orrelin-document:*.orv")));
    // A line of this cache is a type, an equals sign and a list of entries ending in semicolons.
    // The match starts at a line break and so expects this program as the first entry for the
    // type; others may follow it.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
        EXPECT_TRUE(ReadText(DataFile("applications/mimeinfo.cache"))
                        .contains(QStringLiteral("\napplication/x-orrelin-document=orrelin.desktop;")));
}

TEST_F(DesktopRegistrationTest, EveryStartWritesTheFilesAgain)
{
    StartAndClose();
    QString written[3];
    for (int i = 0; i < 3; ++i) {
        written[i] = ReadText(DataFile(kRegistrationFiles[i]));
        // The files are spoiled and not removed, which shows that a start replaces an existing
        // file and does not just fill in a missing one.
        WriteText(DataFile(kRegistrationFiles[i]), "stale\n");
    }
    StartAndClose();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kRegistrationFiles[i]);
        // If neither start wrote the file and its folder were missing, both reads would be empty
        // and compare equal; this check rules that out.
        EXPECT_FALSE(written[i].isEmpty());
        EXPECT_EQ(ReadText(DataFile(kRegistrationFiles[i])), written[i]);
    }
}

TEST_F(DesktopRegistrationTest, NothingIsWrittenOutsideTheDataFolder)
{
    StartAndClose();
    // Shows that the start did write its files; without it, the next check would also hold for a
    // start that wrote nothing.
    EXPECT_TRUE(QFileInfo::exists(DataFile("applications/orrelin.desktop")));
    // HOME's own data folder is not the one XDG_DATA_HOME names here.
    EXPECT_FALSE(QFileInfo::exists(TestEnv::Root() + QStringLiteral("/home/.local")));
}

struct DataHomeCase {
    const char* xdgDataHome;  // null: unset
    const char* expected;     // ROOT: the test's temporary folder
};

class DataHomeTest : public ::testing::TestWithParam<DataHomeCase> {};

// A relative XDG_DATA_HOME is not a data folder: the default takes its place.
TEST_P(DataHomeTest, TheDataFolderIsAnAbsoluteXdgDataHomeOrTheDefault)
{
    // The old value is put back before the result is compared, and no assertion stands in between,
    // so a failing case does not change the data folder for later tests.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    const DataHomeCase& c = GetParam();
    if (c.xdgDataHome == nullptr)
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", QByteArray(c.xdgDataHome).replace("ROOT", TestEnv::Root().toUtf8()));
    const QString dataHome = DesktopRegistration::DataHome();
    qputenv("XDG_DATA_HOME", old);
    EXPECT_EQ(dataHome, QString::fromUtf8(c.expected).replace(QStringLiteral("ROOT"), TestEnv::Root()));
}

// ROOT is replaced in the test because the folder is known only at run time. A trailing slash is
// dropped, so ROOT/elsewhere/ gives ROOT/elsewhere, while a relative, empty or unset value gives
// .local/share below the home folder, ROOT/home.
INSTANTIATE_TEST_SUITE_P(Settings, DataHomeTest,
                         ::testing::Values(DataHomeCase{"ROOT/elsewhere", "ROOT/elsewhere"},
                                           DataHomeCase{"ROOT/elsewhere/", "ROOT/elsewhere"},
                                           DataHomeCase{"relative/data", "ROOT/home/.local/share"},
                                           DataHomeCase{"", "ROOT/home/.local/share"},
                                           DataHomeCase{nullptr, "ROOT/home/.local/share"}));

struct QuoteCase {
    const char* program;
    const char* desktopEntry;  // as it stands in the file
    const char* busService;
};

class ExecQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(ExecQuoting, TheProgramIsOneQuotedArgument)
{
    const QuoteCase& c = GetParam();
    const QString quoted = DesktopRegistration::QuoteForDesktopEntry(QString::fromUtf8(c.program));
    EXPECT_EQ(quoted, QString::fromUtf8(c.desktopEntry));
    EXPECT_EQ(DesktopRegistration::QuoteForBusService(QString::fromUtf8(c.program)), QString::fromUtf8(c.busService));

    // The desktop's own validator takes the line as it is written.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        return;
    const QString path = TestEnv::Root() + QStringLiteral("/quoted.desktop");
    // arg() fills in %1 only: %f stays a field code, and a doubled percent sign inside the
    // inserted path is not touched.
    WriteText(path, QStringLiteral("[Desktop Entry]\nType=Application\nName=Quoted\nExec=%1 %f\n").arg(quoted).toUtf8());
    const ProgramResult result = RunProgram(QStringLiteral("desktop-file-validate"), {path});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(result.output, QString());
}

// The raw strings show the text just as it stands in the file. Two rounds of escaping add up:
// quoting puts a backslash before a dollar sign, and the value's own escaping doubles it, so $
// becomes \\$ and one backslash becomes four. A percent sign is doubled only in the desktop entry,
// where it would start a field code; spaces and semicolons need nothing more than the quotes.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecQuoting,
    ::testing::Values(QuoteCase{"/usr/bin/orrelin", R"("/usr/bin/orrelin")", R"("/usr/bin/orrelin")"},
                      QuoteCase{"/opt/my tools/orrelin", R"("/opt/my tools/orrelin")", R"("/opt/my tools/orrelin")"},
                      QuoteCase{"/opt/$HOME/orrelin", R"("/opt/\\$HOME/orrelin")", R"("/opt/\\$HOME/orrelin")"},
                      QuoteCase{"/opt/a\"b`c/orrelin", R"("/opt/a\\"b\\`c/orrelin")", R"("/opt/a\\"b\\`c/orrelin")"},
                      QuoteCase{"/opt/back\\slash/orrelin", R"("/opt/back\\\\slash/orrelin")",
                                R"("/opt/back\\\\slash/orrelin")"},
                      QuoteCase{"/opt/100%/orrelin", R"("/opt/100%%/orrelin")", R"("/opt/100%/orrelin")"},
                      QuoteCase{"/opt/semi;colon/orrelin", R"("/opt/semi;colon/orrelin")",
                                R"("/opt/semi;colon/orrelin")"}));

}  // namespace
