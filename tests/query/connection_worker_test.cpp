// Connecting on a worker: the window answers while a server never does, Cancel and Esc end
// the attempt, the start shows the window before it connects, the password typed once serves
// the session, and a run that lost its connection reconnects and runs again.

#include "support/programfixture.h"

#include "app/mainframe.h"
#include "common/resource.h"
#include "framework/controls/combobox.h"
#include "framework/controls/richeditctrl.h"
#include "framework/db/connectattempt.h"
#include "framework/db/logindialog.h"
#include "framework/db/sessioncredentials.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/privatepgserver.h"
#include "support/waituntil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kSource = QStringLiteral("private");
const QString kNotConnected = QStringLiteral("YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE");

class ConnectionWorker : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ORRELIN_REQUIRE_PG();
        server = std::make_unique<PrivatePgServer>();
        ASSERT_TRUE(server->IsRunning());
        CSessionCredentials::ForgetAll();
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
        ticker.start();
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        CConnectAttempt::WaitForAbandoned();
        server.reset();
        CSessionCredentials::ForgetAll();
    }

    QPushButton* CancelButton() const
    {
        return frame != nullptr ? frame->statusBar()->findChild<QPushButton*>(QStringLiteral("cancelRun")) : nullptr;
    }

    // The data source on the private server without a password of its own.
    void AddSourceWithoutPassword()
    {
        OdbcFixture::AddDataSource(OdbcFixture::Scope::User, kSource, QString::fromLatin1(OdbcFixture::PG_DRIVER),
                                   {{QStringLiteral("Servername"), QStringLiteral("127.0.0.1")},
                                    {QStringLiteral("Port"), server->Port()},
                                    {QStringLiteral("Database"), QStringLiteral("orrelin")},
                                    {QStringLiteral("Username"), QStringLiteral("orrelin")}});
    }

    // Once the attempt shows its Cancel, waits for `wait` ticks of the timer, then gives up
    // the attempt by the button or by Esc. `seen` tells what the window was like meanwhile.
    struct Seen {
        bool cancelled = false;
        bool windowShown = false;
        bool comboLocked = false;
        int ticksBefore = 0;
        int ticksAfter = 0;
    };
    void CancelOnceWaiting(bool byEscape, Seen& seen, int wait = 30)
    {
        WhenInLoop(&ticker, [this] { return CancelButton() != nullptr; }, [this, byEscape, &seen, wait] {
            seen.ticksBefore = ticks;
            seen.windowShown = frame->isVisible();
            WhenInLoop(&ticker, [this, &seen, wait] { return ticks >= seen.ticksBefore + wait; },
                       [this, byEscape, &seen] {
                           seen.ticksAfter = ticks;
                           // The list of data sources takes no clicks while the attempt goes.
                           QTest::mouseClick(view->m_comboDataSources, Qt::LeftButton);
                           seen.comboLocked = !view->m_comboDataSources->view()->isVisible();
                           if (byEscape) {
                               // The list's popup may have taken the window's activation with it.
                               QApplication::setActiveWindow(frame);
                               QTest::keyClick(view->m_editQuery, Qt::Key_Escape);
                           }
                           else if (QPushButton* button = CancelButton())
                               QTest::mouseClick(button, Qt::LeftButton);
                           seen.cancelled = true;
                       });
        });
    }

    void ExpectCancelled(const Seen& seen)
    {
        EXPECT_TRUE(seen.cancelled);
        EXPECT_TRUE(seen.windowShown);
        EXPECT_TRUE(seen.comboLocked);
        EXPECT_GE(seen.ticksAfter - seen.ticksBefore, 30);  // the window's loop ran all along
        EXPECT_FALSE(view->m_bConnected);
        EXPECT_EQ(Messages(), kNotConnected + QStringLiteral("\nConnecting was cancelled."));
        EXPECT_EQ(BoxTexts(), QStringList());
        EXPECT_EQ(CancelButton(), nullptr);
        EXPECT_EQ(AfxWaitCursorDepth(), 0);
        // Given up before the driver's login timeout: its thread is still waiting.
        EXPECT_GE(CConnectAttempt::WorkingThreads(), 1);
        EXPECT_FALSE(view->m_btnTables->isEnabled());
    }

    std::unique_ptr<PrivatePgServer> server;
    QTimer ticker;
    int ticks = 0;
};

// Cancel and Esc in turn, on a source chosen in the list and on the one the start remembers.
class NeverAnswering : public ConnectionWorker, public ::testing::WithParamInterface<bool> {};

TEST_P(NeverAnswering, TheWindowAnswersAndCancelEndsTheAttemptOfAChoice)
{
    const bool byEscape = GetParam();
    server->AddDataSource(kSource);
    Start(QString());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_TRUE(server->Freeze());
    recorder.Clear();

    Seen seen;
    CancelOnceWaiting(byEscape, seen);
    ChooseDataSource(kSource);
    ExpectCancelled(seen);

    // Once the server answers, choosing the data source again connects.
    ASSERT_TRUE(server->Thaw());
    ChooseDataSource(kSource);
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_NE(view->m_staticTableCount->text(), QStringLiteral("0"));
}

TEST_P(NeverAnswering, TheStartShowsTheWindowFirstAndCancelEndsItsAttempt)
{
    const bool byEscape = GetParam();
    server->AddDataSource(kSource);
    ASSERT_TRUE(server->Freeze());

    Seen seen;
    CancelOnceWaiting(byEscape, seen);
    Start(kSource);
    ExpectCancelled(seen);

    ASSERT_TRUE(server->Thaw());
    ChooseDataSource(kSource);
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
}

INSTANTIATE_TEST_SUITE_P(By, NeverAnswering, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Escape" : "CancelButton");
});

// The start's attempt is made with the window already showing.
TEST_F(ConnectionWorker, TheStartsAttemptComesWithTheWindowShown)
{
    server->AddDataSource(kSource);
    bool visibleAtAttempt = false;
    WhenInLoop(&ticker, [this] { return CancelButton() != nullptr; }, [&] { visibleAtAttempt = frame->isVisible(); });
    Start(kSource);
    EXPECT_TRUE(visibleAtAttempt);
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
}

// The password typed in the login dialog serves the rest of the session: choosing the source
// again, and the reconnect after the server restarted under a connected session, ask nothing.
TEST_F(ConnectionWorker, ARunThatLostItsConnectionReconnectsWithTheSessionsPasswordAndRunsAgain)
{
    AddSourceWithoutPassword();
    const QString password = QStringLiteral("orrelin");
    CDialogAnswerer answerer;
    answerer.answers << [password](CDialog& dialog) {
        auto* box = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLoginDialog::IDC_PASSWORD));
        ASSERT_NE(box, nullptr);
        // No secret store on this session: the check box is not offered.
        QWidget* remember = dialog.GetDlgItem(CLoginDialog::IDC_REMEMBER);
        EXPECT_TRUE(remember == nullptr || !remember->isVisible());
        box->setText(password);
        dialog.OnOK();
    };
    Start(kSource);
    ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
    ASSERT_EQ(answerer.opened, QList<UINT>({CLoginDialog::IDD}));

    ChooseDataSource(kSource);
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_EQ(answerer.opened.size(), 1) << "asked again on choosing the source again";

    // The server goes and comes back: the session's connection is gone.
    ASSERT_TRUE(server->Halt());
    ASSERT_TRUE(server->Resume());
    recorder.Clear();
    recorder.answers << IDYES;
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT 'again'"));
    Click(IDC_RUN);

    EXPECT_EQ(BoxTexts(), QStringList({QStringLiteral("The connection to private was lost.\n\n"
                                                      "Reconnect and run the statement again?")}));
    EXPECT_EQ(answerer.opened.size(), 1) << "the reconnect asked for the password";
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_EQ(ResultRows(), QStringList({"again"}));
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(AfxWaitCursorDepth(), 0);

    // Declined, the run's failure stays as it was.
    ASSERT_TRUE(server->Halt());
    ASSERT_TRUE(server->Resume());
    recorder.Clear();
    recorder.answers << IDNO;
    Click(IDC_RUN);
    EXPECT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Error In Query Statement."))) << Messages().toStdString();
    EXPECT_EQ(answerer.opened.size(), 1);
}

}  // namespace
