#pragma once

#include "framework/dialogs/dialog.h"
#include "history/historyentry.h"

#include <QList>
#include <QString>

class CListCtrl;
class CQueryHistory;
class CRichEditCtrl;
class QLineEdit;
class QPushButton;

// "History" (template 150): the statements run before, newest first, narrowed as the
// words of the search box are typed; the chosen one's whole text below. Use (the default
// button, a double click) ends the dialog with that text in m_strChosenText; Delete
// removes the chosen entries, Clear All every entry after asking.
class CHistoryDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHistoryDialog)
public:
    static constexpr UINT IDD = 150;
    static constexpr int IDC_SEARCH = 1101;
    static constexpr int IDC_ENTRIES = 1102;
    static constexpr int IDC_TEXT = 1103;
    static constexpr int IDC_DELETE = 1104;
    static constexpr int IDC_CLEAR_ALL = 1105;

    explicit CHistoryDialog(CQueryHistory& history, QWidget* parent = nullptr);
    ~CHistoryDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;  // Use
    void OnChangeSearch();
    void OnSelectionChange();
    void OnDelete();
    void OnClearAll();

    // The entries the list shows, in its order.
    const QList<HistoryEntry>& Entries() const { return m_entries; }
    QString m_strChosenText;

    QLineEdit* m_editSearch = nullptr;
    CListCtrl* m_listEntries = nullptr;
    CRichEditCtrl* m_editText = nullptr;
    QPushButton* m_btnUse = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnClearAll = nullptr;

protected:
    // The Delete key in the list is Delete.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitDialog();
    // Runs the search again; the entry `keepId` stays chosen when it is still listed,
    // else the one at `row` (or the last).
    void Refill(qint64 keepId, int row = 0);
    QList<int> SelectedRows() const;
    void EnableButtons();
    void ReportStoreError();

    CQueryHistory& m_history;
    QList<HistoryEntry> m_entries;
    QString m_strShownError;
};
