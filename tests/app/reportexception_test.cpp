/*
 * Checks which exceptions put up a message box and what the box says, by calling ReportException
 * directly and by throwing inside the Guarded wrappers. A table pairs each kind of framework
 * exception with a function that throws it and with whether a box is due, and two parameterized
 * tests run over it. A second fixture covers exceptions from outside the framework, failed
 * allocations and return values. The recorder is new for each test, so box counts start at zero.
 */
#include "app/correlinapp.h"
#include "common/guarded.h"
#include "framework/exceptions.h"

#include <sql.h>
#include "framework/messageservice.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// A database failure of a kind of its own: caught like its base, never shown.
class CTestDerivedDBException final : public CDBException {
public:
    CTestDerivedDBException() : CDBException(SQL_ERROR, QStringLiteral("derived failure")) {}
    // The "database" case expects a box and the derived one none. The report therefore has to tell
    // the exact class apart; accepting whatever converts to CDBException would show this one as
    // well.
    const char* GetRuntimeClassName() const override { return "CTestDerivedDBException"; }
};

struct ExceptionCase {
    const char* name;
    // Keeping the throw in a function preserves the exact type. Throwing a stored exception
    // through a CException reference would slice it down to the base.
    std::function<void()> raise;  // throws by value, as the framework does
    bool shown;
};

const ExceptionCase kCases[] = {
    {"file", [] { throw CFileException(CFileException::fileNotFound, QStringLiteral("/no/such.orv"),
                                       QStringLiteral("The file could not be found.")); }, true},
    {"database", [] { throw CDBException(SQL_ERROR, QStringLiteral("Connection lost\n")); }, true},
    {"memory", [] { throw CMemoryException(); }, true},
    {"archive", [] { throw CArchiveException(CArchiveException::endOfFile, QStringLiteral("cut.orv")); }, true},
    {"notSupported", [] { throw CNotSupportedException(); }, true},
    {"resource", [] { throw CResourceException(); }, false},
    {"user", [] { throw CUserException(); }, false},
    {"ole", [] { throw COleException(42); }, false},
    {"oleDispatch", [] { throw COleDispatchException(QStringLiteral("dispatch")); }, false},
    {"derivedDatabase", [] { throw CTestDerivedDBException(); }, false},
    {"base", [] { throw CException(QStringLiteral("plain")); }, false},
};

class ReportExceptionTest : public ::testing::TestWithParam<ExceptionCase> {
protected:
    COrrelinApp m_app;
    CMessageRecorder m_recorder;
};

TEST_P(ReportExceptionTest, ShowsOneBoxForTheFiveKindsOnly)
{
    const ExceptionCase& c = GetParam();
    QString description;
    try {
        c.raise();
    } catch (const CException& e) {
        // The expected text comes from the exception itself, so the box has to show
        // GetErrorMessage() unchanged.
        description = e.GetErrorMessage();
        ReportException(e);
    }
    if (!c.shown) {
        EXPECT_TRUE(m_recorder.boxes.isEmpty());
        return;
    }
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    const MessageBoxRecord& box = m_recorder.boxes.front();
    EXPECT_EQ(box.text, description);
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_EQ(box.caption, QStringLiteral("Orrelin"));
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
}

TEST_P(ReportExceptionTest, GuardedAbandonsTheBodyAndReportsTheSameWay)
{
    const ExceptionCase& c = GetParam();
    bool reachedEnd = false;
    const bool completed = Guarded(kUnhandledError, [&] {
        c.raise();
        reachedEnd = true;
    });
    // False for the silent kinds too: the result tells that the body was abandoned, not that the
    // user was told.
    EXPECT_FALSE(completed);
    EXPECT_FALSE(reachedEnd);
    EXPECT_EQ(m_recorder.boxes.size(), c.shown ? 1 : 0);
}

// The case names become part of the test names, so they have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, ReportExceptionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExceptionCase>& info) { return info.param.name; });

class GuardedTest : public ::testing::Test {
protected:
    COrrelinApp m_app;
    CMessageRecorder m_recorder;
};

TEST_F(GuardedTest, OtherExceptionsShowTheCatchAllTextOfTheClass)
{
    Guarded(kUnhandledError, [] { throw std::runtime_error("not the framework's"); });
    // An int shares no base class with the other exceptions, so just a catch-all handler can stop
    // it.
    Guarded(kUnhandledErrorDoc, [] { throw 7; });
    ASSERT_EQ(m_recorder.boxes.size(), 2);
    // The two constants differ by the trailing space, which must reach the box untrimmed.
    EXPECT_EQ(m_recorder.boxes[0].text, QStringLiteral("Unhandled Error "));
    EXPECT_EQ(m_recorder.boxes[1].text, QStringLiteral("Unhandled Error"));
    for (const MessageBoxRecord& box : m_recorder.boxes) {
        EXPECT_EQ(box.caption, QStringLiteral("Orrelin"));
        EXPECT_EQ(box.type, MB_OK);
        EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
        EXPECT_EQ(box.helpId, 0u);
    }
}

TEST_F(GuardedTest, ReportUnhandledShowsTheTextAsGiven)
{
    ReportUnhandled("Unhandled Error in Render routine ");
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes[0].text, QStringLiteral("Unhandled Error in Render routine "));
}

TEST_F(GuardedTest, AnAllocationFailureIsReportedAsTheMemoryKind)
{
    Guarded(kUnhandledError, [] { throw std::bad_alloc(); });
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    // The text is that of CMemoryException and not the catch-all text passed to Guarded.
    EXPECT_EQ(m_recorder.boxes[0].text, CMemoryException().GetErrorMessage());
}

TEST_F(GuardedTest, ResultIsTheFailValueAfterACatchAndTheBodysOtherwise)
{
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void.
    EXPECT_EQ(GuardedResult(kUnhandledError, -1, []() -> int { throw CUserException(); }), -1);
    EXPECT_EQ(GuardedResult(kUnhandledError, -1, [] { return 5; }), 5);
    EXPECT_TRUE(Guarded(kUnhandledError, [] {}));
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

}  // namespace
