/*
 * Checks what an exception shows the user when it reports itself. A recorder stands in for the
 * message box, keeping the text, caption, type, icon and owner, and supplying the answer. The
 * table-driven test builds one exception per row and compares the recorded box with the expected
 * text, while two separate tests cover a caller's message number and caller's box flags. The
 * recorder must exist before ReportError is called, so it is a fixture member or the first local.
 */
#include "framework/exceptions.h"

#include "framework/messageservice.h"
#include "framework/winapp.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <sql.h>

#include <functional>
#include <memory>

namespace {

// Holds a factory instead of an exception because test parameters must be copyable and a
// unique_ptr is not. The exception is then built inside the test body, once the application
// exists.
struct ReportCase {
    const char* name;
    std::function<std::unique_ptr<CException>()> make;
    const char* runtimeClass;
    const char* text;
};

// An empty file name selects the "unnamed file" wording where the message needs a name, and a
// non-empty reason is added on a line of its own.
std::unique_ptr<CException> FileEx(CFileException::Cause cause, const char* file, const char* why = "")
{
    return std::make_unique<CFileException>(cause, QString::fromLatin1(file), QString::fromLatin1(why));
}

std::unique_ptr<CException> ArchiveEx(CArchiveException::Cause cause, const char* file)
{
    return std::make_unique<CArchiveException>(cause, QString::fromLatin1(file));
}

class ReportErrorTest : public ::testing::TestWithParam<ReportCase> {
protected:
    // Constructed before the test body and destroyed after it, so it outlives the application and
    // window made there.
    CMessageRecorder recorder;
};

TEST_P(ReportErrorTest, ShowsTheDescriptionInAnExclamationBox)
{
    const ReportCase& c = GetParam();
    CWinApp app(QStringLiteral("Orrelin"));
    QWidget main;
    // The box is expected to be owned by this window, which the report has to find through the
    // application.
    app.m_pMainWnd = &main;
    const std::unique_ptr<CException> e = c.make();
    EXPECT_STREQ(e->GetRuntimeClassName(), c.runtimeClass);
    // No answer was queued, so IDOK is what the recorder gives by default.
    EXPECT_EQ(e->ReportError(), IDOK);
    // ASSERT leaves the test here when nothing was shown, as front() on an empty list is
    // undefined.
    ASSERT_EQ(recorder.boxes.size(), 1);
    const MessageBoxRecord& box = recorder.boxes.front();
    EXPECT_EQ(box.text, QString::fromUtf8(c.text));
    EXPECT_EQ(box.caption, QStringLiteral("Orrelin"));
    // Button set and icon are recorded apart, although callers pass them combined in one flag
    // value.
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(box.owner, &main);
}

// The last argument turns the name field into the test's suffix, so names must be unique and made
// of letters, digits or underscores. The rows cover the fallback when an exception has no text, a
// database message whose trailing newline is kept, and file names placed inside the sentence.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportErrorTest,
    ::testing::Values(
        ReportCase{"Base", [] { return std::make_unique<CException>(); }, "CException", "No error message is available."},
        ReportCase{"User", [] { return std::make_unique<CUserException>(); }, "CUserException",
                   "No error message is available."},
        ReportCase{"Db",
                   [] { return std::make_unique<CDBException>(SQL_ERROR, QStringLiteral("Table not found\n")); },
                   "CDBException", "Table not found\n"},
        ReportCase{"DbEmpty", [] { return std::make_unique<CDBException>(SQL_ERROR, QString()); }, "CDBException",
                   "No error message is available."},
        ReportCase{"Memory", [] { return std::make_unique<CMemoryException>(); }, "CMemoryException", "Out of memory."},
        ReportCase{"NotSupported", [] { return std::make_unique<CNotSupportedException>(); }, "CNotSupportedException",
                   "An unsupported operation was attempted."},
        ReportCase{"FileGenericUnnamed", [] { return FileEx(CFileException::genericException, ""); }, "CFileException",
                   "An unexpected file error occurred."},
        ReportCase{"FileNotFound", [] { return FileEx(CFileException::fileNotFound, "/d/q.orv"); }, "CFileException",
                   "/d/q.orv was not found."},
        ReportCase{"FileDenied", [] { return FileEx(CFileException::accessDenied, "/d/q.orv", "Permission denied"); },
                   "CFileException", "Access to /d/q.orv was denied.\nPermission denied"},
        ReportCase{"FileEnd", [] { return FileEx(CFileException::endOfFile, ""); }, "CFileException",
                   "An attempt was made to access an unnamed file past its end."},
        ReportCase{"ArchiveEnd", [] { return ArchiveEx(CArchiveException::endOfFile, "/d/q.orv"); }, "CArchiveException",
                   "An attempt was made to access /d/q.orv past its end."},
        ReportCase{"ArchiveEndUnnamed", [] { return ArchiveEx(CArchiveException::endOfFile, ""); }, "CArchiveException",
                   "An attempt was made to access an unnamed file past its end."},
        ReportCase{"ArchiveSchema", [] { return ArchiveEx(CArchiveException::badSchema, ""); }, "CArchiveException",
                   "Unexpected file format."},
        ReportCase{"ArchiveGenericNamed", [] { return ArchiveEx(CArchiveException::genericException, "/d/q.orv"); },
                   "CArchiveException", "Unexpected file format in /d/q.orv."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportErrorMessageId, AnExceptionWithoutTextShowsTheGivenString)
{
    CMessageRecorder recorder;
    // This exception has no text of its own, so the string with the given number replaces the
    // general fallback sentence.
    CUserException().ReportError(MB_OK, 57345);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().text, QStringLiteral("For Help, press F1"));
}

TEST(ReportErrorMessageId, TheTypeIsPassedOn)
{
    CMessageRecorder recorder;
    // Queues the reply to the next box. ReportError must hand it back unchanged, which a fixed
    // IDOK would fail.
    recorder.answers = {IDCANCEL};
    EXPECT_EQ(CMemoryException().ReportError(MB_OKCANCEL | MB_ICONHAND), IDCANCEL);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().type, MB_OKCANCEL);
    EXPECT_EQ(recorder.boxes.front().icon, MB_ICONHAND);
}

}  // namespace
