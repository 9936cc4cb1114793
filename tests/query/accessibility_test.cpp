// What assistive tools read of the query form: the names of its controls, the labels they
// are labelled by, and the result list as a table.

#include "support/viewfixture.h"

#include "common/resource.h"
#include "framework/controls/listctrl.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/framewnd.h"
#include "query/correlinview.h"
#include "support/waituntil.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

using AccessibilityTest = ViewFixture;

QAccessibleInterface* Iface(QWidget* widget)
{
    return widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// The texts of the labels that say they are the label of `control`.
QStringList LabelTexts(QWidget* control)
{
    QStringList texts;
    const QList<QLabel*> labels = control->parentWidget()->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        const auto relations = Iface(label)->relations(QAccessible::Labelled);
        for (const auto& relation : relations) {
            if (relation.first->object() == control)
                texts += label->text();
        }
    }
    return texts;
}

TEST_F(AccessibilityTest, FormControlsAreNamedByTheirLabels)
{
    StartView();
    const struct {
        int id;
        const char* name;
    } named[] = {
        {IDC_QUERY, "Query Text"},
        {IDC_MESSAGES, "Messages"},
        {IDC_RESULTS, "QUERY RESULTS"},
        {IDC_DATASOURCES, "Available Data Sources:"},
        {IDC_TABLES, "Tables In Database:"},
        {int(ID_TABLES), "Tables..."},
        {IDC_RUN, "Run"},
    };
    for (const auto& c : named) {
        QWidget* control = FindDlgItem(view, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        // A combo box reads its current entry as its name on this platform; its label
        // names it through the relation, and the widget keeps the name for the others.
        EXPECT_EQ(control->accessibleName().isEmpty() ? Iface(control)->text(QAccessible::Name)
                                                      : control->accessibleName(),
                  QString::fromUtf8(c.name))
            << c.id;
    }
    EXPECT_EQ(LabelTexts(FindDlgItem(view, IDC_DATASOURCES)), QStringList{"Available Data Sources:"});
    EXPECT_EQ(LabelTexts(FindDlgItem(view, IDC_TABLES)), QStringList{"Tables In Database:"});
}

TEST_F(AccessibilityTest, CountsShowTheirValueAndAreLabelledByWhatTheyCount)
{
    StartView();
    const struct {
        int id;
        const char* label;
        const char* description;
    } counts[] = {
        {IDC_ROWS, "Number of Rows..............................", "Number of Rows"},
        {IDC_COLUMNS, "Number of Columns.........................", "Number of Columns"},
        {IDC_TABLE_COUNT, "Count:", "Count:"},
        {IDC_SOURCE_COUNT, "Count:", "Count:"},
    };
    for (const auto& c : counts) {
        auto* count = qobject_cast<QLabel*>(FindDlgItem(view, c.id));
        ASSERT_NE(count, nullptr) << c.id;
        count->setText(QStringLiteral("42"));
        EXPECT_EQ(Iface(count)->text(QAccessible::Name), QStringLiteral("42")) << c.id;
        EXPECT_EQ(Iface(count)->text(QAccessible::Description), QString::fromUtf8(c.description)) << c.id;
        EXPECT_EQ(LabelTexts(count), QStringList{QString::fromUtf8(c.label)}) << c.id;
    }
}

TEST_F(AccessibilityTest, ResultListIsATableWithHeadersAndCells)
{
    StartView();
    CListCtrl* list = view->m_listResults;
    list->InsertColumn(0, QStringLiteral("City"));
    list->InsertColumn(1, QStringLiteral("Country"));
    list->InsertItem(0, QStringLiteral("Luleå"));
    list->SetItemText(0, 1, QStringLiteral("Sweden"));
    list->InsertItem(1, QStringLiteral("Osaka"));
    list->SetItemText(1, 1, QStringLiteral("Japan"));

    QAccessibleTableInterface* table = Iface(list)->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 2);
    ASSERT_NE(table->cellAt(1, 1), nullptr);
    EXPECT_EQ(table->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("Japan"));
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Luleå"));
    auto* cell = table->cellAt(0, 1)->tableCellInterface();
    ASSERT_NE(cell, nullptr);
    const QList<QAccessibleInterface*> headers = cell->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers.first()->text(QAccessible::Name), QStringLiteral("Country"));
    // Made for the caller and kept by no one: into the cache, to be deleted from there.
    for (QAccessibleInterface* header : headers)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
}

// What an assistive tool finds of the result list's context menu while it shows: the
// application lists the popup menu among its children, the menu names the application as
// its parent, and its items are there with their names. Shift+F10 opens it as the Menu key
// does (which the X platform turns into the context-menu request; the e2e test presses it).
TEST_F(AccessibilityTest, ResultListContextMenuIsOnTheBusWithItsItems)
{
    StartView();
    frame->show();
    QApplication::setActiveWindow(frame);
    CListCtrl* list = view->m_listResults;
    list->InsertColumn(0, QStringLiteral("City"));
    list->InsertItem(0, QStringLiteral("Osaka"));
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->setFocus();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        int opened = 0;
        QStringList items;
        int indexInApplication = -2;
        // Looks at the menu once it shows, and closes it.
        QTimer inspector;
        QObject::connect(&inspector, &QTimer::timeout, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup == nullptr)
                return;
            ++opened;
            QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
            QAccessibleInterface* menu = nullptr;
            for (int i = 0; application != nullptr && i < application->childCount(); ++i) {
                QAccessibleInterface* child = application->child(i);
                if (child != nullptr && child->role() == QAccessible::PopupMenu)
                    menu = child;
            }
            if (menu != nullptr) {
                EXPECT_EQ(menu->object(), popup);
                EXPECT_EQ(menu->parent(), application);
                indexInApplication = application->indexOfChild(menu);
                EXPECT_EQ(application->child(indexInApplication), menu);
                for (int i = 0; i < menu->childCount(); ++i) {
                    if (menu->child(i)->role() == QAccessible::MenuItem)
                        items += menu->child(i)->text(QAccessible::Name);
                }
            }
            popup->close();
        });
        inspector.start(20);
        // Through the window, as the key comes from the keyboard. The offscreen platform may
        // leave no window active after the first menu closed (when the menu had become its
        // focus window): the frame is made active again as the window manager would, and the
        // focus may take a while to come back on a loaded machine.
        QApplication::setActiveWindow(frame);
        list->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == list; }));
        QTest::keyClick(frame->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_TRUE(WaitUntil([&] { return opened > 0 && QApplication::activePopupWidget() == nullptr; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, 1);
        EXPECT_GE(indexInApplication, 0);
        EXPECT_EQ(items, QStringList({"Copy", "Copy with Headers", "Select All", "Export..."}));
    }
    // Closed, it is gone from the application's children.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; i < application->childCount(); ++i)
        EXPECT_NE(application->child(i)->role(), QAccessible::PopupMenu);
}

}  // namespace
