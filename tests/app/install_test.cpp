/*
 * Installs the built program into a scratch prefix under the test root and examines the tree that
 * results. The install runs once in the suite's set-up; the prefix and the result stay in static
 * members that both tests read, so both first assert that the install succeeded. One test looks at
 * the files, the path in the bus service file and the desktop entry, the other renders the manual
 * page. Checks that need an outside tool are left out where it is not found.
 */
#include "support/runprogram.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// `cmake --install` of this build into a prefix of the test's own.
class InstallTest : public ::testing::Test {
protected:
    // Asserts nothing itself: it keeps the result, and the tests check the exit code.
    static void SetUpTestSuite()
    {
        s_prefix = TestEnv::Root() + QStringLiteral("/prefix");
        // Files left by an earlier run would satisfy the checks even if the install no longer
        // copied them.
        QDir(s_prefix).removeRecursively();
        s_result = RunProgram(QStringLiteral(ORRELIN_CMAKE_COMMAND),
                              {QStringLiteral("--install"), QStringLiteral(ORRELIN_BINARY_DIR),
                               QStringLiteral("--prefix"), s_prefix},
                              QProcessEnvironment::systemEnvironment(), 120000);
    }

    static QString Installed(const char* relative) { return s_prefix + QLatin1Char('/') + QLatin1String(relative); }

    // Static because gtest makes a new fixture object for each test, while the install is shared.
    static inline QString s_prefix;
    static inline ProgramResult s_result;
};

TEST_F(InstallTest, EveryFileGoesToItsUsualPlace)
{
    ASSERT_EQ(s_result.exitCode, 0) << s_result.output.toStdString();
    QStringList expected = {QStringLiteral("bin/orrelin"),
                            QStringLiteral("share/applications/orrelin.desktop"),
                            QStringLiteral("share/mime/packages/orrelin.xml"),
                            QStringLiteral("share/icons/hicolor/48x48/apps/orrelin.png"),
                            QStringLiteral("share/icons/hicolor/scalable/apps/orrelin.svg"),
                            QStringLiteral("share/dbus-1/services/Orrelin.Document.service"),
                            QStringLiteral("share/metainfo/io.github.orrelin.Orrelin.metainfo.xml"),
                            QStringLiteral("share/doc/orrelin/help/index.html"),
                            QStringLiteral("share/man/man1/orrelin.1"),
                            QStringLiteral("share/orrelin/ZAF.bmp")};
    for (const QString& file : std::as_const(expected)) {
        SCOPED_TRACE(file.toStdString());
        const QFileInfo info(s_prefix + QLatin1Char('/') + file);
        EXPECT_TRUE(info.isFile());
        // An empty file passes isFile(), so the size is checked too.
        EXPECT_GT(info.size(), 0);
    }
    EXPECT_TRUE(QFileInfo(Installed("bin/orrelin")).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(Installed("bin/ZAF.bmp")));

    // The bus starts the program by the path it names, which is the installed one.
    QFile service(Installed("share/dbus-1/services/Orrelin.Document.service"));
    // The file must name the prefix given at install time: for /tmp/x/prefix it needs the line
    // Exec="/tmp/x/prefix/bin/orrelin" /Automation. The newline in the pattern ties the match to
    // the start of a line.
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_TRUE(service.readAll().contains(
        (QStringLiteral("\nExec=\"") + Installed("bin/orrelin") + QStringLiteral("\" /Automation")).toUtf8()));

    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        const ProgramResult valid =
            RunProgram(QStringLiteral("desktop-file-validate"), {Installed("share/applications/orrelin.desktop")});
        EXPECT_EQ(valid.exitCode, 0) << valid.output.toStdString();
    }
}

TEST_F(InstallTest, TheManualPageShows)
{
    ASSERT_EQ(s_result.exitCode, 0) << s_result.output.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        GTEST_SKIP() << "man (man-db) is not installed";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    // The first phrase sought below is 64 characters long and is matched in one piece, so a narrow
    // page that wrapped it would fail the test.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    // With -l, man reads the given file instead of searching its manual path, where another
    // installed copy could be found.
    const ProgramResult page =
        RunProgram(QStringLiteral("man"), {QStringLiteral("-l"), Installed("share/man/man1/orrelin.1")}, env);
    EXPECT_EQ(page.exitCode, 0) << page.output.toStdString();
    for (const char* text : {"orrelin - run SQL against the ODBC data sources of this computer", "/Automation",
                             "ORRELIN_AUTOMATION_IDLE_MS"})
        EXPECT_TRUE(page.output.contains(QLatin1String(text))) << text << "\n" << page.output.toStdString();
}

}  // namespace
