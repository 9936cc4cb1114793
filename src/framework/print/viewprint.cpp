// The view's side of printing: the print and preview commands and the page loop.

#include "framework/view.h"

#include "framework/afxres.h"
#include "framework/messageservice.h"
#include "framework/print/dc.h"
#include "framework/print/printdialogs.h"
#include "framework/print/printinfo.h"
#include "framework/winapp.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace {

// The printer every job goes to: the application's, so that Print Setup's choice holds.
QPrinter* JobPrinter(std::unique_ptr<QPrinter>& fallback)
{
    // The fallback is made only when there is no application object. It belongs to the caller,
    // whose pointer must outlive every use of the returned printer.
    if (CWinApp* app = AfxGetApp())
        return app->GetPrinter();
    if (!fallback)
        fallback = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return fallback.get();
}

void SetOutcome(CWinApp::PrintOutcome outcome)
{
    if (CWinApp* app = AfxGetApp())
        app->m_nLastPrintOutcome = outcome;
}

// The range's pages on `printer`, one OnPrint each. FALSE when the printer would not start
// the job or lost a page.
bool PrintPages(CView& view, CPrintInfo& info, QPrinter* printer)
{
    if (printer == nullptr || !printer->isValid())
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    bool ok = true;
    {
        CDC dc(&painter);
        dc.SetMapMode(MM_TEXT);
        view.OnBeginPrinting(&dc, &info);
        // The range is read after OnBeginPrinting, so an override can still set the last page once
        // it has a device context to measure with.
        const UINT from = info.GetFromPage();
        const UINT to = info.GetToPage();
        for (UINT page = from; page <= to && info.m_bContinuePrinting; ++page) {
            // The printer already stands on its first page, so newPage comes only between pages:
            // for pages 3 to 5 it is called twice, before 4 and before 5.
            if (page != from && !printer->newPage()) {
                ok = false;
                break;
            }
            info.m_nCurPage = page;
            info.m_rectDraw = QRect(QPoint(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
            // Painter changes made while drawing a page do not reach the next one. The font, pen
            // position and alignment kept in the CDC do carry over.
            painter.save();
            view.OnPrint(&dc, &info);
            painter.restore();
        }
        // Runs after a lost page or an early stop too, so an override can release here what it
        // made in OnBeginPrinting.
        view.OnEndPrinting(&dc, &info);
    }
    // The painter is ended first, so the job is closed even when a page was lost.
    return painter.end() && ok;
}

// Whether a print into a PDF file reached its end. The engine notices a write that failed
// (a full disk) only when a page's output has filled its buffer; a short job is then cut off
// without a word, its file ending before the last line of a PDF.
bool OutputFileComplete(const QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return true;
    QFile file(printer.outputFileName());
    if (!QFileInfo(file).isFile())
        return true;  // a pipe or a device: what went through cannot be read back
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kTail = 16;
    if (file.size() < kTail || !file.seek(file.size() - kTail))
        return false;
    return file.read(kTail).trimmed().endsWith("%%EOF");
}

QWidget* DialogParent(QWidget* view)
{
    if (QWidget* main = AfxGetMainWnd(); main != nullptr && main->isVisible())
        return main;
    return view->isVisible() ? view->window() : nullptr;
}

}  // namespace

void CView::MapPrintCommands()
{
    MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(FALSE); });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(TRUE); });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

BOOL CView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC*, CPrintInfo*) {}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    if (info == nullptr || info->m_pPrinter == nullptr)
        return FALSE;
    // Direct and preview jobs show no dialog and keep the whole page range.
    if (info->m_bDirect || info->m_bPreview)
        return TRUE;
    QPrinter* printer = info->m_pPrinter;
    const int minPage = int(info->GetMinPage());
    // The upper limit is raised to the lower one if needed, as qBound below requires an ordered
    // range.
    const int maxPage = int(qMax(info->GetMinPage(), info->GetMaxPage()));
    // The application's printer serves one job after another, so a page range left from the last
    // job has to be cleared.
    printer->setPrintRange(QPrinter::AllPages);
    printer->setFromTo(minPage, maxPage);
    QPrintDialog dialog(printer, DialogParent(this));
    dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (CPrintDialogs::Run(dialog) != QDialog::Accepted)
        return FALSE;
    // A first page of 0 means that none was set. With an offered range of 1 to 10, a choice of 8
    // to 20 becomes 8 to 10, and 5 to 3 becomes 5 to 5.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        const int from = qBound(minPage, printer->fromPage(), maxPage);
        const int to = qBound(from, printer->toPage(), maxPage);
        info->SetPageChoice(UINT(from), UINT(to));
    }
    return TRUE;
}

void CView::OnFilePrint(BOOL direct)
{
    std::unique_ptr<QPrinter> fallback;
    CPrintInfo info;
    info.m_bDirect = direct;
    info.m_pPrinter = JobPrinter(fallback);
    SetOutcome(CWinApp::PrintNone);
    if (!OnPreparePrinting(&info)) {
        SetOutcome(CWinApp::PrintCancelled);
        return;
    }
    BeginWaitCursor();
    const bool printed = PrintPages(*this, info, info.m_pPrinter) && OutputFileComplete(*info.m_pPrinter);
    EndWaitCursor();
    SetOutcome(printed ? CWinApp::PrintDone : CWinApp::PrintFailed);
    if (!printed)
        AfxMessageBox(QStringLiteral("The document could not be printed: the printer did not take the job."));
}

void CView::OnFilePrintPreview()
{
    std::unique_ptr<QPrinter> fallback;
    CPrintInfo info;
    info.m_bPreview = TRUE;
    info.m_pPrinter = JobPrinter(fallback);
    if (!OnPreparePrinting(&info))
        return;
    QPrintPreviewDialog dialog(info.m_pPrinter, DialogParent(this));
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &info](QPrinter* printer) {
        // The preview can ask for its pages more than once with the same info. If a step ended the
        // previous pass early, the flag would still be FALSE and the loop would draw nothing.
        info.m_bContinuePrinting = TRUE;
        PrintPages(*this, info, printer);
    });
    CPrintDialogs::Run(dialog);
}
