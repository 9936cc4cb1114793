// The query text as the document holds it: what marks the document modified, and the text
// kept exactly as typed or loaded, through the program's own File commands.

#include "app/resource.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/richeditctrl.h"
#include "framework/doctemplate.h"
#include "framework/framewnd.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/testenv.h"
#include "support/viewfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The document template of the program, with File New having run once as at start-up.
class QueryTextCommands : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        const QString db = OdbcFixture::MakeSqliteDatabase("CREATE TABLE t (a INTEGER);");
        ASSERT_FALSE(db.isEmpty());
        OdbcFixture::AddSqliteDataSource("first", db);
        SetLastDatabase("first");
        docTemplate = new CSingleDocTemplate(
            IDR_MAINFRAME, [] { return new COrrelinDoc; }, [] { return new CFrameWnd; },
            [] { return new COrrelinView; });
        app->AddDocTemplate(docTemplate);
        app->OnFileNew();
        ASSERT_NE(Frame(), nullptr);
        ASSERT_NE(View(), nullptr);
        ASSERT_TRUE(View()->m_bConnected) << Messages().toStdString();
        dir = TestEnv::Root() + "/querytext";
        QDir().mkpath(dir);
    }

    COrrelinDoc* Doc() const { return dynamic_cast<COrrelinDoc*>(docTemplate->GetOnlyDocument()); }
    CFrameWnd* Frame() const { return docTemplate->GetFrame(); }
    COrrelinView* View() const { return dynamic_cast<COrrelinView*>(Frame()->GetActiveView()); }
    QString Messages() const { return View() != nullptr ? View()->m_editMessages->GetWindowText() : QString(); }

    // File > Exit, answering No to a save prompt; the boxes it showed.
    QStringList Exit()
    {
        recorder.Clear();
        recorder.answers = {IDNO};
        Frame()->SendCommand(ID_APP_EXIT);
        return BoxTexts();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    void Type(const char* keys) const
    {
        CRichEditCtrl* box = View()->m_editQuery;
        box->setFocus();
        QTest::keyClicks(box, keys);
    }

    CSingleDocTemplate* docTemplate = nullptr;
    QString dir;
};

TEST_F(QueryTextCommands, FileNewThenExitAsksNothing)
{
    Type("SELECT 1");
    recorder.answers = {IDNO};
    app->OnFileNew();
    ASSERT_EQ(BoxTexts(), QStringList{"Save changes to Untitled?"});

    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(View()->m_editQuery->GetWindowText(), "");
    EXPECT_EQ(Exit(), QStringList());
}

TEST_F(QueryTextCommands, OpenLeavesTheDocumentUnmodified)
{
    const QString path = WriteFile("open.orv", QByteArray("\x08SELECT 2\x05" "first"));
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(View()->m_editQuery->GetWindowText(), "SELECT 2");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Exit(), QStringList());
}

TEST_F(QueryTextCommands, TypingMarksTheDocumentModified)
{
    Type("S");
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Exit(), QStringList{"Save changes to Untitled?"});
}

TEST_F(QueryTextCommands, ReturnBreaksTheLineWithCrLf)
{
    Type("SELECT 1");
    QTest::keyClick(View()->m_editQuery, Qt::Key_Return);
    Type("FROM t");
    QTest::keyClick(View()->m_editQuery, Qt::Key_Return, Qt::ShiftModifier);
    Type("WHERE a = 1");
    ASSERT_TRUE(View()->UpdateData(TRUE));
    EXPECT_EQ(View()->m_strQuery, "SELECT 1\r\nFROM t\r\nWHERE a = 1");
    EXPECT_EQ(View()->m_editQuery->document()->blockCount(), 3);

    const QString path = dir + "/typed.orv";
    ASSERT_TRUE(Doc()->OnSaveDocument(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\x1dSELECT 1\r\nFROM t\r\nWHERE a = 1\x05" "first"));
}

}  // namespace
