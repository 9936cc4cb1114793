#include "framework/controls/combobox.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

std::unique_ptr<CComboBox> Filled(const QStringList& entries, bool sorted = false)
{
    auto combo = std::make_unique<CComboBox>(nullptr, sorted);
    for (const QString& e : entries)
        combo->AddString(e);
    return combo;
}

}  // namespace

TEST(ComboBox, FindStringSearchesAfterTheStartThenWraps)
{
    struct Case {
        QStringList entries;
        int startAfter;
        QString text;
        int expected;
    };
    const Case cases[] = {
        {{"A", "AB"}, 0, "A", 1},          // the search starts at the second entry
        {{"A", "AB"}, -1, "A", 0},         // -1: from the first
        {{"A", "AB"}, 1, "A", 0},          // past the last: wraps to the first
        {{"A", "AB"}, 5, "A", 0},          // beyond the end: from the first
        {{"A", "B", "C"}, 1, "a", 0},      // wraps around; case ignored
        {{"Alpha", "beta"}, -1, "BE", 1},  // prefix, case ignored
        {{"Alpha", "beta"}, -1, "lph", CB_ERR},
        {{"Alpha", "beta"}, 0, "Alphabet", CB_ERR},
        {{"Alpha"}, 0, "alpha", 0},        // the start entry itself is searched last
        {{"Alpha"}, 0, "", CB_ERR},        // an empty text matches nothing
        {{}, -1, "x", CB_ERR},
    };
    for (const Case& c : cases) {
        const auto combo = Filled(c.entries);
        EXPECT_EQ(combo->FindString(c.startAfter, c.text), c.expected)
            << c.entries.join(u',').toStdString() << " from " << c.startAfter << " " << c.text.toStdString();
    }
}

TEST(ComboBox, SortedInsertionIgnoresCase)
{
    const auto combo = Filled({}, true);
    EXPECT_EQ(combo->AddString("delta"), 0);
    EXPECT_EQ(combo->AddString("Bravo"), 0);
    EXPECT_EQ(combo->AddString("alpha"), 0);
    EXPECT_EQ(combo->AddString("Charlie"), 2);
    EXPECT_EQ(combo->AddString("ECHO"), 4);
    EXPECT_EQ(combo->AddString("bravo"), 2);  // after its equal
    QStringList order;
    for (int i = 0; i < combo->GetCount(); ++i)
        order += combo->GetLBText(i);
    EXPECT_EQ(order, (QStringList{"alpha", "Bravo", "bravo", "Charlie", "delta", "ECHO"}));

    const auto unsorted = Filled({"b", "a"});
    EXPECT_EQ(unsorted->GetLBText(0), "b");
    EXPECT_EQ(unsorted->AddString("0"), 2);
}

TEST(ComboBox, SelectionThroughTheCallsSendsNoNotification)
{
    const auto combo = Filled({"one", "two", "three"});
    QSignalSpy spy(combo.get(), &CComboBox::selChange);
    // Adding to a list without a selection leaves it without one, showing no text.
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    EXPECT_EQ(combo->GetWindowText(), "");
    EXPECT_EQ(combo->SetCurSel(1), 1);
    EXPECT_EQ(combo->GetWindowText(), "two");
    EXPECT_EQ(combo->SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    EXPECT_EQ(combo->GetWindowText(), "");
    combo->SetCurSel(2);
    EXPECT_EQ(combo->SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    EXPECT_EQ(spy.count(), 0);
}

TEST(ComboBox, DeleteStringAndTheClearingLoop)
{
    const auto combo = Filled({"a", "b", "c"});
    EXPECT_EQ(combo->DeleteString(5), CB_ERR);
    EXPECT_EQ(combo->DeleteString(-1), CB_ERR);
    combo->SetCurSel(2);
    EXPECT_EQ(combo->DeleteString(0), 2);
    EXPECT_EQ(combo->GetCurSel(), 1);  // follows its entry
    EXPECT_EQ(combo->DeleteString(1), 1);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);  // the selected entry went: no selection
    QSignalSpy spy(combo.get(), &CComboBox::selChange);
    while (combo->GetCount() > 0) {
        combo->SetCurSel(0);
        combo->DeleteString(combo->GetCurSel());
    }
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    EXPECT_EQ(combo->GetWindowText(), "");
    EXPECT_EQ(spy.count(), 0);
}

TEST(ComboBox, ArrowKeysOnTheClosedBoxChangeOneStepEachANotificationEach)
{
    const auto combo = Filled({"a", "b", "c"});
    combo->show();
    combo->SetCurSel(0);
    QSignalSpy spy(combo.get(), &CComboBox::selChange);
    QTest::keyClick(combo.get(), Qt::Key_Down);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(spy.count(), 1);
    QTest::keyClick(combo.get(), Qt::Key_Down);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(spy.count(), 2);
    QTest::keyClick(combo.get(), Qt::Key_Down);  // at the end: nothing changes
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(spy.count(), 2);
    QTest::keyClick(combo.get(), Qt::Key_Up);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(spy.count(), 3);
    // The selection-change handler reads the new text.
    QString seen;
    QObject::connect(combo.get(), &CComboBox::selChange, [&] { seen = combo->GetWindowText(); });
    QTest::keyClick(combo.get(), Qt::Key_Up);
    EXPECT_EQ(seen, "a");
}

TEST(ComboBox, ChoosingFromTheListNotifiesOnlyForAChange)
{
    const auto combo = Filled({"a", "b", "c"});
    combo->SetCurSel(1);
    QSignalSpy spy(combo.get(), &CComboBox::selChange);
    // What the drop-down list does on a click: set the index, then report the activation.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(spy.count(), 1);
    emit combo->activated(2);  // the same entry again
    EXPECT_EQ(spy.count(), 1);
}

TEST(ComboBox, ChoosingTheSelectedEntryAgainNotifiesWhenAsked)
{
    const auto combo = Filled({"a", "b", "c"});
    combo->SetNotifyOnReselect(true);
    combo->SetCurSel(1);
    QSignalSpy spy(combo.get(), &CComboBox::selChange);
    emit combo->activated(1);  // the entry already selected, chosen from the list
    EXPECT_EQ(spy.count(), 1);
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(spy.count(), 2);  // a change notifies once
    // The arrow keys at the end of the list change nothing and notify nothing.
    QTest::keyClick(combo.get(), Qt::Key_Down);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(combo->GetCurSel(), 2);
}
