/*
 * Checks how a list of arguments becomes a shell command, a file name, printer names and flags.
 * Each row of the table at the end pairs arguments with the expected fields, and one shared test
 * body parses them into a fresh CCommandLineInfo and compares field by field. No state passes
 * between rows, so their order does not matter. A new case needs only a new row.
 */
#include "framework/commandlineinfo.h"

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    QStringList args;
    CCommandLineInfo::Shell shell;
    QString fileName;
    // False in just the rows that expect embedded or automated to be true. Rows are filled by
    // position, so a bool inserted among these three would shift the later values and still
    // compile: "false, false, true" means no splash, not embedded, automated.
    bool splash;
    bool embedded = false;
    bool automated = false;
    // A null QString equals an empty one in Qt, so the comparison accepts either from the parser.
    QString printer = QString();
    QString driver = QString();
    QString port = QString();
    bool help = false;
    bool version = false;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ParsesLikeTheFramework)
{
    const CommandLineCase& c = GetParam();
    CCommandLineInfo info;
    info.ParseArguments(c.args);
    EXPECT_EQ(info.m_nShellCommand, c.shell);
    EXPECT_EQ(info.m_strFileName, c.fileName);
    EXPECT_EQ(info.m_bShowSplash != FALSE, c.splash);
    EXPECT_EQ(info.m_bRunEmbedded != FALSE, c.embedded);
    EXPECT_EQ(info.m_bRunAutomated != FALSE, c.automated);
    EXPECT_EQ(info.m_strPrinterName, c.printer);
    EXPECT_EQ(info.m_strDriverName, c.driver);
    EXPECT_EQ(info.m_strPortName, c.port);
    EXPECT_EQ(info.m_bShowHelp != FALSE, c.help);
    EXPECT_EQ(info.m_bShowVersion != FALSE, c.version);
}

using S = CCommandLineInfo;

// A file alone turns FileNew into FileOpen, but after "/p" the command stays FilePrint. In
// PrintToThenASwitch the file is followed by Office, pdf and lp0, which use up the three name
// places, so "/Automation" counts as a switch again. In PrintToSwitchWordsAsNames the same word
// stands in the printer's place and sets no flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Nothing", {}, S::FileNew, {}, true},
        CommandLineCase{"File", {"/home/u/q.orv"}, S::FileOpen, "/home/u/q.orv", true},
        CommandLineCase{"RelativeFile", {"q.orv"}, S::FileOpen, "q.orv", true},
        CommandLineCase{"SecondFileIgnored", {"a.orv", "b.orv"}, S::FileOpen, "a.orv", true},
        CommandLineCase{"Print", {"/p", "q.orv"}, S::FilePrint, "q.orv", true},
        CommandLineCase{"PrintDash", {"-P", "q.orv"}, S::FilePrint, "q.orv", true},
        CommandLineCase{"PrintTo", {"/pt", "q.orv", "Office", "pdf", "lp0"}, S::FilePrintTo, "q.orv", true, false,
                        false, "Office", "pdf", "lp0"},
        // After "/pt file" the printer, driver and port are names, whatever they begin with.
        CommandLineCase{"PrintToDashPrinter", {"/pt", "q.orv", "-Office"}, S::FilePrintTo, "q.orv", true, false,
                        false, "-Office"},
        CommandLineCase{"PrintToSwitchWordsAsNames", {"/pt", "q.orv", "/Automation", "-pdf", "/p"}, S::FilePrintTo,
                        "q.orv", true, false, false, "/Automation", "-pdf", "/p"},
        CommandLineCase{"PrintToThenASwitch", {"/pt", "q.orv", "Office", "pdf", "lp0", "/Automation"},
                        S::FilePrintTo, "q.orv", false, false, true, "Office", "pdf", "lp0"},
        CommandLineCase{"PrintToSwitchBeforeTheFile", {"/pt", "-embedding", "q.orv"}, S::FilePrintTo, "q.orv", false,
                        true, false},
        CommandLineCase{"PrintNoFile", {"/p"}, S::FilePrint, {}, true},
        CommandLineCase{"Dde", {"/dde"}, S::FileDDE, {}, true},
        CommandLineCase{"Automation", {"/Automation"}, S::FileNew, {}, false, false, true},
        CommandLineCase{"EmbeddingDashLower", {"-embedding"}, S::FileNew, {}, false, true, false},
        CommandLineCase{"Unregister", {"/Unregister"}, S::AppUnregister, {}, true},
        CommandLineCase{"Unregserver", {"-UNREGSERVER"}, S::AppUnregister, {}, true},
        CommandLineCase{"Register", {"/RegServer"}, S::AppRegister, {}, true},
        CommandLineCase{"UnknownSwitchIgnored", {"-zap", "q.orv"}, S::FileOpen, "q.orv", true},
        CommandLineCase{"PathThatLooksLikeASwitch", {"/pt.orv"}, S::FileOpen, "/pt.orv", true},
        CommandLineCase{"PrintAbsolutePath", {"/p", "/home/u/q.orv"}, S::FilePrint, "/home/u/q.orv", true},
        CommandLineCase{"Help", {"--help"}, S::FileNew, {}, true, false, false, {}, {}, {}, true},
        CommandLineCase{"HelpQuestion", {"/?"}, S::FileNew, {}, true, false, false, {}, {}, {}, true},
        CommandLineCase{"Version", {"--version"}, S::FileNew, {}, true, false, false, {}, {}, {}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
