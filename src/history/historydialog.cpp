/*
 * Shows the query history in a searchable list and hands the chosen statement back in
 * m_strChosenText. Opening the dialog, typing, deleting and clearing all lead to Refill, which
 * reads m_entries from the store, rebuilds the list and calls OnSelectionChange to load the text
 * and set the buttons. Row i of the list stands for m_entries[i], so the two must change together.
 * The entries carry only the start of each text, so the preview and Use fetch the whole by id. A
 * store error is read right after the call that may set it, because the next store call clears it.
 */
#include "history/historydialog.h"

#include "common/guarded.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "history/queryhistory.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>

#include <algorithm>

namespace {

enum Column { TimeColumn, DataSourceColumn, OutcomeColumn, StatementColumn };

}  // namespace

// The history is held by reference and must outlive the dialog.
CHistoryDialog::CHistoryDialog(CQueryHistory& history, QWidget* parent) : CDialog(IDD, parent), m_history(history)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    MapCommand(IDC_DELETE, [this] { Guarded(kUnhandledError, [this] { OnDelete(); }); });
    MapCommand(IDC_CLEAR_ALL, [this] { Guarded(kUnhandledError, [this] { OnClearAll(); }); });
}

CHistoryDialog::~CHistoryDialog() = default;

void CHistoryDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SEARCH, m_editSearch);
    DDX_Control(dx, IDC_ENTRIES, m_listEntries);
    DDX_Control(dx, IDC_TEXT, m_editText);
    DDX_Control(dx, IDOK, m_btnUse);
    DDX_Control(dx, IDC_DELETE, m_btnDelete);
    DDX_Control(dx, IDC_CLEAR_ALL, m_btnClearAll);
}

BOOL CHistoryDialog::OnInitDialog()
{
    NameControlsByLabels(this, {{IDC_SEARCH, QStringLiteral("&Search:")}, {IDC_TEXT, QStringLiteral("S&tatement:")}});
    Guarded(kUnhandledError, [this] { InitDialog(); });
    return FALSE;  // the focus is in the search box
}

void CHistoryDialog::InitDialog()
{
    CDialog::OnInitDialog();
    // The lines from here on dereference the control pointers, so DoDataExchange must have filled
    // them by now.
    connect(m_editSearch, &QLineEdit::textChanged, this, &CHistoryDialog::OnChangeSearch, Qt::UniqueConnection);
    connect(m_listEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CHistoryDialog::OnSelectionChange, Qt::UniqueConnection);
    m_listEntries->setAccessibleName(QStringLiteral("History"));
    // Done once, when the list has no columns yet. Qt cannot make a connection to a lambda unique,
    // so a second pass without this test would answer each double click twice and add the columns
    // again.
    if (m_listEntries->GetHeaderItemCount() == 0) {
        // A double click is Use.
        connect(m_listEntries, &QAbstractItemView::doubleClicked, this,
                [this] { Guarded(kUnhandledError, [this] { OnOK(); }); });
        m_listEntries->installEventFilter(this);
        // The sample date has two digits in day, month and hour, so that the column is wide enough
        // for about the longest short date and time of the user's locale.
        const int time = m_listEntries->GetStringWidth(
                             QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat))
                         + 16;
        m_listEntries->InsertColumn(TimeColumn, QStringLiteral("Time"), LVCFMT_LEFT, time);
        m_listEntries->InsertColumn(DataSourceColumn, QStringLiteral("Data Source"), LVCFMT_LEFT,
                                    m_listEntries->GetStringWidth(QStringLiteral("Data Source")) * 3 / 2);
        m_listEntries->InsertColumn(OutcomeColumn, QStringLiteral("Outcome"), LVCFMT_LEFT,
                                    m_listEntries->GetStringWidth(QStringLiteral("1,000 rows affected in 0.00 s")) + 16);
        m_listEntries->InsertColumn(StatementColumn, QStringLiteral("Statement"), LVCFMT_LEFT, -1);
        m_listEntries->horizontalHeader()->setStretchLastSection(true);
    }
    m_editSearch->setFocus();
    Refill(0);
}

bool CHistoryDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the plain key is taken, and swallowed; Delete with a modifier goes on to the list as
    // usual.
    if (watched == m_listEntries && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        Guarded(kUnhandledError, [this] { OnDelete(); });
        return true;
    }
    return CDialog::eventFilter(watched, event);
}

void CHistoryDialog::ReportStoreError()
{
    // An empty error means that the last store call went well or merely found nothing.
    const QString error = m_history.LastError();
    // One box for one fault, not one for each key typed into the search box.
    if (error.isEmpty() || error == m_strShownError)
        return;
    m_strShownError = error;
    MessageBox(QStringLiteral("The history could not be read or changed.\n%1").arg(error), QString(),
               MB_OK | MB_ICONEXCLAMATION);
}

void CHistoryDialog::Refill(qint64 keepId, int row)
{
    // m_entries changes before the list does, so a selection signal sent while the old rows go can
    // name a row past its new end; SelectedRows drops such rows.
    m_entries = m_history.Search(m_editSearch->text());
    ReportStoreError();
    m_listEntries->DeleteAllItems();
    m_listEntries->BeginAppend();
    const QLocale locale;
    // The zone's rules once for all rows; the C library's local time looks at the system's
    // zone file again for each one.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const HistoryEntry& entry = m_entries.at(i);
        const int item =
            m_listEntries->InsertItem(int(i), locale.toString(entry.ranAt.toTimeZone(zone), QLocale::ShortFormat));
        m_listEntries->SetItemText(item, DataSourceColumn, entry.dataSource);
        m_listEntries->SetItemText(item, OutcomeColumn, entry.OutcomeText());
        m_listEntries->SetItemText(item, StatementColumn, entry.FirstLine());
    }
    m_listEntries->EndAppend();

    int chosen = -1;
    // Stored ids start at 1, so 0 can stand for "keep none".
    if (keepId != 0) {
        const auto kept = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                       [keepId](const HistoryEntry& e) { return e.id == keepId; });
        if (kept != m_entries.cend())
            chosen = int(kept - m_entries.cbegin());
    }
    // A row past the end falls back to the last one: with 5 entries left, row 5 becomes 4. An
    // empty list keeps chosen at -1.
    if (chosen < 0 && !m_entries.isEmpty())
        chosen = std::clamp(row, 0, int(m_entries.size()) - 1);
    if (chosen >= 0) {
        m_listEntries->SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_listEntries->EnsureVisible(chosen, FALSE);
    }
    // Called outright, since an empty result may send no selection signal and the text and buttons
    // would stay as they were.
    OnSelectionChange();
}

QList<int> CHistoryDialog::SelectedRows() const
{
    QList<int> rows;
    if (m_listEntries == nullptr)
        return rows;
    const QModelIndexList selected = m_listEntries->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected) {
        if (index.row() < m_entries.size())
            rows.append(index.row());
    }
    // Sorted because the selection model promises no order, and callers take the first element as
    // the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CHistoryDialog::EnableButtons()
{
    const qsizetype selected = SelectedRows().size();
    m_btnUse->setEnabled(selected == 1);
    m_btnDelete->setEnabled(selected > 0);
    // A search that finds nothing still leaves Clear All enabled while the store holds entries;
    // Count() is asked only when the list is empty.
    m_btnClearAll->setEnabled(!m_entries.isEmpty() || m_history.Count() > 0);
}

void CHistoryDialog::OnChangeSearch()
{
    Guarded(kUnhandledError, [this] {
        // The id is taken before Refill replaces m_entries; afterwards the same row may be another
        // entry.
        const QList<int> rows = SelectedRows();
        Refill(rows.isEmpty() ? 0 : m_entries.at(rows.constFirst()).id);
    });
}

void CHistoryDialog::OnSelectionChange()
{
    Guarded(kUnhandledError, [this] {
        const QList<int> rows = SelectedRows();
        QString text;
        // With none or several rows chosen the statement box is emptied.
        if (rows.size() == 1) {
            const std::optional<QString> whole = m_history.Text(m_entries.at(rows.constFirst()).id);
            ReportStoreError();
            text = whole.value_or(QString());
        }
        m_editText->SetWindowText(text);
        // Comes after ReportStoreError, as EnableButtons may call Count(), which clears the
        // store's error.
        EnableButtons();
    });
}

void CHistoryDialog::OnOK()
{
    const QList<int> rows = SelectedRows();
    // The default button's key or a double click can get here without exactly one row chosen; the
    // dialog then stays open.
    if (rows.size() != 1)
        return;
    const std::optional<QString> text = m_history.Text(m_entries.at(rows.constFirst()).id);
    if (!text) {
        // Gone meanwhile (another window of the program let it go): the list says so.
        ReportStoreError();
        Refill(0, rows.constFirst());
        return;
    }
    // Set before the base call ends the dialog, so the caller finds the text there.
    m_strChosenText = *text;
    CDialog::OnOK();
}

void CHistoryDialog::OnDelete()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    QList<qint64> ids;
    // Rows are turned into ids before anything is removed. If rows 2 and 4 go, Refill chooses row
    // 2 again, which now holds the former row 3.
    for (int row : rows)
        ids.append(m_entries.at(row).id);
    m_history.Remove(ids);
    ReportStoreError();
    // The entry after the deleted ones takes their place.
    Refill(0, rows.constFirst());
    m_listEntries->setFocus();
}

void CHistoryDialog::OnClearAll()
{
    if (MessageBox(QStringLiteral("Remove every statement from the history?"), QString(),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_history.Clear();
    // The store is emptied whatever the search box says, and Refill then searches with the words
    // still in it.
    ReportStoreError();
    Refill(0);
}
