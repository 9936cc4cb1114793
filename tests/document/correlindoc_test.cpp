// The document's ".orv" files with the real query view: saving, opening at start-up and
// while running, File New, and damaged files.

#include "document/correlindoc.h"
#include "framework/archive.h"
#include "framework/framewnd.h"
#include "framework/olelock.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"
#include "support/viewfixture.h"
#include "support/odbcfixture.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace {

// Builds a file as the document lays it out: the query first, then the data source. It goes
// through the archive itself, so the tests that pin the byte layout compare with literals instead.
QByteArray Orv(const QString& query, const QString& dataSource)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar << query << dataSource;
    return bytes;
}

// Adds two data sources and a scratch folder to the view fixture. The profile starts on "first",
// so a test can tell by name whether a file's "second" reached the profile, the view or both.
class DocumentFiles : public ViewFixture {
protected:
    // The base set-up runs first. Both sources share one database, so either can be connected to
    // and the name alone tells them apart. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ViewFixture::SetUp();
        const QString db = OdbcFixture::MakeSqliteDatabase("CREATE TABLE t (a INTEGER);");
        ASSERT_FALSE(db.isEmpty());
        OdbcFixture::AddSqliteDataSource("first", db);
        OdbcFixture::AddSqliteDataSource("second", db);
        SetLastDatabase("first");
        dir = TestEnv::Root() + "/orv";
        QDir().mkpath(dir);
    }

    // The file closes when the object leaves scope, so the bytes are on disk before a test opens
    // the returned path.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString QueryBox() const { return view->m_editQuery->GetWindowText(); }

    QString dir;
};

TEST_F(DocumentFiles, SaveWritesTheQueryBoxAndTheDataSource)
{
    StartView();
    ASSERT_TRUE(view->m_bConnected);
    view->m_editQuery->SetWindowText("SELECT a FROM t");
    const QString path = dir + "/saved.orv";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // The prefixes are 0f for the 15 characters of the query and 05 for "first". The literal is
    // split because the f of "first" would otherwise be read as another digit of the \x05 escape.
    EXPECT_EQ(ReadFile(path), QByteArray("\x0fSELECT a FROM t\x05" "first"));
    // Saving also copies the box into the view's m_strQuery.
    EXPECT_EQ(view->m_strQuery, "SELECT a FROM t");
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(DocumentFiles, EmptyDocumentIsTwoBytesAndLoadsAsEmpty)
{
    // The view is created without StartView and tied to the document by hand, so that both its
    // query and its data source are still empty when saved.
    CreateView();
    doc->m_pQueryView = view;
    const QString path = dir + "/empty.orv";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(ReadFile(path), QByteArray("\0\0", 2));

    // The box gets a text first, so that the check shows the load emptied it. The empty data
    // source must likewise replace the "first" that SetUp put in the profile.
    view->m_editQuery->SetWindowText("SELECT 1");
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(QueryBox(), "");
    EXPECT_EQ(LastDatabase(), "");
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

// Opening with a live view changes the profile and the box at once and leaves nothing pending. The
// checks before InitialUpdateFrame pin that order.
TEST_F(DocumentFiles, OpeningWhileRunningWritesTheProfileBeforeTheViewsUpdate)
{
    StartView();
    const QString path = WriteFile("second.orv", Orv("SELECT 2", "second"));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    // Before any initial update.
    EXPECT_EQ(LastDatabase(), "second");
    EXPECT_EQ(view->m_strQuery, "SELECT 2");
    EXPECT_EQ(QueryBox(), "SELECT 2");
    EXPECT_FALSE(doc->m_bPendingLoad);

    // Run by hand in place of the framework. By now the profile names "second", and the view must
    // end up connected to it with the loaded query untouched.
    frame->InitialUpdateFrame(doc.get(), TRUE);
    EXPECT_EQ(view->m_strDataSource, "second");
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(QueryBox(), "SELECT 2");
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(DocumentFiles, OpeningBeforeTheViewExistsGoesThroughThePendingMembers)
{
    const QString path = WriteFile("start.orv", Orv("SELECT 3 -- caf\u00e9 \u20ac", "second"));
    // A fresh document with no query view, as at start-up with a file name. The loaded strings
    // have nowhere to go yet, so they wait in the pending members.
    doc = std::make_unique<COrrelinDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_TRUE(doc->m_bPendingLoad);
    EXPECT_EQ(doc->m_strPendingQuery, "SELECT 3 -- caf\u00e9 \u20ac");
    EXPECT_EQ(doc->m_strPendingDataSource, "second");
    // Unlike an open while running, this one leaves the profile alone.
    EXPECT_EQ(LastDatabase(), "first");

    // Starting the view takes over the pending strings and clears the flag. The view connects to
    // "second" although the profile still says "first".
    StartView();
    EXPECT_FALSE(doc->m_bPendingLoad);
    EXPECT_EQ(QueryBox(), "SELECT 3 -- caf\u00e9 \u20ac");
    EXPECT_EQ(view->m_strDataSource, "second");
    EXPECT_TRUE(view->m_bConnected);
    EXPECT_EQ(LastDatabase(), "first");
}

// Both the box and m_strQuery must be emptied, and the later initial update must not bring "SELECT
// 4" back. The data source stays as it was, since a new document names none.
TEST_F(DocumentFiles, FileNewEmptiesTheQueryBoxForGood)
{
    StartView();
    view->m_editQuery->SetWindowText("SELECT 4");
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(QueryBox(), "");
    EXPECT_EQ(view->m_strQuery, "");
    // The framework then runs the views' initial updates again.
    frame->InitialUpdateFrame(doc.get(), TRUE);
    EXPECT_EQ(QueryBox(), "");
    EXPECT_EQ(view->m_strDataSource, "first");
    EXPECT_TRUE(view->m_bConnected);
}

TEST_F(DocumentFiles, SixteenBitCharacterFileOpens)
{
    StartView();
    // Each string has its own form: the query is in 16-bit characters, while the data source after
    // it is in the one-byte form.
    const QString path = WriteFile("wide.orv", QByteArray::fromHex("fffeff03 b103b203b303") + QByteArray("\x06second"));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(QueryBox(), QStringLiteral("\u03b1\u03b2\u03b3"));
    EXPECT_EQ(LastDatabase(), "second");
}

// The document is saved before a view ever took over the pending strings, so they must be written
// back from the document itself and not be lost.
TEST_F(DocumentFiles, SavingWithNoQueryViewWritesThePendingQueryThenItsDataSource)
{
    const QString path = WriteFile("pending.orv", QByteArray("\x08SELECT 8\x06" "second"));
    doc = std::make_unique<COrrelinDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_TRUE(doc->m_bPendingLoad);
    const QString saved = dir + "/pending-saved.orv";
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    EXPECT_EQ(ReadFile(saved), QByteArray("\x08SELECT 8\x06" "second"));
}

// UTF-16 little-endian in the archive's 16-bit-character form, for lengths below 255.
QByteArray WideString(const QString& text)
{
    // A single length byte follows the marker; ff there would announce a longer length form.
    QByteArray bytes = QByteArray::fromHex("fffeff") + char(text.size());
    // The low byte goes first, so U+2028 becomes 28 20. The high byte is wrapped in a QByteArray
    // because adding two plain chars would sum them as integers instead of joining them.
    for (const QChar ch : text)
        bytes += char(ch.unicode() & 0xff) + QByteArray(1, char(ch.unicode() >> 8));
    return bytes;
}

// One file, the text the box shows for it, and the way it is opened.
struct ExactTextCase {
    const char* name;
    QByteArray file;
    QString shown;  // what the query box shows, one line to a line
    bool atStart;   // opened before the query view exists
};

// The fixture is already a test class, so the parameter comes in through WithParamInterface rather
// than through TestWithParam, which would add a second test base.
class ExactQueryText : public DocumentFiles, public testing::WithParamInterface<ExactTextCase> {};

// The control shows less than the file holds: "\r\n", "\r" and "\n" all appear as one line break,
// and a no-break space as a blank. The saved file must still have the original characters, so an
// unedited query cannot simply be rebuilt from what is shown.
TEST_P(ExactQueryText, OpenThenSaveGivesTheFileBackByteForByte)
{
    const QString path = WriteFile("exact.orv", GetParam().file);
    // The two ways in differ in order: at start the document loads first and the view picks the
    // text up; while running the view exists, and the initial update that follows must not disturb
    // the text.
    if (GetParam().atStart) {
        doc = std::make_unique<COrrelinDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        StartView();
    } else {
        StartView();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        frame->InitialUpdateFrame(doc.get(), TRUE);
    }
    EXPECT_EQ(view->m_editQuery->toPlainText(), GetParam().shown);
    // Filling the box from a file must not count as an edit.
    EXPECT_FALSE(doc->IsModified());

    const QString saved = dir + "/exact-saved.orv";
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    // Compared as hex so that a difference in line ends or blanks can be seen in the failure
    // message.
    EXPECT_EQ(ReadFile(saved).toHex(' '), GetParam().file.toHex(' '));
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

// U+2028 and U+2029 are not in Windows-1252, so this text needs the 16-bit form. It mixes them
// with "\r\n", a no-break space and a lone "\r" at the very end, which shows as an empty last
// line.
const QString kSeparators = QStringLiteral("SELECT 1\u2028FROM t\r\nWHERE d = '\u00a0'\u2029AND e\r");

// In the eight-bit cases 2a is 42 characters, with "\r\n" counted as two and the no-break space a0
// as one.
INSTANTIATE_TEST_SUITE_P(
    Files, ExactQueryText,
    testing::Values(
        ExactTextCase{"EightBitWhileRunning",
                      QByteArray("\x2aSELECT a\r\nFROM t\rWHERE b = 'x\xa0y'\nAND c = 1\x05" "first"),
                      QStringLiteral("SELECT a\nFROM t\nWHERE b = 'x y'\nAND c = 1"), false},
        ExactTextCase{"EightBitAtStart",
                      QByteArray("\x2aSELECT a\r\nFROM t\rWHERE b = 'x\xa0y'\nAND c = 1\x05" "first"),
                      QStringLiteral("SELECT a\nFROM t\nWHERE b = 'x y'\nAND c = 1"), true},
        ExactTextCase{"SixteenBitWhileRunning", WideString(kSeparators) + QByteArray("\x06" "second"),
                      QStringLiteral("SELECT 1\nFROM t\nWHERE d = ' '\nAND e\n"), false},
        ExactTextCase{"LineFeedsOnly", QByteArray("\x0fSELECT 1\nFROM t\x05" "first"),
                      QStringLiteral("SELECT 1\nFROM t"), false}),
    [](const testing::TestParamInfo<ExactTextCase>& info) { return std::string(info.param.name); });

// A damaged file, and the part of its query that must survive.
struct DamagedCase {
    const char* name;
    QByteArray bytes;
    const char* query;  // what the document holds afterwards
};

class DamagedDocument : public DocumentFiles, public testing::WithParamInterface<DamagedCase> {};

// Whatever was read before the damage is kept: a whole first string becomes the query, a broken
// one leaves it empty, and "SELECT old" is gone in either case.
TEST_P(DamagedDocument, IsReportedOnceAndLeavesAUsableDocument)
{
    StartView();
    view->m_editQuery->SetWindowText("SELECT old");
    // Boxes from the start are dropped so that the count below covers the open alone.
    recorder.Clear();
    const QString path = WriteFile("damaged.orv", GetParam().bytes);

    // The return value is left unchecked; the box and the state of the document decide.
    doc->OnOpenDocument(path);

    ASSERT_EQ(recorder.boxes.size(), 1) << BoxTexts().join("|").toStdString();
    EXPECT_EQ(recorder.boxes[0].caption, "Orrelin");
    EXPECT_EQ(view->m_strQuery, GetParam().query);
    EXPECT_EQ(QueryBox(), GetParam().query);
    EXPECT_EQ(view->m_strDataSource, "first");  // the data source was not read
    EXPECT_EQ(LastDatabase(), "first");
    // Marked as changed, unlike after a clean load, because what the document holds is not what
    // the file holds.
    EXPECT_TRUE(doc->IsModified());

    // Still usable: it saves what it holds.
    const QString saved = dir + "/resaved.orv";
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    // The query that survived is paired with the source the view still uses, which gives a
    // complete file again.
    EXPECT_EQ(ReadFile(saved), Orv(GetParam().query, "first"));
}

// Sizes are given where a literal is meant to end early. "CutInSecondString" is 12 bytes: 08 and
// eight characters, then 06 with just two of its six. The four-GiB cases must fail on the length
// alone, in the first string or in the second.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedDocument,
    testing::Values(DamagedCase{"Empty", QByteArray(), ""},
                    DamagedCase{"CutInFirstString", QByteArray("\x0aSELECT", 7), ""},
                    DamagedCase{"CutInSecondString", QByteArray("\x08SELECT 5\x06" "fi", 12), "SELECT 5"},
                    DamagedCase{"FourGiBFirstString", QByteArray::fromHex("ffffffffffffff") + "SELECT", ""},
                    DamagedCase{"FourGiBSecondString", QByteArray("\x01X", 2) + QByteArray::fromHex("ffffffffffffff"),
                                "X"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// With no view to ask, the source for the unread second string comes from the profile: "first" is
// put beside the query that was read, ready for the view to take over.
TEST_F(DocumentFiles, DamagedFileAtStartLeavesTheProfileSourceForTheView)
{
    const QString path = WriteFile("cut.orv", QByteArray("\x08SELECT 6\x06" "se", 12));
    doc = std::make_unique<COrrelinDoc>();
    doc->OnOpenDocument(path);
    EXPECT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(doc->m_bPendingLoad);
    EXPECT_EQ(doc->m_strPendingQuery, "SELECT 6");
    EXPECT_EQ(doc->m_strPendingDataSource, "first");
    EXPECT_EQ(LastDatabase(), "first");
}

TEST_F(DocumentFiles, FailedWriteIsReportedOnceAndAbortsTheArchive)
{
    StartView();
    view->m_editQuery->SetWindowText("SELECT 7");
    recorder.Clear();
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    // Open for reading alone, so the first write through the archive fails.
    readOnly.open(QIODevice::ReadOnly);
    CArchive ar(&readOnly, CArchive::store, "locked.orv");
    // Serialize is called directly. It must deal with the file exception itself: an exception that
    // got out would fail the test before the checks on the aborted archive and the single box.
    doc->Serialize(ar);
    EXPECT_TRUE(ar.IsAborted());
    ASSERT_EQ(recorder.boxes.size(), 1);
}

TEST_F(DocumentFiles, DocumentHoldsTheApplicationLock)
{
    // Only the difference matters, since other objects may hold the lock already.
    const int before = AfxOleLockCount();
    {
        // The inner block ends this document's life before the last count is taken, which shows
        // that the destructor gives the lock back. The members checked here are the catalog
        // defaults of a new document.
        COrrelinDoc other;
        EXPECT_EQ(AfxOleLockCount(), before + 1);
        EXPECT_EQ(other.m_nCatalogMode, CATALOG_TABLES);
        EXPECT_TRUE(other.m_bIncludeSystemTables && other.m_bIncludeViews && other.m_bIncludeSynonyms);
        EXPECT_TRUE(other.m_bShowLength && other.m_bShowPrecision && other.m_bShowNullable);
    }
    EXPECT_EQ(AfxOleLockCount(), before);
    EXPECT_EQ(IID_IOrrelin.toString(), "{56eab510-358c-4297-8b57-77b48ff814e9}");
}

// Closing must release the record sets as well as the connection. The document object itself lives
// on in the fixture, so its members can still be read afterwards.
TEST_F(DocumentFiles, ClosingTheDocumentClosesTheCatalog)
{
    StartView();
    ASSERT_TRUE(doc->m_database.IsOpen());
    ASSERT_NE(doc->m_pTableListSet, nullptr);
    // Procedures are loaded first, so that closing has more than the table list to let go of.
    doc->LoadProcedures();
    doc->OnCloseDocument();
    EXPECT_EQ(doc->m_pTableListSet, nullptr);
    EXPECT_EQ(doc->m_pProcedureSet, nullptr);
    EXPECT_FALSE(doc->m_database.IsOpen());
}

}  // namespace
