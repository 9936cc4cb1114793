// The table shortcuts around the Tables list and the query box: Return All Rows,
// Columns..., Sprocs... and Clear.

#include "query/correlinview.h"

#include "common/guarded.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/controls/richeditctrl.h"
#include "framework/messageservice.h"
#include "query/namequoting.h"

#include <QByteArray>

namespace {

constexpr std::size_t kStatementSize = 256;

}  // namespace

void COrrelinView::OnReturnAllRows()
{
    Guarded(kUnhandledError, [this] {
        if (!ControlsBound())
            return;
        const QString table = m_comboTables->GetWindowText();
        char statement[kStatementSize];
        // The name comes from the database: it is delimited as the data source reads
        // names, and a statement too long for the buffer is neither cut nor run.
        if (!CNameQuoting::ForConnection(m_hdbc).FormatSelectAll(table, statement, sizeof statement)) {
            AfxMessageBox(QStringLiteral("Table Name Too Long For Return All Rows"), MB_OK);
            return;
        }
        // One step of undo: the text typed before comes back with Ctrl+Z.
        m_editQuery->ReplaceText(QString::fromUtf8(statement));
        OnRun();
    });
}

void COrrelinView::OnClear()
{
    Guarded(kUnhandledError, [this] {
        if (m_editQuery == nullptr)
            return;
        m_editQuery->ReplaceText(QString());
        m_editQuery->setFocus(Qt::OtherFocusReason);
    });
}

void COrrelinView::OnColumns()
{
    Guarded(kUnhandledError, [this] {
        if (m_comboTables == nullptr)
            return;
        m_strTable = m_comboTables->GetWindowText();
        if (m_strTable.isEmpty()) {
            AfxMessageBox(QStringLiteral("Must Have Table Name In 'Tables' ComboBox"), MB_OK);
            return;
        }
        COrrelinDoc* doc = GetDocument();
        if (doc == nullptr)
            return;
        const QByteArray table = m_strTable.toUtf8();
        doc->LoadColumnInfo(table.constData());
        doc->ShowCatalog(CATALOG_COLUMNS);
    });
}

void COrrelinView::OnSprocs()
{
    Guarded(kUnhandledError, [this] {
        COrrelinDoc* doc = GetDocument();
        if (doc == nullptr || !doc->LoadProcedures()) {
            // A failure the load has reported is not reported again.
            if (doc == nullptr || !doc->LastLoadReported())
                AfxMessageBox(QStringLiteral("No Stored Procedures For This Database"), MB_OK);
            return;
        }
        doc->ShowCatalog(CATALOG_PROCEDURES);
    });
}
