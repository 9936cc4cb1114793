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

#include <algorithm>

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kLastFindEntry = QStringLiteral("LastFind");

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
        // The start item itself is never examined, and the search does not wrap around.
        if (direction == 0) {
            for (int item = start + 1; item < count; ++item) {
                if (key.Matches(model->CellUtf8(item, column)))
                    return item;
            }
        } else {
            for (int item = start - 1; item >= 0; --item) {
                if (key.Matches(model->CellUtf8(item, column)))
                    return item;
            }
        }
        WndMessageBox(nullptr, QStringLiteral("Search Text Was Not Found"), QStringLiteral("Search Results"),
                      MB_OK | MB_ICONINFORMATION);
        return -1;
    });
}
