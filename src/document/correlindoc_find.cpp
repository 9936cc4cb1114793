// Find: the document asks for a text and selects the next item of the showing view's list
// that holds it.

#include "document/correlindoc.h"

#include "common/guarded.h"
#include "catalog/tableview.h"
#include "document/finddialog.h"
#include "document/findkey.h"
#include "framework/cmdui.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/messageservice.h"
#include "framework/winapp.h"
#include "query/correlinview.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <algorithm>
#include <memory>

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kLastFindEntry = QStringLiteral("LastFind");
// A search that has gone on this long shows its progress, with Cancel.
constexpr qint64 kProgressAfterMs = 500;
constexpr int kRowsPerLook = 4096;

// The search's progress dialog, made only once the search has taken a while.
class FindProgress final {
public:
    FindProgress(QWidget* parent, int rows) : m_pParent(parent), m_nRows(rows) { m_clock.start(); }

    // False once the user has cancelled.
    bool Going(int examined)
    {
        if (m_pDialog == nullptr) {
            if (m_clock.elapsed() < kProgressAfterMs)
                return true;
            m_pDialog = std::make_unique<QProgressDialog>(QStringLiteral("Searching rows..."), QStringLiteral("Cancel"),
                                                          0, m_nRows, m_pParent);
            m_pDialog->setWindowTitle(QStringLiteral("Find"));
            m_pDialog->setWindowModality(Qt::WindowModal);
            m_pDialog->setMinimumDuration(0);
            m_pDialog->setAutoReset(false);
        }
        m_pDialog->setValue(examined);  // a modal progress dialog keeps the window painted
        return !m_pDialog->wasCanceled();
    }

private:
    QWidget* m_pParent;
    int m_nRows;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_pDialog;
};

}  // namespace

CListCtrl* COrrelinDoc::ListToSearch() const
{
    if (m_pQueryView == nullptr)
        return nullptr;
    if (m_pQueryView->m_bQueryViewShown)
        return m_pQueryView->m_listResults;
    return m_pTableView != nullptr ? &m_pTableView->GetListCtrl() : nullptr;
}

void COrrelinDoc::OnUpdateFind(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        CListCtrl* list = ListToSearch();
        if (list == nullptr)
            ui->Enable(FALSE);
        else if (!m_pQueryView->m_bQueryViewShown)
            ui->Enable(TRUE);
        else
            ui->Enable(list->GetItemCount() != 0);
    });
}

void COrrelinDoc::OnFind()
{
    Guarded(kUnhandledErrorDoc, [this] {
        CListCtrl* list = ListToSearch();
        if (list == nullptr)
            return;
        CFindDialog dialog(list->GetHeaderItemCount());
        if (dialog.DoModal() != IDOK)
            return;
        // Remembered whether it is found or not.
        if (CWinApp* app = AfxGetApp())
            app->WriteProfileString(kSettingsSection, kLastFindEntry, dialog.m_strFindText);
        const int item = FindInList(dialog.m_strFindText, dialog.m_nDirection, dialog.m_nColumn,
                                    dialog.m_bWholeWord, list);
        if (item == -1)
            return;
        list->SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
        list->SetSelectionMark(item);
        list->update(list->Model()->index(item, 0));
        list->EnsureVisible(item, FALSE);
    });
}

int COrrelinDoc::FindInList(QString text, int direction, int column, BOOL wholeWord, CListCtrl* list)
{
    return GuardedResult(kUnhandledErrorDoc, -1, [&]() -> int {
        if (list == nullptr)
            return -1;
        const CFindKey key(text, wholeWord != FALSE);
        const int count = list->GetItemCount();
        // No selection mark: as if the first item held it. A mark past the end (the list
        // was refilled shorter) counts from the end, so that only items there are read.
        int start = list->GetSelectionMark();
        if (start < 0)
            start = 0;
        start = std::min(start, count);
        const CListModel* model = list->Model();
        // The text searched is the text shown, made from each kept value in turn.
        char scratch[CCellCodec::kScratchSize];
        FindProgress progress(list->window(), count);
        const auto going = [&](int examined) { return examined % kRowsPerLook != 0 || progress.Going(examined); };
        // The start item itself is never examined, and the search does not wrap around.
        if (direction == 0) {
            for (int item = start + 1; item < count; ++item) {
                if (key.Matches(model->CellShown(item, column, scratch)))
                    return item;
                if (!going(item - start))
                    return -1;
            }
        } else {
            for (int item = start - 1; item >= 0; --item) {
                if (key.Matches(model->CellShown(item, column, scratch)))
                    return item;
                if (!going(start - item))
                    return -1;
            }
        }
        WndMessageBox(nullptr, QStringLiteral("Search Text Was Not Found"), QStringLiteral("Search Results"),
                      MB_OK | MB_ICONINFORMATION);
        return -1;
    });
}
