// The query text as the document holds it: what marks the document modified, and the text
// kept exactly as typed or loaded, through the program's own File commands.

#include "common/resource.h"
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
#include "support/waituntil.h"

#include "framework/controls/listctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

// The document template of the program, with File New having run once as at start-up.
class QueryTextCommands : public ViewFixture {
protected:
    // The data source is registered and made the last one used before File New runs, because the
    // new view connects by itself. Each test then starts with an untitled, connected document, and
    // the name first ends up in the files it saves.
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
        // The start's connection follows the window's showing, from the event loop.
        ASSERT_TRUE(WaitUntil([this] { return !View()->IsConnectPending(); }));
        ASSERT_TRUE(View()->m_bConnected) << Messages().toStdString();
        dir = TestEnv::Root() + "/querytext";
        QDir().mkpath(dir);
    }

    // Document, frame and view are looked up at each call instead of being kept, so a helper used
    // after File New or Open sees the current ones. Frame must not be null when View is called,
    // which SetUp checks.
    COrrelinDoc* Doc() const { return dynamic_cast<COrrelinDoc*>(docTemplate->GetOnlyDocument()); }
    CFrameWnd* Frame() const { return docTemplate->GetFrame(); }
    COrrelinView* View() const { return dynamic_cast<COrrelinView*>(Frame()->GetActiveView()); }
    QString Messages() const { return View() != nullptr ? View()->m_editMessages->GetWindowText() : QString(); }

    // File > Exit, answering No to a save prompt; the boxes it showed.
    QStringList Exit()
    {
        // Earlier boxes are dropped so that the result holds only what the exit showed; an empty
        // list means it asked nothing. No lets the program go on without a file name.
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

    // Sends key events instead of setting the text, so the change takes the same way through the
    // box as a user's typing.
    void Type(const char* keys) const
    {
        CRichEditCtrl* box = View()->m_editQuery;
        box->setFocus();
        QTest::keyClicks(box, keys);
    }

    CSingleDocTemplate* docTemplate = nullptr;
    QString dir;
};

// Answering No discards the typed text. Emptying the box for the new document must not count as a
// change, or the exit would ask again.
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
    // Each string follows its length: 8 for SELECT 2 and 5 for first. The literal is split because
    // the f of first is a hex digit and would otherwise be read as part of the escape.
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

// In a Qt text edit Shift+Return normally puts a line separator inside the same block. Here both
// keys must give CR LF and a block of their own, hence three blocks for three lines.
TEST_F(QueryTextCommands, ReturnBreaksTheLineWithCrLf)
{
    Type("SELECT 1");
    QTest::keyClick(View()->m_editQuery, Qt::Key_Return);
    Type("FROM t");
    QTest::keyClick(View()->m_editQuery, Qt::Key_Return, Qt::ShiftModifier);
    Type("WHERE a = 1");
    // Copies the controls into the view's members, so m_strQuery holds what is in the box.
    ASSERT_TRUE(View()->UpdateData(TRUE));
    EXPECT_EQ(View()->m_strQuery, "SELECT 1\r\nFROM t\r\nWHERE a = 1");
    EXPECT_EQ(View()->m_editQuery->document()->blockCount(), 3);

    const QString path = dir + "/typed.orv";
    ASSERT_TRUE(Doc()->OnSaveDocument(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The length byte 0x1d is 29: 8 + 2 for the first line, 6 + 2 for the second and 11 for the
    // last, each break counting as two characters.
    EXPECT_EQ(saved.readAll(), QByteArray("\x1dSELECT 1\r\nFROM t\r\nWHERE a = 1\x05" "first"));
}

// A query text pasted into the box, run, saved and opened again: what the driver ran, the
// file's exact bytes, and the same text and result after opening.
struct PastedQueryCase {
    const char* name;
    // A function instead of a string, so that the ten-megabyte text is built when its test runs
    // and not when the cases are registered.
    std::function<QString()> query;
    std::function<QByteArray(const QString& query)> file;  // the saved document, data source "first"
    QStringList row;                                     // the result's one row
};

// Shifts take out the low byte first whatever the machine's own byte order. The large query has
// 10485791 characters, 0x00a0001f, which gives 1f 00 a0 00.
QByteArray LittleEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

// Ten MiB of statement on lines broken as typed, selecting the length of its literal:
// 134433 lines of 78 characters.
QString TenMegabyteQuery()
{
    const QString line =
        QStringLiteral("0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ .,;:!?+-*/=\r\n");
    // 10485760 / 78 is 134432 with a remainder, and one more line makes 134433, or 10485774
    // characters, the number the result row expects. The line holds no quote, so the literal runs
    // to its end.
    return QStringLiteral("SELECT length('") + line.repeated(10 * 1024 * 1024 / line.size() + 1) + QStringLiteral("')");
}

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const PastedQueryCase& c, std::ostream* os)
{
    *os << c.name;
}

class PastedQuery : public QueryTextCommands, public testing::WithParamInterface<PastedQueryCase> {};

TEST_P(PastedQuery, RunsSavesAndOpensAgainUnchanged)
{
    const QString query = GetParam().query();
    // The text goes through the clipboard and Ctrl+V, so the box's own paste handling is what has
    // to keep each character.
    QApplication::clipboard()->setText(query);
    CRichEditCtrl* box = View()->m_editQuery;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Sizes are compared first, and the texts with a plain ==, so that a failure does not print
    // millions of characters.
    ASSERT_EQ(box->GetWindowText().size(), query.size());
    EXPECT_TRUE(box->GetWindowText() == query);
    EXPECT_TRUE(Doc()->IsModified());

    // Run once on the pasted text and once after opening the file. An ASSERT in here leaves only
    // the lambda, and the test goes on after it.
    const auto expectRun = [&] {
        auto* run = qobject_cast<QPushButton*>(View()->GetDlgItem(IDC_RUN));
        ASSERT_TRUE(run != nullptr && run->isEnabled());
        run->click();
        EXPECT_EQ(Messages(), "");
        const CListCtrl* list = View()->m_listResults;
        ASSERT_EQ(list->GetItemCount(), 1);
        QStringList row;
        for (int c = 0; c < list->GetHeaderItemCount(); ++c)
            row << list->GetItemText(0, c);
        EXPECT_EQ(row, GetParam().row);
        // Running the query must not alter the text in the box.
        EXPECT_TRUE(box->GetWindowText() == query) << "the box holds " << box->GetWindowText().size() << " characters";
    };
    expectRun();

    const QString path = dir + "/pasted.orv";
    ASSERT_TRUE(Doc()->DoSave(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    const QByteArray expected = GetParam().file(query);
    // Fatal, because the mismatch below walks the expected bytes as far as the saved ones reach
    // and needs both to be equally long.
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected) << "first difference at "
                                   << std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first - bytes.begin();

    // The box pointer was taken before this call and is used after it, so opening has to load into
    // the same view instead of making another.
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(box->GetWindowText() == query);
    expectRun();
    // The save leaves the document unmodified, so opening the file has nothing to ask about.
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

// UTF-16 little-endian, as the 16-bit-character form stores it.
QByteArray Utf16(const QString& text)
{
    // Goes by 16-bit units, so U+1F600 is written as its halves D83D and DE00, giving 3d d8 00 de.
    // The high byte is added as an array of one because it is zero for Latin letters.
    QByteArray bytes;
    for (const QChar ch : text)
        bytes += char(ch.unicode() & 0xff) + QByteArray(1, char(ch.unicode() >> 8));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PastedQuery,
    testing::Values(
        // More than 65533 characters: the length in 32 bits after FF FF FF.
        PastedQueryCase{"TenMegabytes", TenMegabyteQuery,
                        [](const QString& query) {
                            // One byte per character is enough here, as the statement is plain
                            // ASCII. The data source name after it keeps its own short length.
                            return QByteArray("\xff\xff\xff", 3) + LittleEndian32(quint32(query.size()))
                                   + query.toLatin1() + QByteArray("\x05" "first");
                        },
                        {QStringLiteral("10485774")}},
        // Characters the 8-bit code page does not hold: the 16-bit form, a character beyond
        // the Basic Multilingual Plane as its two halves.
        PastedQueryCase{"ScriptsOutsideLatin",
                        [] {
                            return QStringLiteral("SELECT '\u6771\u4eac\u30bf\u30ef\u30fc', "
                                                  "'\u0645\u0631\u062d\u0628\u0627', '\u05e9\u05dc\u05d5\u05dd', "
                                                  "'\u0928\u092e\u0938\u094d\u0924\u0947', '\U0001F600'");
                        },
                        [](const QString& query) {
                            // The count is in 16-bit units, not bytes: 47 for this query, with the
                            // last character counting as two. It fits the single length byte only
                            // while the query stays this short.
                            return QByteArray("\xff\xfe\xff", 3) + char(query.size()) + Utf16(query)
                                   + QByteArray("\x05" "first");
                        },
                        {QStringLiteral("\u6771\u4eac\u30bf\u30ef\u30fc"),
                         QStringLiteral("\u0645\u0631\u062d\u0628\u0627"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd"),
                         QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947"), QStringLiteral("\U0001F600")}}),
    [](const testing::TestParamInfo<PastedQueryCase>& info) { return std::string(info.param.name); });

}  // namespace
