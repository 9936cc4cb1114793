#include "query/run_fixture.h"

#include "support/waituntil.h"

#include <QEvent>
#include <QStatusBar>
#include <QTest>

namespace {

// What the status bar's message pane held each time it was painted.
class PaintedMessages final : public QObject {
public:
    explicit PaintedMessages(QStatusBar* bar) : m_pBar(bar) { bar->installEventFilter(this); }

    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pBar && event->type() == QEvent::Paint)
            texts << m_pBar->currentMessage();
        return false;
    }

private:
    QStatusBar* m_pBar;
};

class RunProgress : public RunFixture {};

}  // namespace

TEST_F(RunProgress, TheMessagePaneCountsTheRowsWhileFetchingThenShowsTheIdleTextAgain)
{
    // A slow link: the fetch of row 1000 takes a second, while the window counts the rows
    // read before it.
    ConnectFault(QStringLiteral("CREATE TABLE unused (x INTEGER);\n"), {{"FaultFetchDelay", "1000,1000"}});
    QStatusBar* bar = frame->statusBar();
    bar->show();
    frame->SetMessageText(QString());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));  // as the program's frame is, long before a run
    PaintedMessages painted(bar);

    Run(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1500) "
                       "SELECT x FROM c"));
    EXPECT_EQ(RowCount(), QStringLiteral("1500"));
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("Fetching rows: 999"))) << painted.texts.join(u'|').toStdString();

    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("For Help, press F1"));
    EXPECT_TRUE(WaitUntil([&painted] {
        return !painted.texts.isEmpty() && painted.texts.back() == QStringLiteral("For Help, press F1");
    })) << painted.texts.join(u'|').toStdString();
}
