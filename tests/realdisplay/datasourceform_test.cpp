// The data-source form on a real X display: Test against a server that accepts and never
// answers leaves the window answering, and Stop Test ends it at once.

#include "realdisplay/realdisplay.h"

#include "framework/controls/combobox.h"
#include "framework/db/datasourceformdialog.h"
#include "framework/db/dsnfieldeditor.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/messageservice.h"
#include "support/loopbackport.h"
#include "support/odbcfixture.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>


namespace {

// An ASSERT here returns from this helper alone, so the calling test carries on. setText replaces
// the whole text and emits textChanged but not textEdited.
void Type(CDataSourceFormDialog& form, const QString& key, const QString& text)
{
    ASSERT_NE(form.Editor(key), nullptr) << key.toStdString();
    auto* line = qobject_cast<QLineEdit*>(form.Editor(key)->Input());
    ASSERT_NE(line, nullptr);
    line->setText(text);
}

}  // namespace

TEST(DataSourceFormOnScreen, TestOfAServerThatNeverAnswersKeepsTheWindowAnsweringAndStops)
{
    ORRELIN_REQUIRE_DISPLAY();
    OdbcFixture::RemoveAllDataSources();
    OdbcFixture::InstallDrivers();
    const LoopbackPort server(LoopbackPort::Kind::Silent);
    CMessageRecorder recorder;
    CDialogAnswerer answerer;
    answerer.cancelWhenUnanswered = false;
    // Lives outside the handler so that the check after DoModal can see it: a handler that never
    // ran, or left early at an ASSERT, leaves fewer than 20 ticks and fails there.
    int ticks = 0;
    answerer.answers += [&](CDialog& d) {
        auto& form = dynamic_cast<CDataSourceFormDialog&>(d);
        // Keyboard focus exists only in an active window, and the X server grants activation
        // asynchronously, so the Tab steps have to wait for it.
        ASSERT_TRUE(WaitUntil([&] { return form.isVisible() && form.isActiveWindow(); }));
        auto* drivers = qobject_cast<CComboBox*>(form.GetDlgItem(CDataSourceFormDialog::IDC_DRIVER));
        const int index = drivers->findText(OdbcFixture::PG_DRIVER, Qt::MatchExactly);
        drivers->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is raised by hand.
        emit drivers->activated(index);
        // Tab goes from the driver through the settings in the form's order.
        drivers->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == drivers; }));
        for (const char* key : {"Description", "Servername", "Port", "Database", "Username", "Password"}) {
            // The key goes to whichever widget holds the focus, so one wrong stop also shifts the
            // checks after it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), form.Editor(key)->Input()) << key;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form.Editor("Password")->StoreCheck());
        Type(form, "Servername", "127.0.0.1");
        Type(form, "Port", server.Port());
        Type(form, "Database", "orders");
        Type(form, "Username", "clerk");
        Type(form, "Password", "never-shown");
        QTest::mouseClick(form.GetDlgItem(CDataSourceFormDialog::IDC_TEST), Qt::LeftButton);
        // mouseClick delivers its events before it returns, so the test must already be under way
        // here without a wait.
        EXPECT_TRUE(form.IsTesting());
        EXPECT_EQ(form.GetDlgItemText(CDataSourceFormDialog::IDC_OUTCOME), "Connecting...");
        // The window's own loop goes on while the driver waits for the server.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        // Twenty ticks at 10 ms take about 200 ms, and they arrive only if the event loop is
        // running.
        EXPECT_TRUE(WaitUntil([&] { return ticks >= 20; }));
        // Still testing after the ticks, so they were counted during the pending connect and not
        // after it had ended.
        EXPECT_TRUE(form.IsTesting());
        auto* stop = qobject_cast<QPushButton*>(form.GetDlgItem(CDataSourceFormDialog::IDC_STOP_TEST));
        EXPECT_TRUE(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        // Checked with no wait in between: the stop has to take effect within the click itself.
        EXPECT_FALSE(form.IsTesting());
        EXPECT_EQ(form.GetDlgItemText(CDataSourceFormDialog::IDC_OUTCOME), "Test stopped.");
        EXPECT_TRUE(form.GetDlgItem(CDataSourceFormDialog::IDC_TEST)->isEnabled());
        form.OnCancel();
    };
    CDataSourceFormDialog form;
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_GE(ticks, 20);
    // Both source files were emptied at the start, so a name found here would have been written by
    // the cancelled form.
    EXPECT_TRUE(OdbcFixture::DataSourceNames(OdbcFixture::Scope::User).isEmpty());
}
