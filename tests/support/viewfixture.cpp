/*
 * Hosts one query view in a plain frame with its own document, without the program's full start,
 * and reads back what its controls show. CreateView builds the frame and view; StartView adds the
 * initial update and waits until the connection is over. The readers of the combo boxes and
 * messages need a view to exist. The free functions at the end look into /proc to tell which
 * libraries this process has mapped and which files it holds open.
 */
#include "support/viewfixture.h"

#include "support/waituntil.h"

#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/db/sessioncredentials.h"
#include "framework/framewnd.h"
#include "framework/controls/richeditctrl.h"
#include "framework/view.h"
#include "framework/db/sessioncredentials.h"
#include "framework/waitcursor.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Database");
const QString kEntry = QStringLiteral("LastDatabase");

}  // namespace

ViewFixture::ViewFixture() = default;
ViewFixture::~ViewFixture() = default;

void ViewFixture::SetUp()
{
    // Each test begins with an empty profile, no data sources and no passwords of a session.
    QSettings(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin")).clear();
    CSessionCredentials::ForgetAll();
    OdbcFixture::RemoveAllDataSources();
    OdbcFixture::InstallDrivers();
    // Made after the profile is cleared, and under the same company and title, so that the profile
    // calls of LastDatabase and SetLastDatabase begin with nothing stored.
    app = std::make_unique<CWinApp>(QStringLiteral("Orrelin"));
    app->SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
}

// The view was created with a raw pointer to the document, so it goes first, then the document,
// and the application last.
void ViewFixture::TearDown()
{
    DestroyView();
    doc.reset();
    app.reset();
    while (AfxWaitCursorDepth() > 0)
        AfxEndWaitCursor();
    // The passwords a test typed serve that test only.
    CSessionCredentials::ForgetAll();
}

// Does nothing while a view exists. A document already there is reused, so after DestroyView a
// test can put a new view on the same document.
void ViewFixture::CreateView()
{
    if (view != nullptr)
        return;
    if (!doc)
        doc = std::make_unique<COrrelinDoc>();
    frame = new CFrameWnd;
    frame->resize(1600, 1200);
    // A frame without a pane area becomes the view's parent itself.
    QWidget* paneParent = frame->PaneArea() != nullptr ? frame->PaneArea() : static_cast<QWidget*>(frame);
    CCreateContext context;
    context.m_pCurrentDoc = doc.get();
    context.m_pCurrentFrame = frame;
    view = new COrrelinView;
    const BOOL created = view->Create(QString(), WS_CHILD | WS_VISIBLE, QRect(), paneParent, AFX_IDW_PANE_FIRST, &context);
    ASSERT_TRUE(created);
    frame->SetActiveView(view);
    frame->show();
}

void ViewFixture::StartView()
{
    CreateView();
    ASSERT_NE(view, nullptr);
    frame->InitialUpdateFrame(doc.get(), TRUE);
    // The start's connection follows the window's showing, from the event loop.
    ASSERT_TRUE(WaitUntil([this] { return !view->IsConnectPending(); }, 60000));
}

void ViewFixture::DestroyView()
{
    if (frame == nullptr)
        return;
    // The view is a child of the frame and is deleted with it, so its pointer is only cleared. The
    // document stays until TearDown.
    delete frame;
    frame = nullptr;
    view = nullptr;
}

QString ViewFixture::LastDatabase() const
{
    return app->GetProfileString(kSection, kEntry);
}

void ViewFixture::SetLastDatabase(const QString& name)
{
    app->WriteProfileString(kSection, kEntry, name);
}

QStringList ViewFixture::DataSourceEntries() const
{
    QStringList entries;
    for (int i = 0; i < view->m_comboDataSources->GetCount(); ++i)
        entries += view->m_comboDataSources->GetLBText(i);
    return entries;
}

QString ViewFixture::SelectedDataSource() const
{
    const int selected = view->m_comboDataSources->GetCurSel();
    // Nothing selected gives an empty string instead of a lookup with an invalid index.
    return selected == CB_ERR ? QString() : view->m_comboDataSources->GetLBText(selected);
}

QStringList ViewFixture::TableEntries() const
{
    QStringList entries;
    for (int i = 0; i < view->m_comboTables->GetCount(); ++i)
        entries += view->m_comboTables->GetLBText(i);
    return entries;
}

QString ViewFixture::Messages() const
{
    return view->m_editMessages->GetWindowText();
}

QStringList ViewFixture::BoxTexts() const
{
    QStringList texts;
    for (const MessageBoxRecord& box : recorder.boxes)
        texts += box.text;
    return texts;
}

// Searches the list of files mapped into this process. The kernel writes resolved paths there,
// while absoluteFilePath leaves symbolic links as they are, so `path` should be free of them. A
// listing that cannot be opened gives the same false as a library that is not loaded.
bool IsLibraryLoaded(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFileInfo(path).absoluteFilePath().toUtf8();
    return maps.readAll().contains(wanted);
}

int OpenDescriptorsInto(const QString& folder)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // Each entry is a symbolic link to what the descriptor has open. The added slash keeps out
        // neighbours: for "/tmp/a" it counts "/tmp/a/x" but not "/tmp/ab/x". `folder` therefore
        // comes without a trailing slash.
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(folder + u'/'))
            ++count;
    }
    return count;
}

int OpenDescriptorCount(const QString& path)
{
    // Link targets are resolved paths, so symbolic links in `path` have to be resolved before
    // comparing. Two descriptors open on the same file count as two.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == wanted)
            ++count;
    }
    return count;
}
