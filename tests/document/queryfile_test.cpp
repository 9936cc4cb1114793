// Plain query files: File Open reads ".sql" and ".txt" files into a new untitled document,
// byte for byte; Save Query As writes the query text alone; a file that is not UTF-8 text
// is refused and the document left as it was.

#include "support/programfixture.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "document/correlindoc.h"
#include "document/sqltextfile.h"
#include "framework/afxres.h"
#include "framework/controls/richeditctrl.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives File Open and Save Query As through the running program and compares the query box, the
// document's state and the bytes on disk. The fixture gives each test a folder, answers file
// dialogs through a static hook and logs the requests, while message boxes land in the recorder.
// One table of byte strings must survive opening and saving unchanged, the other must be refused
// with the document kept. A dialog's answer has to be set before the command that opens it is
// triggered.
struct TextCase {
    const char* name;
    QByteArray bytes;
};

// Has to stay above kTexts, whose rows are built from it: objects in one source file are
// initialised in the order they are defined.
const QByteArray kBom("\xEF\xBB\xBF", 3);

// The rows cover CR LF, lone LF and lone CR breaks, a byte order mark, a four-byte character and
// no bytes at all. Qt's toPlainText turns U+00A0 into a space and U+2028 into a line feed, so
// nonlatin.txt fails if the box's text is taken that way.
const TextCase kTexts[] = {
    {"crlf.sql", "SELECT a,\r\n       b\r\nFROM t\r\n"},
    {"lf.sql", "SELECT a\nFROM t\n\n-- end"},
    {"bom.sql", kBom + "SELECT 'with a mark'\r\nFROM t"},
    {"lonecr.sql", "SELECT 1\rFROM t\r\n\n\r"},
    {"nonlatin.txt", "SELECT '\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xe4\xb8\x96\xe7\x95\x8c' -- caf\xc3\xa9\r\n"
                     "  \xc2\xa0\xe2\x80\xa8nbsp and line separator\r\n"},
    {"UPPER.SQL", kBom + "select '\xf0\x9f\x98\x80' from t"},
    {"empty.sql", ""},
};

class QueryFiles : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // GoogleTest builds a new fixture object for each test, so only a static counter can
        // number the folders 1, 2, 3 and keep one test's files out of the next one's way.
        folder = TestEnv::Root() + QStringLiteral("/queryfiles/%1").arg(++s_count);
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    void TearDown() override
    {
        // The hook is static and its lambda holds this fixture's pointer; left in place it would
        // outlive the fixture.
        CWinApp::s_fileDialogAnswerer = nullptr;
        ProgramFixture::TearDown();
    }

    // The QFile closes when the function returns, so the bytes are on disk before a caller uses
    // the path. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // The marker keeps a file that was never written apart from an empty one, which matters for
    // empty.sql.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Answers every file dialog with `path`, keeping what it was asked.
    void AnswerFiles(const QString& path)
    {
        // The path is captured by value, so the answer stays valid after the caller's string is
        // gone and serves each dialog until the next AnswerFiles.
        CWinApp::s_fileDialogAnswerer = [this, path](const CFileDialogRequest& request) {
            requests += request;
            return path;
        };
    }

    QString QueryBox() const { return view->m_editQuery->GetWindowText(); }

    QString folder;
    // Setting a new answer does not empty this list, so a test clears it before the command whose
    // dialogs it counts.
    QList<CFileDialogRequest> requests;
    static inline int s_count = 0;
};

TEST_F(QueryFiles, OpenAndSaveBackByteForByte)
{
    StartSqlite("CREATE TABLE t (a INTEGER, b INTEGER);");
    // Taken before the first open, because each round makes a new document and must still leave
    // the view on this data source.
    const QString source = view->m_strDataSource;
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        requests.clear();
        AnswerFiles(path);
        Trigger(ID_FILE_OPEN);
        // Fatal, because the next lines index the first request.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_TRUE(requests[0].filters.contains("SQL Files (*.sql *.txt)"));
        EXPECT_EQ(requests[0].filters.value(0), "Query Files (*.orv *.sql *.txt)");

        // The box shows the text without the mark, yet the saved file must have it again, so the
        // document has to remember whether the file began with one. For bom.sql that means three
        // bytes fewer here than in the file.
        const QByteArray body = c.bytes.startsWith(kBom) ? c.bytes.mid(3) : c.bytes;
        EXPECT_EQ(QueryBox(), QString::fromUtf8(body));
        // A new untitled document on the same data source.
        EXPECT_EQ(doc->GetTitle(), "Untitled");
        EXPECT_EQ(doc->GetPathName(), "");
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(view->m_strDataSource, source);
        EXPECT_TRUE(view->m_bConnected);

        // Saved back where it came from (proposed), and as a copy elsewhere.
        requests.clear();
        AnswerFiles(path);
        Trigger(ID_FILE_SAVE_QUERY_AS);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].title, "Save Query As");
        EXPECT_EQ(requests[0].fileName, path);
        EXPECT_EQ(requests[0].defaultSuffix, "sql");
        EXPECT_EQ(requests[0].filters.value(0), "SQL Files (*.sql)");
        EXPECT_EQ(Read(path), c.bytes);
        // The file at the original path would match even if nothing were written to it; a name not
        // used before shows that the bytes come from this save.
        const QString copy = folder + "/copy-" + QString::fromLatin1(c.name);
        AnswerFiles(copy);
        Trigger(ID_FILE_SAVE_QUERY_AS);
        EXPECT_EQ(Read(copy), c.bytes);
        EXPECT_EQ(doc->GetPathName(), "");  // the document is still no file of its own
    }
    // Counts over all rounds: no file was refused, and no open asked to save the document left by
    // the round before.
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

// The text goes in as key events, so the line break is the one the box itself makes for Return. No
// file was opened, so the proposed name comes from the title and no mark is due.
TEST_F(QueryFiles, WhatIsTypedIsSavedWithItsBreaksAndNoMark)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    CRichEditCtrl* box = view->m_editQuery;
    box->setFocus();
    QTest::keyClicks(box, "SELECT a");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "FROM t");
    const QString path = folder + "/typed";
    AnswerFiles(path);
    Trigger(ID_FILE_SAVE_QUERY_AS);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].fileName, "Untitled.sql");
    // The dialog's suffix is added to a name without one.
    EXPECT_EQ(Read(path + ".sql"), QByteArray("SELECT a\r\nFROM t"));
    EXPECT_FALSE(doc->IsModified());  // an untitled document's text is kept now
}

TEST_F(QueryFiles, SaveOfTheDocumentStillWritesADocumentNotTheQueryFile)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    const QString path = Write("plain.sql", "SELECT 1\r\n");
    AnswerFiles(path);
    Trigger(ID_FILE_OPEN);
    ASSERT_EQ(QueryBox(), "SELECT 1\r\n");
    // The text now differs from plain.sql, so the checks below can tell which file Save wrote.
    view->m_editQuery->ReplaceText("SELECT 2\r\n");
    const QString orv = folder + "/plain.orv";
    requests.clear();
    // The document has no path of its own after opening a plain query file, so Save has to ask for
    // a name.
    AnswerFiles(orv);
    Trigger(ID_FILE_SAVE);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, "Save As");
    EXPECT_EQ(Read(path), QByteArray("SELECT 1\r\n"));
    // The leading byte is the text's length: 8 characters of SELECT 2 plus CR LF make 10, or 0x0a.
    EXPECT_TRUE(Read(orv).startsWith(QByteArray("\x0aSELECT 2\r\n")));
    EXPECT_EQ(doc->GetPathName(), orv);

    // Save Query As of a saved document proposes the query file it came from, and leaves
    // the document's own modified flag alone.
    view->m_editQuery->ReplaceText("SELECT 3");
    requests.clear();
    AnswerFiles(path);
    Trigger(ID_FILE_SAVE_QUERY_AS);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].fileName, path);
    EXPECT_EQ(Read(path), QByteArray("SELECT 3"));
    EXPECT_TRUE(doc->IsModified());
}

struct RefusedCase {
    const char* name;
    QByteArray bytes;
};

// Rows with zero bytes give their length, since a plain literal would end at the first zero. The
// others break UTF-8 in different ways: a lead byte without its continuation, a three-byte
// character cut after two, a slash encoded in two bytes, and the surrogate U+D800. The zero byte
// in nul.txt is valid UTF-8 but is refused too.
const RefusedCase kRefused[] = {
    {"binary.sql", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    {"latin1.sql", "SELECT 'caf\xe9'"},
    {"cut.sql", "SELECT '\xe4\xb8"},
    {"nul.txt", QByteArray("SELECT 1\0SELECT 2", 17)},
    {"overlong.sql", "SELECT '\xc0\xaf'"},
    {"surrogate.sql", "SELECT '\xed\xa0\x80'"},
};

TEST_F(QueryFiles, AFileThatIsNotUtf8TextIsRefusedAndTheDocumentKept)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    // A saved document, then changed and not saved: the user says No to saving it.
    const QString orv = folder + "/kept.orv";
    view->m_editQuery->SetWindowText("SELECT 'saved'");
    AnswerFiles(orv);
    Trigger(ID_FILE_SAVE_AS);
    ASSERT_EQ(doc->GetPathName(), orv);
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.name);
        view->m_editQuery->SetWindowText("SELECT 'kept'\r\n");
        ASSERT_TRUE(doc->IsModified());
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        recorder.boxes.clear();
        // Answers the save question, which comes before the refusal. Having said No, the user
        // still keeps the unsaved text, so the file must be found readable before the document is
        // emptied.
        recorder.answers = {IDNO};
        AnswerFiles(path);
        Trigger(ID_FILE_OPEN);
        ASSERT_EQ(recorder.boxes.size(), 2) << BoxTexts().join('|').toStdString();
        EXPECT_EQ(recorder.boxes[0].text, "Save changes to kept.orv?");
        EXPECT_EQ(recorder.boxes[1].text,
                  QDir::toNativeSeparators(path) + " is not a UTF-8 text file, so it cannot be opened as a query.");
        EXPECT_EQ(recorder.boxes[1].icon, MB_ICONEXCLAMATION);
        EXPECT_EQ(QueryBox(), "SELECT 'kept'\r\n");
        EXPECT_EQ(doc->GetPathName(), orv);
        EXPECT_EQ(doc->GetTitle(), "kept.orv");
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(view->m_bConnected);
    }
    // An unchanged document is not asked about, and stays unchanged.
    view->m_editQuery->SetWindowText("SELECT 'saved'");
    // Setting the box's text counts as a change, so the flag is cleared by hand to get an
    // unchanged document.
    doc->SetModifiedFlag(FALSE);
    recorder.boxes.clear();
    AnswerFiles(Write("again.sql", kRefused[0].bytes));
    Trigger(ID_FILE_OPEN);
    // The one box is the refusal; a save question would make it two.
    EXPECT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(QueryBox(), "SELECT 'saved'");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), orv);
}

TEST_F(QueryFiles, TheChangedDocumentIsAskedAboutFirst)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    view->m_editQuery->SetWindowText("SELECT 'mine'");
    const QString path = Write("other.sql", "SELECT 'other'");
    // Cancel abandons the whole open, unlike No, which goes on to the file.
    recorder.answers = {IDCANCEL};
    AnswerFiles(path);
    Trigger(ID_FILE_OPEN);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes[0].text, "Save changes to Untitled?");
    EXPECT_EQ(QueryBox(), "SELECT 'mine'");
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(QueryFiles, AFileOpenedBeforeTheViewWaitsForIt)
{
    const QString path = Write("start.sql", kBom + "SELECT 'at start'\r\n");
    // This document has no view, so the text cannot go into a box. It waits in the pending
    // members, with the path and the mark kept beside it.
    COrrelinDoc early;
    ASSERT_TRUE(early.OnOpenDocument(path));
    EXPECT_TRUE(early.m_bPendingLoad);
    EXPECT_EQ(early.m_strPendingQuery, "SELECT 'at start'\r\n");
    EXPECT_EQ(early.m_strQueryFilePath, path);
    EXPECT_TRUE(early.m_bQueryFileBom);
    EXPECT_FALSE(early.WasReadWhole());  // the document is not the file
    EXPECT_FALSE(early.IsModified());
}

TEST(SqlTextFileNames, PlainQueryFilesAreToldByTheirSuffix)
{
    for (const char* name : {"a.sql", "/x/b.SQL", "c.txt", "d.Txt"})
        EXPECT_TRUE(SqlTextFile::IsQueryFileName(QString::fromLatin1(name))) << name;
    // Only the last suffix counts, so a.sql.orv is a document, and a bare sql without a dot has no
    // suffix.
    for (const char* name : {"a.orv", "sql", "a.sql.orv", "a", "a.sq"})
        EXPECT_FALSE(SqlTextFile::IsQueryFileName(QString::fromLatin1(name))) << name;
}

}  // namespace
