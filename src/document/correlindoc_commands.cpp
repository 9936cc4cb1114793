// The document's commands: view switching, the catalog lists, and the framework's
// mail command.

#include "document/correlindoc.h"

#include "app/correlinapp.h"
#include "common/guarded.h"
#include "common/resource.h"
#include "framework/afxres.h"
#include "framework/cmdui.h"
#include "framework/messageservice.h"
#include "query/correlinview.h"

namespace {

// The view not showing; null when the second view was never made (an automation start).
COrrelinApp* SwitchingApp()
{
    // The cast gives null for a missing application as well as for one of another class, so
    // callers have a single pointer to test before they switch views.
    auto* app = dynamic_cast<COrrelinApp*>(AfxGetApp());
    return app != nullptr && app->m_pHiddenView != nullptr ? app : nullptr;
}

}  // namespace

void COrrelinDoc::MapCommands()
{
    MapCommand(ID_TABLES, [this] { OnTables(); });
    MapCommand(ID_VIEW_QUERYVIEW, [this] { OnQueryView(); });
    MapCommand(ID_VIEW_STATISTICS, [this] { OnStatistics(); });
    MapUpdate(ID_TABLES, [this](CCmdUI* ui) { OnUpdateTables(ui); });
    // Shares its handler with ID_VIEW_QUERYVIEW but not its update handler: the two commands do
    // the same thing and are enabled under different conditions.
    MapCommand(ID_SWITCH_VIEWS, [this] { OnQueryView(); });
    MapUpdate(ID_SWITCH_VIEWS, [this](CCmdUI* ui) { OnUpdateSwitchViews(ui); });
    MapUpdate(ID_EDIT_COPY, [this](CCmdUI* ui) { OnUpdateEditCopy(ui); });
    // Cut is enabled under the same condition as Copy, so both use one update handler.
    MapUpdate(ID_EDIT_CUT, [this](CCmdUI* ui) { OnUpdateEditCopy(ui); });
    MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    MapCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    MapCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
    MapUpdate(ID_EDIT_UNDO, [this](CCmdUI* ui) { OnUpdateEditUndo(ui); });
    MapUpdate(ID_EDIT_PASTE, [this](CCmdUI* ui) { OnUpdateEditPaste(ui); });
    MapCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, ID_FILE_SAVE,
                    ID_FILE_SAVE_AS})
        MapUpdate(id, [this](CCmdUI* ui) { OnUpdateFileCommands(ui); });
    MapUpdate(ID_VIEW_QUERYVIEW, [this](CCmdUI* ui) { OnUpdateTables(ui); });
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_FILE_SAVE_QUERY_AS, [this] { OnFileSaveQueryAs(); });
    MapUpdate(ID_FILE_SAVE_QUERY_AS, [this](CCmdUI* ui) { OnUpdateFileCommands(ui); });
    MapCommand(ID_EDIT_HISTORY, [this] { OnEditHistory(); });
    MapUpdate(ID_EDIT_HISTORY, [this](CCmdUI* ui) { OnUpdateEditHistory(ui); });
    MapCommand(ID_EDIT_FIND, [this] { OnFind(); });
    MapUpdate(ID_EDIT_FIND, [this](CCmdUI* ui) { OnUpdateFind(ui); });
    // OnFileSendMail is inherited, so the guarded block is put around the call here, whereas the
    // command handlers defined below hold their own.
    MapCommand(ID_FILE_SEND_MAIL, [this] { Guarded(kUnhandledErrorDoc, [this] { OnFileSendMail(); }); });
    MapUpdate(ID_FILE_SEND_MAIL, [this](CCmdUI* ui) { OnUpdateFileSendMail(ui); });
}

void COrrelinDoc::SwapViews()
{
    // SwitchView takes the view to show, and what it returns is kept as the new hidden view. Each
    // call therefore undoes the one before, and nothing here checks which of the two is showing.
    if (COrrelinApp* app = SwitchingApp())
        app->m_pHiddenView = app->SwitchView(app->m_pHiddenView);
}

void COrrelinDoc::ShowCatalog(int mode)
{
    Guarded(kUnhandledErrorDoc, [this, mode] {
        // Must be set before the swap: the table properties view is refilled when it is shown and
        // picks its list by this mode. With the order reversed it would fill for the previous
        // mode. When there is no second view, the mode still changes but nothing is swapped.
        m_nCatalogMode = mode;
        SwapViews();
    });
}

// Tests the connection before touching the mode, so a refused command leaves both the catalog mode
// and the showing view as they were.
void COrrelinDoc::OnTables()
{
    Guarded(kUnhandledErrorDoc, [this] {
        if (m_pQueryView != nullptr && m_pQueryView->m_bConnected)
            ShowCatalog(CATALOG_TABLES);
        else
            AfxMessageBox(QStringLiteral("Not Connected To A Database"), MB_OK | MB_ICONINFORMATION);
    });
}

void COrrelinDoc::OnQueryView()
{
    // The catalog mode stays: switching back shows the last list again.
    Guarded(kUnhandledErrorDoc, [this] { SwapViews(); });
}

void COrrelinDoc::OnStatistics()
{
    // ShowCatalog catches and reports its own exceptions, so a failure during the swap ends there
    // and this outer block does not report it a second time.
    Guarded(kUnhandledErrorDoc, [this] { ShowCatalog(CATALOG_STATISTICS); });
}

void COrrelinDoc::OnUpdateTables(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        ui->Enable(SwitchingApp() != nullptr && m_pQueryView != nullptr && !m_pQueryView->m_bQueryViewShown);
    });
}

void COrrelinDoc::OnUpdateSwitchViews(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        // Needs a second view to switch to and a connection. Which view is showing does not
        // matter, because the command works in both directions.
        ui->Enable(SwitchingApp() != nullptr && m_pQueryView != nullptr && m_pQueryView->m_bConnected);
    });
}
