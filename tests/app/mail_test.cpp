#include "app/correlinapp.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/richeditctrl.h"
#include "framework/doctemplate.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "query/correlinview.h"
#include "support/testenv.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <memory>

namespace {

// File > Mail with the real xdg-email. The user's mail program is played by a script that
// xdg-email runs through its MAILER setting: it keeps the mailto address it was given.
class MailTest : public ::testing::Test {
protected:
    // The ASSERT lines leave this method at the first failure, so TearDown may find m_frame still
    // null.
    void SetUp() override
    {
        m_oldPath = qgetenv("PATH");
        m_request = TestEnv::Root() + QStringLiteral("/mail-request.txt");
        QFile::remove(m_request);
        const QString mailer = TestEnv::Root() + QStringLiteral("/mailer.sh");
        QFile script(mailer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Here arg() fills in %1 alone; the shell's own %s and $1 are not Qt place markers and
        // stay as they are.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(m_request).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("MAILER", mailer.toUtf8());

        m_app = std::make_unique<COrrelinApp>();
        m_app->m_arguments = {};
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = dynamic_cast<CFrameWnd*>(m_app->m_pMainWnd);
        ASSERT_NE(m_frame, nullptr);
        m_doc = dynamic_cast<COrrelinDoc*>(m_app->GetDocTemplate()->GetOnlyDocument());
        ASSERT_NE(m_doc, nullptr);
        ASSERT_NE(m_doc->m_pQueryView, nullptr);
    }

    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        qunsetenv("MAILER");
        if (m_frame != nullptr) {
            // A document still marked as modified would make closing ask whether to save it.
            m_doc->SetModifiedFlag(FALSE);
            m_frame->close();
        }
        m_app.reset();
    }

    // The action's state is brought up to date first; isEnabled() by itself would give the answer
    // of the last update.
    bool MailEnabled()
    {
        m_frame->UpdateCommandUI();
        return m_frame->Action(ID_FILE_SEND_MAIL)->isEnabled();
    }

    CMessageRecorder m_recorder;
    std::unique_ptr<COrrelinApp> m_app;
    CFrameWnd* m_frame = nullptr;
    COrrelinDoc* m_doc = nullptr;
    QByteArray m_oldPath;
    QString m_request;
};

TEST_F(MailTest, ACopyOfTheDocumentGoesToTheMailProgramAsAnAttachment)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/xdg-email")))
        GTEST_SKIP() << "xdg-email (xdg-utils) is not installed";
    m_doc->m_pQueryView->m_editQuery->SetWindowText(QStringLiteral("SELECT 1"));
    m_doc->SetModifiedFlag(TRUE);
    ASSERT_TRUE(MailEnabled());

    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_SEND_MAIL));
    // The shell creates the file before printf fills it, so the wait is for a size above zero, not
    // for existence. A new QFileInfo on each poll avoids a cached size.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(m_request).size() > 0; }, 20000));
    QFile request(m_request);
    ASSERT_TRUE(request.open(QIODevice::ReadOnly));
    const QString address = QString::fromUtf8(request.readAll());
    ASSERT_TRUE(address.startsWith(QStringLiteral("mailto:?attach="))) << address.toStdString();
    // The prefix "mailto:?attach=" has 15 characters, so mid(15) is the percent-encoded path.
    const QString attached = QUrl::fromPercentEncoding(address.mid(15).toUtf8());
    EXPECT_EQ(QFileInfo(attached).fileName(), QStringLiteral("Untitled.orv"));
    QFile copy(attached);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << attached.toStdString();
    // Ten bytes: the count 8, the eight characters of "SELECT 1", and a count of 0 for the empty
    // data source name.
    EXPECT_EQ(copy.readAll(), QByteArray("\x08SELECT 1\x00", 10));

    // The copy is not the document's file.
    EXPECT_EQ(m_doc->GetPathName(), QString());
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

TEST_F(MailTest, AMailProgramThatFailsIsReported)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/xdg-email")))
        GTEST_SKIP() << "xdg-email (xdg-utils) is not installed";
    const QString mailer = TestEnv::Root() + QStringLiteral("/failing-mailer.sh");
    QFile script(mailer);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nexit 1\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This replaces the script set in SetUp; xdg-email inherits the value current when the command
    // runs.
    qputenv("MAILER", mailer.toUtf8());

    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_SEND_MAIL));
    ASSERT_TRUE(WaitUntil([&] { return !m_recorder.boxes.isEmpty(); }, 20000));
    EXPECT_EQ(m_recorder.boxes.at(0).text, QStringLiteral("The document could not be handed to the mail program."));
    EXPECT_EQ(m_recorder.boxes.at(0).caption, QStringLiteral("Orrelin"));
}

TEST_F(MailTest, WithoutTheMailProgramTheCommandIsDisabled)
{
    const QString empty = TestEnv::Root() + QStringLiteral("/empty-bin");
    ASSERT_TRUE(QDir().mkpath(empty));
    // PATH changes after the application has started, so the test passes only if the command
    // update looks for the program anew.
    qputenv("PATH", empty.toUtf8());
    EXPECT_FALSE(MailEnabled());
    EXPECT_FALSE(m_frame->Action(ID_FILE_SEND_MAIL)->isVisible());
}

}  // namespace
