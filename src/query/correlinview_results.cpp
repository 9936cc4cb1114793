// The result list's context menu: copying the selected rows, selecting all and exporting the
// whole result as CSV, tab-separated text or JSON Lines, all of them with the kept values.

#include "query/correlinview.h"

#include "common/guarded.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/listexport.h"
#include "framework/controls/listmodel.h"
#include "framework/messageservice.h"
#include "framework/winapp.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QProgressDialog>
#include <QSaveFile>

#include <algorithm>
#include <memory>

namespace {

// First line of each failure message of ExportResults; the path and the reason follow on the
// second.
const QString kExportFailed = QStringLiteral("Failed to export the result.");

QList<int> SelectedRows(const CListCtrl& list)
{
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order, so the rows are sorted to be copied as they stand in
    // the list, top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// The actions belong to the menu and go with it. Whether each is enabled is settled here, once per
// filling, so the menu must be filled anew each time it is shown.
void COrrelinView::FillResultsMenu(QMenu& menu)
{
    if (m_listResults == nullptr)
        return;
    const bool selected = !SelectedRows(*m_listResults).isEmpty();
    QAction* copy = menu.addAction(QStringLiteral("Copy"), this, [this] { CopyResults(false); });
    copy->setEnabled(selected);
    QAction* copyHeaders = menu.addAction(QStringLiteral("Copy with Headers"), this, [this] { CopyResults(true); });
    copyHeaders->setEnabled(selected);
    QAction* selectAll = menu.addAction(QStringLiteral("Select All"), this, [this] { SelectAllResults(); });
    selectAll->setEnabled(m_listResults->GetItemCount() > 0);
    menu.addSeparator();
    QAction* exportAll = menu.addAction(QStringLiteral("Export..."), this, [this] { OnExportResults(); });
    // Asks for columns, not rows: an empty result set can still be exported, while a statement
    // without a result set leaves no columns, since RunQuery deletes the old ones.
    exportAll->setEnabled(m_listResults->GetHeaderItemCount() > 0);
}

void COrrelinView::OnResultsContextMenu(const QPoint& pos)
{
    Guarded(kUnhandledError, [this, pos] {
        if (m_listResults == nullptr)
            return;
        QMenu menu(this);
        FillResultsMenu(menu);
        // exec() returns only when the menu has closed, so the menu can live on the stack. The
        // position is taken as relative to the viewport, not to the whole list widget.
        menu.exec(m_listResults->viewport()->mapToGlobal(pos));
    });
}

void COrrelinView::CopyResults(bool headers)
{
    Guarded(kUnhandledError, [this, headers] {
        if (m_listResults == nullptr)
            return;
        const QList<int> rows = SelectedRows(*m_listResults);
        // With nothing selected the clipboard keeps what it held.
        if (rows.isEmpty())
            return;
        QGuiApplication::clipboard()->setText(QString::fromUtf8(RowsAsTabText(*m_listResults->Model(), rows, headers)));
    });
}

void COrrelinView::SelectAllResults()
{
    Guarded(kUnhandledError, [this] {
        // The list stays one of single selection for the mouse and keys; this selects
        // every row at once.
        if (m_listResults != nullptr)
            m_listResults->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    });
}

void COrrelinView::OnExportResults()
{
    Guarded(kUnhandledError, [this] {
        CWinApp* app = AfxGetApp();
        if (app == nullptr || m_listResults == nullptr)
            return;
        CFileDialogRequest request;
        request.open = false;
        request.title = QStringLiteral("Export");
        request.fileName = QStringLiteral("result.csv");
        // The file's type chooses the format; the filters say how each writes a NULL.
        request.filters = {QStringLiteral("CSV Files, NULL as an empty field and '' as \"\" (*.csv)"),
                           QStringLiteral("Tab-Separated Text, NULL as \\N (*.tsv)"),
                           QStringLiteral("JSON Lines, NULL as null (*.jsonl)"), QStringLiteral("All Files (*)")};
        request.defaultSuffix = QStringLiteral("csv");
        QString path;
        // Only the path is handed on: ExportResults reads the format from its suffix, so the
        // filter picked in the dialog does not decide it by itself.
        if (app->PromptForFile(request, path))
            ExportResults(path);
    });
}

// Writes every format through one QSaveFile and returns TRUE only after its commit. On each
// earlier way out, be it a refusal, an error or a cancel, a file already at the path keeps its
// content. Failures are reported here; a cancel returns FALSE without a message.
BOOL COrrelinView::ExportResults(const QString& path)
{
    return GuardedResult(kUnhandledError, FALSE, [&]() -> BOOL {
        if (m_listResults == nullptr)
            return FALSE;
        const CListModel& model = *m_listResults->Model();
        // The new file would take the place of a pipe or a device: refused by its type, as
        // File Open refuses it.
        if (const QFileInfo target(path); target.exists() && !target.isFile()) {
            AfxMessageBox(kExportFailed + QLatin1Char('\n') + path + QStringLiteral(": It is not a regular file."),
                          MB_ICONEXCLAMATION);
            return FALSE;
        }
        // The rows go to a temporary file that takes the target's name at commit(). If this object
        // is destroyed uncommitted, the temporary file is dropped.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            AfxMessageBox(kExportFailed + QLatin1Char('\n') + path + QStringLiteral(": ") + file.errorString(),
                          MB_ICONEXCLAMATION);
            return FALSE;
        }
        // Only the part after the last dot counts, in lower case: "Result.TSV" is written
        // tab-separated, while "a.tsv.txt" has the suffix "txt" and falls to CSV, as does a name
        // without a suffix.
        const QString suffix = QFileInfo(path).suffix().toLower();
        const ExportFormat format = suffix == QLatin1String("tsv") || suffix == QLatin1String("tab")
                                        ? ExportFormat::Tsv
                                    : suffix == QLatin1String("jsonl") || suffix == QLatin1String("ndjson")
                                        ? ExportFormat::JsonLines
                                        : ExportFormat::Csv;
        // Shown only once the export has taken 500 ms.
        std::unique_ptr<QProgressDialog> progress;
        {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Exporting rows..."), QStringLiteral("Cancel"),
                                                         0, model.RowCountAll(), this);
            progress->setWindowTitle(QStringLiteral("Export"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
            // With auto reset on, setValue() at the maximum would reset the dialog and clear its
            // cancelled flag, so a Cancel clicked during the last update would be missed by the
            // check that follows it.
            progress->setAutoReset(false);
        }
        bool cancelled = false;
        // The callback returns false to ask for a stop. The cancel is noted in its own variable
        // because the result of WriteRows alone would not tell it from a failed write.
        const bool written = WriteRows(model, file, format, [&](int rows) {
            if (progress == nullptr)
                return true;
            progress->setValue(rows);  // a modal progress dialog keeps the window painted
            cancelled = progress->wasCanceled();
            return !cancelled;
        });
        // The dialog is removed before any message box below can open.
        progress.reset();
        if (cancelled) {
            file.cancelWriting();
            return FALSE;
        }
        // commit() replaces the old file even when its own last flush failed (a full disk).
        if (!written || !file.flush() || file.error() != QFileDevice::NoError) {
            // The reason is read first, so that the message names the failed write whatever
            // cancelWriting() does to the file's state.
            const QString why = file.errorString();
            file.cancelWriting();
            AfxMessageBox(kExportFailed + QLatin1Char('\n') + path + QStringLiteral(": ") + why, MB_ICONEXCLAMATION);
            return FALSE;
        }
        // The old file is replaced only at this step, which can itself fail, for instance when the
        // rename is refused.
        if (!file.commit()) {
            AfxMessageBox(kExportFailed + QLatin1Char('\n') + path + QStringLiteral(": ") + file.errorString(),
                          MB_ICONEXCLAMATION);
            return FALSE;
        }
        return TRUE;
    });
}
