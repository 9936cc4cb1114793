/*
 * Checks that the window stays alive during a run and that a run can be cancelled. Run blocks its
 * caller but serves the event loop, so each test first arms an action with When, which fires
 * inside the run once its condition holds. What the action sees goes into locals that are checked
 * after Run returns. A fault driver that stalls on row 500, or a sleeping server statement, gives
 * the action time to act.
 */
#include "query/run_fixture.h"

#include "framework/afxres.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"
#include "support/waituntil.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <QLayout>

#include <functional>

namespace {

// 1000 rows, of which the fetch of row 500 waits on a slow link.
const char kThousand[] = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) SELECT x FROM c";

class RunResponsive : public RunFixture {
protected:
    // With delayMs 1500 the rule reads "500,1500": rows 1 to 499 arrive at once and the next fetch
    // hangs for 1.5 seconds. The table only gives the database some content; the rows come from
    // kThousand.
    void ConnectSlow(int delayMs)
    {
        ConnectFault(QStringLiteral("CREATE TABLE unused (x INTEGER);\n"),
                     {{"FaultFetchDelay", QStringLiteral("500,%1").arg(delayMs)}});
        // A bar made after the window showed is shown, and takes its place, at once.
        frame->statusBar()->show();
        // Settles the geometry now, so that a height measured before a run can be compared with
        // one measured during it.
        frame->layout()->activate();
        frame->show();
        frame->activateWindow();
        // Keyboard focus takes hold only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }

    // Rows the list shows now.
    int ShownRows() const { return view->m_listResults->model()->rowCount(); }

    // Calls `action` once, from the window's event loop, as soon as `condition` holds there.
    void When(std::function<bool()> condition, std::function<void()> action)
    {
        // Must be called before Run, as the condition is tested while Run is serving the loop.
        WhenInLoop(frame, std::move(condition), std::move(action));
    }

    // Looked up afresh on each call, because the button does not outlast the run; null when there
    // is none.
    QPushButton* CancelButton() const { return frame->statusBar()->findChild<QPushButton*>(QStringLiteral("cancelRun")); }
};

TEST_F(RunResponsive, TheWindowAnswersAndShowsTheRowsSoFarWhileCommandsAndTheQueryAreLocked)
{
    ConnectSlow(1500);
    QAction* open = frame->Action(ID_VIEW_STATUS_BAR);  // a command the frame handles
    frame->UpdateCommandUI();
    ASSERT_TRUE(open->isEnabled());

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    bool seen = false;
    QString status;
    // These start at the opposite of what is expected, so an action that never fired cannot pass.
    bool openEnabled = true;
    bool exitEnabled = false;
    QString typed;
    const int viewHeight = view->height();
    int viewHeightDuringRun = 0;
    // 499 rows listed and a fetching message together place the action inside the slow fetch of
    // row 500.
    When([&] { return ShownRows() == 499 && frame->GetMessageText().startsWith(u"Fetching"); },
         [&] {
             seen = true;
             viewHeightDuringRun = view->height();
             status = frame->GetMessageText();
             openEnabled = open->isEnabled();
             exitEnabled = frame->Action(ID_APP_EXIT)->isEnabled();
             view->m_editQuery->setFocus();
             // The key goes to the query box itself; the text staying equal to kThousand shows
             // that the box refuses edits during a run.
             QTest::keyClicks(view->m_editQuery, "x");
             typed = view->m_editQuery->GetWindowText();
         });
    Run(QString::fromLatin1(kThousand));

    EXPECT_TRUE(seen);
    EXPECT_EQ(status, QStringLiteral("Fetching rows: 499"));
    EXPECT_FALSE(openEnabled);
    EXPECT_TRUE(exitEnabled);
    EXPECT_EQ(typed, QString::fromLatin1(kThousand));
    // A 20 ms timer could tick about 75 times in the 1.5 second delay, so 20 leaves room for a
    // busy machine.
    EXPECT_GT(ticks, 20);  // the loop ran all through the slow row
    // The Cancel button does not make the status bar taller and so the form smaller.
    EXPECT_EQ(viewHeightDuringRun, viewHeight);
    EXPECT_EQ(RowCount(), QStringLiteral("1000"));
    EXPECT_EQ(ShownRows(), 1000);
    EXPECT_EQ(Messages(), QString());
    frame->UpdateCommandUI();
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(CancelButton(), nullptr);
}

struct CancelCase {
    const char* name;
    // Takes the base type because RunCancel is not declared yet; the cases below cast down to it.
    std::function<void(RunResponsive*)> press;
};

class RunCancel : public RunResponsive, public ::testing::WithParamInterface<CancelCase> {
public:
    void PressEscape() { QTest::keyClick(view->m_editQuery, Qt::Key_Escape); }
    void PressCancelButton()
    {
        QPushButton* button = CancelButton();
        // The mouse click needs a real button; leaving here lets the run finish, and the 499-row
        // checks then fail.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_P(RunCancel, AFetchInFlightStopsAndTheRowsSoFarStay)
{
    ConnectSlow(3000);
    // Lists two columns and one row first, so the counts checked below cannot be left over from
    // this run.
    Run(QStringLiteral("SELECT 'before', 'run'"));
    view->m_editQuery->setFocus();
    // Row 499 is shown while the fetch of row 500 hangs, which leaves three seconds for the press.
    When([this] { return ShownRows() == 499; }, [this] { GetParam().press(this); });
    Run(QString::fromLatin1(kThousand));

    // The fetch in flight is asked to stop: the driver interrupts it, and the row it was
    // fetching is not listed.
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Cancelled after 499 rows.\n"))) << Messages().toStdString();
    EXPECT_TRUE(Messages().contains(QStringLiteral("interrupted"))) << Messages().toStdString();
    EXPECT_EQ(RowCount(), QStringLiteral("499"));
    EXPECT_EQ(ColumnCount(), QStringLiteral("1"));
    const QList<QStringList> rows = Rows();
    // Stops here on a wrong size, since front and back need a non-empty list.
    ASSERT_EQ(rows.size(), 499);
    EXPECT_EQ(rows.front(), QStringList{"1"});
    EXPECT_EQ(rows.back(), QStringList{"499"});
    EXPECT_EQ(BoxTexts(), QStringList());

    // The interrupt was that run's: the next one is whole.
    Run(QStringLiteral("SELECT 'after'"));
    EXPECT_EQ(Rows(), QList<QStringList>{{"after"}});
    EXPECT_EQ(Messages(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, RunCancel,
    ::testing::Values(CancelCase{"Escape", [](RunResponsive* t) { static_cast<RunCancel*>(t)->PressEscape(); }},
                      CancelCase{"Button", [](RunResponsive* t) { static_cast<RunCancel*>(t)->PressCancelButton(); }}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(RunResponsive, ASlowStatementOnPostgreSqlStopsWithTheServersReason)
{
    ConnectPg();
    // Asking for the status bar creates it if there is none, so it exists before the run.
    frame->statusBar();
    Run(QStringLiteral("SELECT 'before', 'run'"));
    ASSERT_EQ(RowCount(), QStringLiteral("1"));
    // Drops the first run's record, so the single beep expected below belongs to the cancelled
    // one.
    recorder.Clear();
    frame->show();
    When([this] { return CancelButton() != nullptr; }, [this] {
        // The button can appear before the server has begun the statement; 300 ms lets it get into
        // the sleep. The button is looked up again because the run may have ended by then.
        QTimer::singleShot(300, frame, [this] {
            if (QPushButton* button = CancelButton())
                button->click();
        });
    });
    Run(QStringLiteral("SELECT pg_sleep(60), 'done'"));

    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Cancelled after 0 rows.\nMessage: 1\nSQLSTATE: 57014\n")))
        << Messages().toStdString();
    EXPECT_TRUE(Messages().contains(QStringLiteral("canceling statement due to user request"))) << Messages().toStdString();
    EXPECT_EQ(Rows(), QList<QStringList>());
    EXPECT_EQ(RowCount(), QStringLiteral("0"));  // no rows were read, whatever the last run listed
    EXPECT_EQ(recorder.beeps, 1);

    // The connection goes on serving.
    Run(QStringLiteral("SELECT 'after'"));
    EXPECT_EQ(Rows(), QList<QStringList>{{"after"}});
}

TEST_F(RunResponsive, ExitDuringARunCancelsItThenAsksToSave)
{
    ConnectSlow(3000);
    app->m_pMainWnd = frame;
    // A modified document is what makes closing ask to save; the IDNO queued below answers that
    // question.
    doc->SetModifiedFlag(TRUE);
    recorder.Clear();
    recorder.answers = {IDNO};
    // The expected list is empty, so a placeholder entry tells "no boxes" from "the action never
    // ran".
    QStringList boxesDuringRun{"not read"};
    When([this] { return ShownRows() == 499; }, [&] {
        frame->SendCommand(ID_APP_EXIT);
        boxesDuringRun = BoxTexts();
    });
    Run(QString::fromLatin1(kThousand));

    EXPECT_EQ(boxesDuringRun, QStringList());  // the run ends before anything is asked
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Cancelled after 499 rows.\n"))) << Messages().toStdString();
    EXPECT_EQ(RowCount(), QStringLiteral("499"));
    // The window may close only after Run has returned, from the event loop, so this waits for it.
    EXPECT_TRUE(WaitUntil([this] { return !frame->isVisible(); }));
    EXPECT_EQ(BoxTexts(), QStringList{"Save changes to Untitled?"});
    // Cleared so that the application does not keep a pointer to this test's frame.
    app->m_pMainWnd = nullptr;
}

}  // namespace
