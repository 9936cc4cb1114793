/*
 * Builds the frame's menus, shortcuts, toolbar and status bar from resource tables when the window
 * is created, then handles its events. Creation goes through OnCreate, which stops at the first
 * part that fails and installs an application-wide event filter once they all exist. That filter
 * drives help mode and the lock panes: a click or key ends the mode, and a lock or modifier key
 * release re-reads the lights. The first showing restores the saved window placement and an
 * accepted close writes it back. Dropped files pass one shared test on entering and on dropping
 * before the application opens them.
 */
#include "app/mainframe.h"

#include "common/guarded.h"
#include "app/helpwindow.h"
#include "app/lockindicators.h"
#include "app/resourcetables.h"
#include "app/splashwindow.h"
#include "app/windowplacement.h"
#include "framework/afxres.h"
#include "framework/doctemplate.h"
#include "framework/stringtable.h"
#include "framework/winapp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace {

// This order is shared with m_pIndicators and with the on[] array in UpdateLockIndicators;
// reordering one alone would light the wrong pane.
constexpr UINT kIndicatorIds[3] = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// The document's file extension (".orv").
QString DocumentExtension()
{
    // Stays empty when there is no application object or no document template yet; DroppedFile
    // then takes nothing.
    QString extension;
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->GetDocTemplate() != nullptr)
        app->GetDocTemplate()->GetDocString(extension, CDocTemplate::filterExt);
    return extension;
}

// The first local document file among dropped data, or empty: a file of another kind
// is not taken.
QString DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return QString();
    // An empty extension must stop here, because endsWith with an empty string is true for any
    // name and every dropped file would pass.
    const QString extension = DocumentExtension();
    if (extension.isEmpty())
        return QString();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // isFile turns away a folder that happens to be named like a document. The comparison
        // ignores case, so with ".orv" both "a.orv" and "A.ORV" match.
        if (info.isFile() && info.fileName().endsWith(extension, Qt::CaseInsensitive))
            return info.filePath();
    }
    return QString();
}

// Lock keys count as modifiers here. The event filter relies on this twice: pressing one does not
// end help mode, and releasing one refreshes the indicators.
bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

CMainFrame::CMainFrame()
{
    MapCommand(ID_HELP_FINDER, [this] { OnHelpFinder(); });
    MapCommand(ID_DEFAULT_HELP, [this] { OnHelpFinder(); });
    MapCommand(ID_HELP, [this] { OnHelp(); });
    MapCommand(ID_CONTEXT_HELP, [this] { OnContextHelp(); });
    // Pane keys act only inside a splitter; this frame has none.
    MapCommand(ID_NEXT_PANE, [] {});
    MapCommand(ID_PREV_PANE, [] {});
}

CMainFrame::~CMainFrame()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    // Override cursors form a stack in Qt, so the one pushed by OnContextHelp is popped only if
    // help mode is still on; otherwise the pop could take somebody else's.
    if (m_bHelpMode)
        QApplication::restoreOverrideCursor();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Written after the base call, so these values win over any size the base class put there.
    cs.cx = kFrameRequest;
    cs.cy = kFrameRequest;
    return TRUE;
}

int CMainFrame::OnCreate(CREATESTRUCT* cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!CreateMenus())
        return -1;
    CreateAccelerators();
    if (!CreateToolBar())
        return -1;
    if (!CreateStatusBar())
        return -1;
    // Installed on the application object, the filter sees events bound for other widgets too,
    // before they do. It comes after the bars are built, so the panes it updates already exist.
    qApp->installEventFilter(this);
    UpdateLockIndicators();
    CSplashWindow::ShowSplash(this);
    return 0;
}

QAction* CMainFrame::CommandAction(UINT id, const QString& menuText)
{
    QAction* action = Action(id);  // prompt and tooltip come with it
    // Callers that pass no text, such as the accelerators and the toolbar, leave the action's
    // present text alone.
    if (!menuText.isEmpty())
        action->setText(menuText);
    return action;
}

BOOL CMainFrame::CreateMenus()
{
    const QList<MenuEntry> entries = LoadMenuTable();
    // The first entry has to be a pop-up, since the other kinds use `menu`, which is null until
    // one has been added.
    if (entries.isEmpty() || entries.first().kind != MenuEntry::Popup)
        return FALSE;
    QMenu* menu = nullptr;
    QList<QMenu*> outer;  // the pop-ups a submenu is inside
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Popup:
            // A new top-level pop-up starts with no nesting, even if the previous one left a
            // submenu open.
            outer.clear();
            menu = menuBar()->addMenu(entry.text);
            ConnectMenuUpdates(menu);
            break;
        case MenuEntry::Submenu:
            // The enclosing menu is pushed before descending. For Popup A, Submenu B, EndSubmenu,
            // `outer` goes from empty to [A] and back, and later items land in A again.
            outer.append(menu);
            menu = menu->addMenu(entry.text);
            ConnectMenuUpdates(menu);
            break;
        case MenuEntry::EndSubmenu:
            // An EndSubmenu without an open submenu is ignored and `menu` stays where it was.
            if (!outer.isEmpty())
                menu = outer.takeLast();
            break;
        case MenuEntry::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Item: {
            QAction* action = CommandAction(entry.id, entry.text);
            if (entry.grayed || entry.inactive)
                action->setEnabled(false);
            if (entry.id == ID_VIEW_TOOLBAR || entry.id == ID_VIEW_STATUS_BAR)
                action->setCheckable(true);
            menu->addAction(action);
            if (entry.id == ID_FILE_MRU_FILE1) {
                // The placeholder and up to three more files follow each other; the update
                // pass shows the recent-file list in them.
                m_pRecentFiles[0] = action;
                // The three extra commands take the ids right after ID_FILE_MRU_FILE1, so those
                // ids must stay consecutive. They start hidden.
                for (UINT i = 1; i < 4; ++i) {
                    m_pRecentFiles[i] = CommandAction(ID_FILE_MRU_FILE1 + i);
                    m_pRecentFiles[i]->setVisible(false);
                    menu->addAction(m_pRecentFiles[i]);
                }
            }
            break;
        }
        }
    }
    return TRUE;
}

void CMainFrame::CreateAccelerators()
{
    // setShortcuts replaces an action's whole list, so the keys are gathered per command first:
    // two rows for one id give one call with both keys. `order` keeps the table's sequence, which
    // a QHash does not.
    QList<UINT> order;
    QHash<UINT, QList<QKeySequence>> keys;
    for (const AcceleratorEntry& entry : LoadAcceleratorTable()) {
        if (!keys.contains(entry.id))
            order.append(entry.id);
        keys[entry.id].append(entry.key);
    }
    for (UINT id : order) {
        QAction* action = CommandAction(id);
        action->setShortcuts(keys.value(id));
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

BOOL CMainFrame::CreateToolBar()
{
    const QList<ToolBarEntry> entries = LoadToolBarTable();
    if (entries.isEmpty())
        return FALSE;
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setProperty("dlgCtrlId", int(AFX_IDW_TOOLBAR));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (const ToolBarEntry& entry : entries) {
        if (entry.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        // A picture that fails to load fails the whole toolbar, and through OnCreate the frame's
        // creation. The toolbar made so far is the frame's child and goes with it.
        const QPixmap picture(entry.picture);
        if (picture.isNull())
            return FALSE;
        QAction* action = CommandAction(entry.id);
        action->setIcon(QIcon(picture));
        m_toolBar->addAction(action);
        // A picture alone says nothing to a screen reader: the button is named by its
        // command, without the shortcut the menu shows.
        if (QWidget* button = m_toolBar->widgetForAction(action)) {
            // A text such as "&Open\tCtrl+O" becomes "Open": the part before the tab, without the
            // mnemonic mark.
            QString name = action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
            if (name.isEmpty())
                name = action->toolTip();
            button->setAccessibleName(name);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return TRUE;
}

BOOL CMainFrame::CreateStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusbar"));
    m_statusBar->setProperty("dlgCtrlId", int(AFX_IDW_STATUS_BAR));
    setStatusBar(m_statusBar);
    for (int i = 0; i < 3; ++i) {
        const UINT id = kIndicatorIds[i];
        const QString text = AfxLoadString(id);
        if (text.isEmpty())
            return FALSE;
        auto* pane = new QLabel(m_statusBar);
        pane->setObjectName(QString::number(id));
        // The label starts out blank; its caption is kept in this property, from which
        // UpdateLockIndicators takes it when the lock is on.
        pane->setProperty("indicatorText", text);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Width is reserved for the caption plus 10 pixels, so the status bar does not shift when
        // a pane turns blank.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 10);
        m_statusBar->addPermanentWidget(pane);
        m_pIndicators[i] = pane;
    }
    SetIdleText(AfxLoadString(AFX_IDS_IDLEMESSAGE));
    SetMessageText(QString());
    return TRUE;
}

QLabel* CMainFrame::GetIndicator(UINT id) const
{
    for (int i = 0; i < 3; ++i) {
        if (kIndicatorIds[i] == id)
            return m_pIndicators[i];
    }
    return nullptr;
}

void CMainFrame::UpdateLockIndicators()
{
    const std::optional<LockState> state = QueryLockState();
    // An unknown state counts as all locks off, which blanks the three panes.
    const bool on[3] = {state && state->capsLock, state && state->numLock, state && state->scrollLock};
    for (int i = 0; i < 3; ++i) {
        if (m_pIndicators[i] != nullptr)
            m_pIndicators[i]->setText(on[i] ? m_pIndicators[i]->property("indicatorText").toString() : QString());
    }
}

void CMainFrame::OnHelp()
{
    Guarded(kUnhandledError, [this] {
        // The window is made at the first request and reused afterwards.
        if (m_pHelpWindow == nullptr)
            m_pHelpWindow = new CHelpWindow(this);
        m_pHelpWindow->ShowTopics();
    });
}

void CMainFrame::OnHelpFinder()
{
    OnHelp();
}

void CMainFrame::OnContextHelp()
{
    // Entering twice would save the help prompt as the idle text to restore, and push a second
    // cursor that LeaveHelpMode pops only once.
    if (m_bHelpMode)
        return;
    m_bHelpMode = TRUE;
    m_strSavedIdleText = m_strIdleText;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    SetIdleText(AfxLoadString(AFX_IDS_HELPMODEMESSAGE));
    SetMessageText(QString());
}

void CMainFrame::LeaveHelpMode()
{
    if (!m_bHelpMode)
        return;
    m_bHelpMode = FALSE;
    QApplication::restoreOverrideCursor();
    SetIdleText(m_strSavedIdleText);
    SetMessageText(QString());
}

// Returning true swallows the event, so the key or click that ends help mode does not also type
// into or press the widget beneath it.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (m_bHelpMode && !IsModifierKey(static_cast<QKeyEvent*>(event)->key())) {
            LeaveHelpMode();  // Escape or any other key ends help mode without help
            return true;
        }
        break;
    case QEvent::KeyRelease:
        if (IsModifierKey(static_cast<QKeyEvent*>(event)->key()))
            UpdateLockIndicators();
        break;
    case QEvent::ApplicationStateChange:
        // Locks may have been switched while another program had the keyboard, with no key release
        // seen here, so they are read again when the application's state changes.
        UpdateLockIndicators();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        if (m_bHelpMode) {
            // The click picks the object to get help on: our help page covers them all.
            LeaveHelpMode();
            OnHelp();
            return true;
        }
        break;
    default:
        break;
    }
    return CFrameWnd::eventFilter(watched, event);
}

void CMainFrame::setVisible(bool visible)
{
    if (visible && !m_bPlaced) {
        // Set before the placement is applied, so a nested call to setVisible does not start it
        // again. If nothing could be read, the frame keeps its size and is not placed later
        // either.
        m_bPlaced = true;
        Guarded(kUnhandledError, [this] {
            CWindowPlacement placement;
            if (CWinApp* app = AfxGetApp(); app != nullptr && CWindowPlacement::Read(*app, placement))
                placement.ApplyTo(*this);
        });
    }
    CFrameWnd::setVisible(visible);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CFrameWnd::closeEvent(event);
    // The base class decides first. A refused close writes nothing, nor does a frame that was
    // never shown, whose geometry would otherwise replace the stored one.
    if (!event->isAccepted() || !m_bPlaced)
        return;
    Guarded(kUnhandledError, [this] {
        if (CWinApp* app = AfxGetApp())
            CWindowPlacement::Write(*app, CWindowPlacement::Of(*this));
    });
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // The data is tested again with the same function as on entering, and this call also yields
    // the path: the first match, even if several files were dropped.
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    activateWindow();
    Guarded(kUnhandledError, [&] {
        if (CWinApp* app = AfxGetApp())
            app->OpenDocumentFile(path);
    });
}
