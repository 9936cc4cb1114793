// The catalog as the user wants it: the Tables list read again on demand, and the table
// types and column details that View > Catalog turns on and off.

#include "document/correlindoc.h"

#include "app/correlinapp.h"
#include "catalog/tableview.h"
#include "common/guarded.h"
#include "common/resource.h"
#include "framework/cmdui.h"
#include "framework/framewnd.h"
#include "query/correlinview.h"

namespace {

const QString kSettingsSection = QStringLiteral("Settings");

// Ties a View > Catalog command to its profile entry and to the list it affects. The member that
// holds the value is found separately, through CatalogSetting.
struct SettingEntry {
    UINT id;
    const char* entry;
    bool tableTypes;  // a table type of the table list (else a column of the columns list)
};

// Drives the command mapping, the profile reading and the toggling. Each id listed here also needs
// a case in CatalogSetting, because ReadCatalogSettings writes through the returned pointer
// without testing it.
constexpr SettingEntry kSettings[] = {
    {ID_CATALOG_SYSTEM_TABLES, "IncludeSystemTables", true},
    {ID_CATALOG_VIEWS, "IncludeViews", true},
    {ID_CATALOG_SYNONYMS, "IncludeSynonyms", true},
    {ID_CATALOG_LENGTH, "ShowLength", false},
    {ID_CATALOG_PRECISION, "ShowPrecision", false},
    {ID_CATALOG_NULLABLE, "ShowNullable", false},
};

const SettingEntry* SettingOf(UINT id)
{
    for (const SettingEntry& setting : kSettings) {
        if (setting.id == id)
            return &setting;
    }
    return nullptr;
}

}  // namespace

void COrrelinDoc::MapCatalogCommands()
{
    MapCommand(ID_VIEW_REFRESH_TABLES, [this] { RefreshTables(); });
    MapUpdate(ID_VIEW_REFRESH_TABLES, [this](CCmdUI* ui) { OnUpdateRefreshTables(ui); });
    for (const SettingEntry& setting : kSettings) {
        // Copied so that each handler keeps its own id: the handlers run long after this loop has
        // ended.
        const UINT id = setting.id;
        MapCommand(id, [this, id] { OnCatalogSetting(id); });
        MapUpdate(id, [this](CCmdUI* ui) { OnUpdateCatalogSetting(ui); });
    }
}

// Returns the address of the member, so that one lookup serves reading, flipping and the menu
// check. An id that is not a catalog setting gives null.
BOOL* COrrelinDoc::CatalogSetting(UINT id)
{
    switch (id) {
    case ID_CATALOG_SYSTEM_TABLES:
        return &m_bIncludeSystemTables;
    case ID_CATALOG_VIEWS:
        return &m_bIncludeViews;
    case ID_CATALOG_SYNONYMS:
        return &m_bIncludeSynonyms;
    case ID_CATALOG_LENGTH:
        return &m_bShowLength;
    case ID_CATALOG_PRECISION:
        return &m_bShowPrecision;
    case ID_CATALOG_NULLABLE:
        return &m_bShowNullable;
    default:
        return nullptr;
    }
}

void COrrelinDoc::ReadCatalogSettings()
{
    Guarded(kUnhandledErrorDoc, [this] {
        const CWinApp* app = AfxGetApp();
        // Without an application object the members keep their initial TRUE.
        if (app == nullptr)
            return;
        for (const SettingEntry& setting : kSettings) {
            // Only the text 0, with surrounding blanks ignored, turns a setting off: " 0 " gives
            // FALSE, while an empty value or "no" gives TRUE.
            const QString value = app->GetProfileString(kSettingsSection, QString::fromLatin1(setting.entry));
            *CatalogSetting(setting.id) = value.trimmed() == u"0" ? FALSE : TRUE;
        }
    });
}

// Flips the member first, so that the profile receives the new value (TRUE becomes FALSE and "0"
// is written) and the refill that follows runs with the new setting in place.
void COrrelinDoc::OnCatalogSetting(UINT id)
{
    Guarded(kUnhandledErrorDoc, [this, id] {
        const SettingEntry* setting = SettingOf(id);
        BOOL* value = CatalogSetting(id);
        if (setting == nullptr || value == nullptr)
            return;
        *value = *value ? FALSE : TRUE;
        if (CWinApp* app = AfxGetApp())
            app->WriteProfileString(kSettingsSection, QString::fromLatin1(setting->entry),
                                    *value ? QStringLiteral("1") : QStringLiteral("0"));
        // A table type changes which tables are listed, so the table list is read again. A column
        // detail only matters while the columns list is the current mode; in another mode the new
        // value is just kept.
        if (setting->tableTypes) {
            RefreshTables();
        } else if (m_nCatalogMode == CATALOG_COLUMNS && m_pTableView != nullptr) {
            m_pTableView->FillCatalogList();  // nothing while the query view shows
        }
    });
}

void COrrelinDoc::OnUpdateCatalogSetting(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        if (const BOOL* value = CatalogSetting(ui->m_nID))
            ui->SetCheck(*value ? 1 : 0);
    });
}

// The load comes before both refills, since the lists are to show the newly read tables. Without a
// connected query view nothing is read, though a setting changed just before stays changed and
// stored.
void COrrelinDoc::RefreshTables()
{
    Guarded(kUnhandledErrorDoc, [this] {
        if (m_pQueryView == nullptr || !m_pQueryView->m_bConnected)
            return;
        // A catalog connection lost since (no statistics found) is opened again.
        if (m_database.IsOpen())
            LoadTableList();
        else
            OpenCatalog();
        m_pQueryView->RefillTableList();
        // In the other three modes the table properties view shows something other than the
        // tables, so its list is left alone.
        if (m_nCatalogMode == CATALOG_TABLES && m_pTableView != nullptr)
            m_pTableView->FillCatalogList();  // nothing while the query view shows
    });
}

void COrrelinDoc::OnUpdateRefreshTables(CCmdUI* ui)
{
    // The same condition that RefreshTables tests, so the command is disabled exactly when it
    // would do nothing.
    Guarded(kUnhandledErrorDoc, [this, ui] { ui->Enable(m_pQueryView != nullptr && m_pQueryView->m_bConnected); });
}

// The wording depends on whether a column set exists at the time of the call, so call this after
// the columns have been loaded. A null name or a missing frame leaves the status bar unchanged.
void COrrelinDoc::SayColumnsListed(const char* tableName)
{
    Guarded(kUnhandledErrorDoc, [this, tableName] {
        CFrameWnd* frame = m_pQueryView != nullptr ? m_pQueryView->GetParentFrame() : nullptr;
        if (frame == nullptr || tableName == nullptr)
            return;
        const QString table = QString::fromUtf8(tableName);
        frame->SetMessageText(m_pColumnInfoSet != nullptr ? QStringLiteral("Columns of table %1").arg(table)
                                                          : QStringLiteral("No columns of table %1").arg(table));
    });
}
