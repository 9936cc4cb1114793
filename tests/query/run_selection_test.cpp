// Running the selected text of the query box alone: exactly as it is held, CR LF and all,
// leaving the box and the document as they were.

#include "query/run_fixture.h"

#include "common/resource.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"

#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>

namespace {

const char kItems[] =
    "CREATE TABLE items (id INTEGER, name TEXT);\n"
    "INSERT INTO items VALUES (1, 'one');\n"
    "INSERT INTO items VALUES (2, 'two');\n"
    "INSERT INTO items VALUES (3, 'three');\n";

class RunSelection : public PaneRunFixture {
protected:

    // Puts `text` into the box and selects the shown characters [start, end).
    void SetTextAndSelect(const QString& text, int start, int end)
    {
        view->m_editQuery->SetWindowText(text);
        view->m_editQuery->SetSel(start, end);
    }

    // The shown position of `part` in the box (every line break counts one).
    int ShownAt(const QString& part) const { return static_cast<int>(view->m_editQuery->toPlainText().indexOf(part)); }

};

}  // namespace

TEST_F(RunSelection, OnlyTheSelectionRunsAsHeldAndTheBoxStaysAsItWas)
{
    ConnectSqlite(QString::fromLatin1(kItems));
    // The second statement's literal holds a CR LF: it reaches the driver as it is held.
    const QString text = QStringLiteral("DELETE FROM items;\r\nSELECT 'a\r\nb' AS v, id FROM items\r\nORDER BY id DESC\r\n");
    view->m_editQuery->SetWindowText(text);
    const int start = ShownAt(QStringLiteral("SELECT"));
    const int end = ShownAt(QStringLiteral("DESC")) + 4;
    SetTextAndSelect(text, start, end);
    ASSERT_EQ(view->m_editQuery->GetSelText(), QStringLiteral("SELECT 'a\r\nb' AS v, id FROM items\r\nORDER BY id DESC"));
    const bool modifiedBefore = doc->IsModified();

    QTest::mouseClick(view->m_btnRun, Qt::LeftButton);
    EXPECT_EQ(Headers(), QStringList({"v", "id"}));
    EXPECT_EQ(Rows(), (QList<QStringList>{{"a\r\nb", "3"}, {"a\r\nb", "2"}, {"a\r\nb", "1"}}));
    EXPECT_EQ(RowCount(), QStringLiteral("3"));
    EXPECT_TRUE(PaneIs(QStringLiteral("selection: 3 rows in T s"))) << frame->GetStatementText().toStdString();
    EXPECT_EQ(QueryText(), text);  // the DELETE before it did not run, and the box is as it was
    EXPECT_EQ(doc->IsModified(), modifiedBefore);
    long selStart = 0, selEnd = 0;
    view->m_editQuery->GetSel(selStart, selEnd);
    EXPECT_EQ(selStart, start);
    EXPECT_EQ(selEnd, end);

    // A statement without a result, selected from the start, by F5.
    const QString update = QStringLiteral("UPDATE items SET name = 'x' WHERE id < 3\r\n-- not run: DELETE FROM items");
    view->m_editQuery->SetWindowText(update);
    SetTextAndSelect(update, 0, ShownAt(QStringLiteral("\n-- not")));
    view->m_editQuery->setFocus();
    frame->SendCommand(IDC_RUN);
    EXPECT_TRUE(PaneIs(QStringLiteral("selection: 2 rows affected in T s"))) << frame->GetStatementText().toStdString();

    // Nothing selected: the whole text, as always.
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT name FROM items\r\nWHERE id = 3"));
    view->m_editQuery->moveCursor(QTextCursor::End);
    view->OnRun();
    EXPECT_EQ(Rows(), QList<QStringList>{{"three"}});
    EXPECT_TRUE(PaneIs(QStringLiteral("1 row in T s"))) << frame->GetStatementText().toStdString();
}

TEST_F(RunSelection, ATranslatedSelectionRunsButTheBoxKeepsItsText)
{
    ConnectFault(QString::fromLatin1(kItems), {{"FaultNativeSql", "text:SELECT name FROM items WHERE id = 2"}});
    const QString text = QStringLiteral("SELECT 1;\r\nSELECT name FROM items");
    view->m_editQuery->SetWindowText(text);
    SetTextAndSelect(text, ShownAt(QStringLiteral("SELECT name")), static_cast<int>(view->m_editQuery->toPlainText().size()));
    view->OnRun();
    EXPECT_EQ(Rows(), QList<QStringList>{{"two"}});
    EXPECT_EQ(QueryText(), text);
    EXPECT_TRUE(PaneIs(QStringLiteral("selection: 1 row in T s"))) << frame->GetStatementText().toStdString();
}
