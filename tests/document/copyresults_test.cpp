// Ctrl+C and Edit > Copy with the focus on the result list copy its selected rows, as the
// list's own menu does; with none selected, or the focus elsewhere, the query box's text.

#include "support/programfixture.h"

#include "app/mainframe.h"
#include "common/resource.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTest>

namespace {

class CopyResults : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartSqlite("CREATE TABLE t (a INTEGER, b TEXT);"
                    "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three');");
        view->m_editQuery->SetWindowText("SELECT a, b FROM t ORDER BY a");
        Click(IDC_RUN);
        list = view->m_listResults;
        ASSERT_EQ(list->GetItemCount(), 3);
        QApplication::clipboard()->setText("before");
    }

    void SelectRows(std::initializer_list<int> rows)
    {
        list->selectionModel()->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    bool Focus(QWidget* widget)
    {
        QApplication::setActiveWindow(frame);
        widget->setFocus();
        return QApplication::focusWidget() == widget;
    }

    static QString Clipboard() { return QApplication::clipboard()->text(); }

    CListCtrl* list = nullptr;
};

}  // namespace

TEST_F(CopyResults, TheKeysAndTheMenuCopyTheSelectedRows)
{
    SelectRows({0, 2});
    // What the list's own Copy gives.
    view->CopyResults(false);
    const QString rows = Clipboard();
    ASSERT_TRUE(rows.contains("one") && rows.contains("three") && !rows.contains("two")) << rows.toStdString();

    struct Way {
        const char* name;
        std::function<void()> copy;
    };
    const Way ways[] = {
        {"Ctrl+C", [this] { QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier); }},
        {"Ctrl+Insert", [this] { QTest::keyClick(list, Qt::Key_Insert, Qt::ControlModifier); }},
        {"Edit > Copy", [this] { Trigger(ID_EDIT_COPY); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QApplication::clipboard()->setText("before");
        if (!Focus(list))
            GTEST_SKIP() << "no keyboard focus on this platform";
        EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
        way.copy();
        EXPECT_EQ(Clipboard(), rows);
    }
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

TEST_F(CopyResults, WithoutSelectedRowsOrTheFocusElsewhereCopyIsTheQueryBoxs)
{
    view->m_editQuery->SetSel(7, 8);  // "a"
    // No rows selected: the query box's selection.
    SelectRows({});
    if (!Focus(list))
        GTEST_SKIP() << "no keyboard focus on this platform";
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "a");

    // Rows selected, the focus in the query box: its selection.
    SelectRows({1});
    QApplication::clipboard()->setText("before");
    ASSERT_TRUE(Focus(view->m_editQuery));
    view->m_editQuery->SetSel(10, 11);  // "b"
    QTest::keyClick(view->m_editQuery, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "b");

    // Cut, Paste and Undo stay the query box's with the focus on the rows.
    ASSERT_TRUE(Focus(list));
    view->m_editQuery->SetSel(7, 8);
    QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "SELECT , b FROM t ORDER BY a");
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "SELECT a, b FROM t ORDER BY a");

    // Nothing in the query box either: Copy is off.
    view->m_editQuery->SetSel(0, 0);
    SelectRows({});
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY));
    SelectRows({1});
    EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
}
