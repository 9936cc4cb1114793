// libFuzzer target for the ".orv" reader: arbitrary bytes as a file that the document opens,
// once while the query view shows and once before any view exists (a file named on the
// command line), through the same CDocument::OnOpenDocument, archive and Serialize the
// program uses, followed by the views' initial update that connects to the data source the
// file named. Every message box is recorded and answered and every dialog cancelled, so
// nothing blocks.
//
// Besides the sanitizers, the run stops on what the user would see go wrong: more than one
// report for one file, a damaged file that leaves the document unmodified or changes the
// data source, a document that then cannot be saved, or a save that does not read back as
// what the document held.

#include "document/correlindoc.h"
#include "framework/controls/richeditctrl.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "framework/view.h"
#include "framework/winapp.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kSection = QStringLiteral("Database");
const QString kEntry = QStringLiteral("LastDatabase");
const QString kSource = QStringLiteral("before");
const QString kQuery = QStringLiteral("SELECT before");

[[noreturn]] void Fail(const char* what, const CMessageRecorder& recorder)
{
    std::fprintf(stderr, "orv_fuzzer: %s\n", what);
    for (const MessageBoxRecord& box : recorder.boxes)
        std::fprintf(stderr, "  box: %s\n", qPrintable(box.text));
    std::abort();
}

void Check(bool ok, const char* what, const CMessageRecorder& recorder)
{
    if (!ok)
        Fail(what, recorder);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What one process keeps between inputs: the application, its profile, and the document
// with its query view in a frame, as the program has them once it runs.
struct Host {
    Host()
    {
        dir = qEnvironmentVariable("ORRELIN_FUZZ_DIR", QDir::tempPath());
        input = dir + QStringLiteral("/input.orv");
        saved = dir + QStringLiteral("/saved.orv");
        app.SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
        app.WriteProfileString(kSection, kEntry, kSource);
        frame = new CFrameWnd;
        QWidget* pane = frame->PaneArea() != nullptr ? frame->PaneArea() : static_cast<QWidget*>(frame);
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        context.m_pCurrentFrame = frame;
        view = new COrrelinView;
        if (!view->Create(QString(), WS_CHILD | WS_VISIBLE, QRect(), pane, AFX_IDW_PANE_FIRST, &context))
            Fail("the query view was not created", recorder);
        frame->SetActiveView(view);
        frame->InitialUpdateFrame(&doc, TRUE);
        Check(doc.m_pQueryView == view, "the document has no query view", recorder);
    }

    CMessageRecorder recorder;
    CDialogAnswerer dialogs;  // the data-source and login dialogs are cancelled
    CWinApp app{QStringLiteral("Orrelin")};
    COrrelinDoc doc;
    CFrameWnd* frame = nullptr;  // owned by Qt's parent chain once shown; lives as long as the process
    COrrelinView* view = nullptr;
    QString dir;
    QString input;
    QString saved;
};

// The file opened while the query view shows (File Open, a recent file).
void OpenWhileRunning(Host& host, const QByteArray& bytes)
{
    CMessageRecorder& recorder = host.recorder;
    COrrelinDoc& doc = host.doc;
    COrrelinView* view = host.view;
    view->m_editQuery->SetWindowText(kQuery);
    view->UpdateData(TRUE);
    view->m_strDataSource = kSource;
    host.app.WriteProfileString(kSection, kEntry, kSource);
    doc.SetModifiedFlag(FALSE);
    recorder.Clear();

    Check(WriteFile(host.input, bytes), "the input file was not written", recorder);
    doc.OnOpenDocument(host.input);
    Check(recorder.boxes.size() <= 1, "more than one report for one file", recorder);
    if (recorder.boxes.size() == 1) {
        Check(doc.IsModified(), "a damaged file left the document unmodified", recorder);
        Check(view->m_strDataSource == kSource, "a damaged file changed the data source", recorder);
        Check(host.app.GetProfileString(kSection, kEntry) == kSource, "a damaged file changed the profile",
              recorder);
    } else {
        Check(!doc.IsModified(), "a file read whole left the document modified", recorder);
        Check(doc.WasReadWhole(), "a file opened without a report was not read whole", recorder);
    }
    Check(view->m_editQuery->GetWindowText() == view->m_strQuery, "the query box does not show the query",
          recorder);
    // As the document template goes on after an open: the views' initial update, which
    // connects to the data source the file named (there is none here, so it fails).
    host.frame->InitialUpdateFrame(&doc, TRUE);
    Check(!view->m_bConnected, "connected to a data source that does not exist", recorder);

    // Still usable: what it holds saves, and reads back the same.
    const QString query = view->m_strQuery;
    const QString source = view->m_strDataSource;
    recorder.Clear();
    Check(doc.OnSaveDocument(host.saved), "the opened document could not be saved", recorder);
    Check(doc.OnOpenDocument(host.saved), "the saved document could not be opened", recorder);
    Check(recorder.boxes.isEmpty(), "saving and reopening reported something", recorder);
    Check(view->m_strQuery == query, "the saved query read back changed", recorder);
    Check(view->m_strDataSource == source, "the saved data source read back changed", recorder);
}

// The file named on the command line: opened before the query view exists.
void OpenAtStart(Host& host)
{
    CMessageRecorder& recorder = host.recorder;
    host.app.WriteProfileString(kSection, kEntry, kSource);
    recorder.Clear();

    COrrelinDoc doc;
    doc.OnOpenDocument(host.input);
    Check(recorder.boxes.size() <= 1, "more than one report for one file at start", recorder);
    Check(doc.m_bPendingLoad, "the loaded strings were not kept for the view", recorder);
    if (recorder.boxes.size() == 1)
        Check(doc.m_strPendingDataSource == kSource, "a damaged file at start changed the data source", recorder);
    Check(host.app.GetProfileString(kSection, kEntry) == kSource, "opening at start changed the profile", recorder);

    const QString query = doc.m_strPendingQuery;
    const QString source = doc.m_strPendingDataSource;
    recorder.Clear();
    Check(doc.OnSaveDocument(host.saved), "the document opened at start could not be saved", recorder);
    COrrelinDoc again;
    Check(again.OnOpenDocument(host.saved), "the document saved at start could not be opened", recorder);
    Check(recorder.boxes.isEmpty(), "saving and reopening at start reported something", recorder);
    Check(again.m_strPendingQuery == query && again.m_strPendingDataSource == source,
          "the document saved at start read back changed", recorder);
}

// What the program's event loop does between two opens: queued calls, repaints, deferred
// deletes. Without it they would pile up from one input to the next.
void DeliverPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Host* g_host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both live as long as the process: libFuzzer ends it with exit().
    new QApplication(*argc, *argv);
    g_host = new Host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    OpenWhileRunning(*g_host, bytes);
    OpenAtStart(*g_host);  // the same file, still in place
    DeliverPostedEvents();
    // What the dialog answerer noted (the data-source dialog, cancelled) would pile up too.
    g_host->dialogs.opened.clear();
    g_host->dialogs.captions.clear();
    return 0;
}
