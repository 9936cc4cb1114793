#include "framework/framewnd.h"

#include "framework/afxres.h"
#include "framework/cmdui.h"
#include "framework/document.h"
#include "framework/exceptions.h"
#include "framework/messageservice.h"
#include "framework/stringtable.h"
#include "framework/view.h"
#include "framework/winapp.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <new>

namespace {

// The update pass runs at most this often while events keep arriving.
constexpr int kUpdateIntervalMs = 100;

// The frame's client area: the view with the pane id AFX_IDW_PANE_FIRST covers it; the
// other views keep their place (normally hidden).
class FramePane final : public QWidget {
public:
    explicit FramePane(QWidget* parent) : QWidget(parent) {}

    CView* FirstPane() const
    {
        for (QObject* child : children()) {
            auto* view = qobject_cast<CView*>(child);
            if (view != nullptr && view->GetDlgCtrlID() == AFX_IDW_PANE_FIRST)
                return view;
        }
        return nullptr;
    }

    void Arrange()
    {
        if (CView* view = FirstPane())
            view->setGeometry(rect());
    }

    QSize sizeHint() const override
    {
        const CView* view = FirstPane();
        return view != nullptr ? view->sizeHint() : QWidget::sizeHint();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Arrange();
    }
};

QRect AvailableGeometry(const QWidget* widget)
{
    QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

CFrameWnd::CFrameWnd()
{
    m_pPaneArea = new FramePane(this);
    setCentralWidget(m_pPaneArea);
    m_strIdleText = AfxLoadString(AFX_IDS_IDLEMESSAGE);

    MapCommandRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, [this](UINT id) { OnBarCheck(id); });
    MapUpdateRange(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });

    m_pUpdateTimer = new QTimer(this);
    m_pUpdateTimer->setSingleShot(true);
    connect(m_pUpdateTimer, &QTimer::timeout, this, [this] { OnAboutToBlock(); });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CFrameWnd::OnAboutToBlock);
}

CFrameWnd::~CFrameWnd()
{
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    m_pActiveView = nullptr;
    // The views go while the frame is still whole: they leave their document and
    // may still ask for their frame.
    delete m_pPaneArea;
    m_pPaneArea = nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    const QRect available = AvailableGeometry(this);
    if (cs.cx <= 0)
        cs.cx = available.width() * 2 / 3;
    if (cs.cy <= 0)
        cs.cy = available.height() * 2 / 3;
    return TRUE;
}

int CFrameWnd::OnCreate(CREATESTRUCT*)
{
    return 0;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId)
{
    if (m_bCreated)
        return FALSE;
    m_nIDResource = resourceId;
    CREATESTRUCT cs;
    if (!PreCreateWindow(cs))
        return FALSE;
    m_strTitle = AfxLoadString(resourceId).section(QLatin1Char('\n'), 0, 0);
    if (m_strTitle.isEmpty())
        m_strTitle = AfxGetAppTitle();
    setWindowTitle(m_strTitle);
    if (OnCreate(&cs) == -1)
        return FALSE;
    // The window system caps the size at what the screen can show. The window manager
    // places the window (and its title bar) unless a position was asked for; once it
    // has added its frame, KeepOnScreen fits the whole of it into the available area.
    const QRect available = AvailableGeometry(this);
    const QSize size(qBound(1, cs.cx, available.width()), qBound(1, cs.cy, available.height()));
    resize(size);
    if (cs.x != 0 || cs.y != 0)
        move(cs.x, cs.y);
    m_bPlacing = true;
    m_bCreated = true;
    SetMessageText(QString());
    return TRUE;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pActiveView;
    if (view == old)
        return;
    m_pActiveView = view;
    if (notify) {
        if (old != nullptr)
            old->OnActivateView(FALSE, view, old);
        if (view != nullptr)
            view->OnActivateView(TRUE, view, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_pActiveView != nullptr ? m_pActiveView->GetDocument() : nullptr;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (auto* pane = static_cast<FramePane*>(m_pPaneArea))
        pane->Arrange();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible)
{
    const QList<CView*> found = findChildren<CView*>();
    if (m_pActiveView == nullptr) {
        for (CView* view : found) {
            if (view->GetDlgCtrlID() == AFX_IDW_PANE_FIRST) {
                SetActiveView(view, FALSE);
                break;
            }
        }
    }
    // Every view, shown or hidden; one may destroy another meanwhile.
    QList<QPointer<CView>> views;
    for (CView* view : found)
        views.append(view);
    for (const QPointer<CView>& view : views) {
        if (view.isNull())
            continue;
        try {
            view->OnInitialUpdate();
        } catch (const CException& e) {
            e.ReportError();
        }
    }
    RecalcLayout(TRUE);
    if (makeVisible) {
        show();
        raise();
        activateWindow();
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    const QString title = m_strTitle.isEmpty() ? AfxGetAppTitle() : m_strTitle;
    CDocument* doc = GetActiveDocument();
    if (addToTitle && doc != nullptr && !doc->GetTitle().isEmpty())
        setWindowTitle(doc->GetTitle() + QStringLiteral(" - ") + title);
    else
        setWindowTitle(title);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, CCmdUI* ui)
{
    // The active view (and through it its document), the frame, the application.
    if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(id, ui))
        return TRUE;
    if (DispatchOwn(id, ui))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, ui) ? TRUE : FALSE;
}

BOOL CFrameWnd::SendCommand(UINT id)
{
    if (m_bBusy && id != ID_APP_EXIT)
        return TRUE;
    // Handlers guard themselves; this keeps a stray exception out of the event loop.
    try {
        return OnCmdMsg(id, nullptr);
    } catch (const CException& e) {
        e.ReportError();
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
    } catch (...) {
        CException().ReportError();
    }
    return TRUE;
}

bool CFrameWnd::UpdateAction(UINT id, QAction* action)
{
    bool enabled = false;
    CCmdUI ui(id);
    try {
        if (m_bBusy && id != ID_APP_EXIT) {
            // Nothing else may start while the task runs.
        } else if (OnCmdMsg(id, &ui)) {
            if (ui.m_bEnableChanged) {
                enabled = ui.m_bEnabled;
            } else {
                // An update handler that left the state alone: enabled when some target
                // has a command handler.
                CCmdUI probe(id);
                probe.m_bProbe = true;
                enabled = OnCmdMsg(id, &probe) != FALSE;
            }
        }
    } catch (...) {
        qWarning("the update handler of command %u failed", id);
        ui = CCmdUI(id);
        enabled = false;
    }
    if (action->isEnabled() != enabled)
        action->setEnabled(enabled);
    if (ui.m_bCheckChanged) {
        if (!action->isCheckable())
            action->setCheckable(true);
        if (action->isChecked() != (ui.m_nCheck != 0))
            action->setChecked(ui.m_nCheck != 0);
    }
    if (ui.m_bTextChanged && action->text() != ui.m_strText)
        action->setText(ui.m_strText);
    if (ui.m_bVisibleChanged && action->isVisible() != ui.m_bVisible)
        action->setVisible(ui.m_bVisible);
    return enabled;
}

void CFrameWnd::UpdateCommandUI()
{
    if (m_bInUpdate)
        return;
    m_bInUpdate = true;
    const QHash<UINT, QAction*> actions = m_actions;
    for (auto it = actions.cbegin(); it != actions.cend(); ++it)
        UpdateAction(it.key(), it.value());
    m_bInUpdate = false;
    m_lastUpdate.start();
}

void CFrameWnd::OnAboutToBlock()
{
    if (m_bInUpdate || !isVisible())
        return;
    if (!m_lastUpdate.isValid() || m_lastUpdate.elapsed() >= kUpdateIntervalMs) {
        UpdateCommandUI();
        return;
    }
    // Events keep coming: one more pass once the interval is over.
    if (!m_pUpdateTimer->isActive())
        m_pUpdateTimer->start(int(kUpdateIntervalMs - m_lastUpdate.elapsed()));
}

void CFrameWnd::ConnectMenuUpdates(QMenu* menu)
{
    if (menu != nullptr)
        connect(menu, &QMenu::aboutToShow, this, &CFrameWnd::UpdateCommandUI);
}

QAction* CFrameWnd::Action(UINT id)
{
    if (QAction* existing = m_actions.value(id))
        return existing;
    auto* action = new QAction(this);
    action->setData(id);
    const QStringList prompt = AfxLoadString(id).split(QLatin1Char('\n'));
    if (!prompt.constFirst().isEmpty())
        action->setStatusTip(prompt.constFirst());
    if (prompt.size() > 1 && !prompt.at(1).isEmpty())
        action->setToolTip(prompt.at(1));
    m_actions.insert(id, action);
    addAction(action);  // its shortcut works wherever the frame has focus
    connect(action, &QAction::triggered, this, [this, id, action] {
        // The state may be older than the last change: ask again before running.
        if (UpdateAction(id, action))
            SendCommand(id);
    });
    UpdateAction(id, action);
    return action;
}

BOOL CFrameWnd::PreTranslateMessage(QObject* target, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return FALSE;
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget == nullptr)
        widget = QApplication::focusWidget();
    if (widget == nullptr || widget->window() != this)
        return FALSE;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The same key on the keypad (Insert, Delete with Num Lock off) is the same accelerator.
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (!it.value()->shortcuts().contains(pressed))
            continue;
        const UINT id = it.key();
        QAction* action = it.value();
        // A text box would take its own edit keys; the command goes first.
        if (UpdateAction(id, action))
            SendCommand(id);
        return TRUE;
    }
    return FALSE;
}

QStatusBar* CFrameWnd::GetStatusBar() const
{
    return findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
}

QToolBar* CFrameWnd::GetToolBar() const
{
    const QList<QToolBar*> bars = findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolBar* bar : bars) {
        if (bar->property("dlgCtrlId").toUInt() == AFX_IDW_TOOLBAR)
            return bar;
    }
    return bars.isEmpty() ? nullptr : bars.constFirst();
}

void CFrameWnd::SetMessageText(const QString& text)
{
    QStatusBar* bar = GetStatusBar();
    if (bar == nullptr)
        return;
    bar->showMessage(text.isEmpty() ? m_strIdleText : text);
}

void CFrameWnd::SetStatementText(const QString& text)
{
    m_strStatementText = text;
    QStatusBar* bar = GetStatusBar();
    if (bar == nullptr)
        return;
    auto* pane = bar->findChild<QLabel*>(QStringLiteral("statementPane"), Qt::FindDirectChildrenOnly);
    if (pane == nullptr) {
        pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("statementPane"));
        pane->setAccessibleName(QStringLiteral("Statement"));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Before the indicators, which were added first.
        bar->insertPermanentWidget(0, pane);
    }
    pane->setText(text);
    pane->setVisible(!text.isEmpty());
    bar->setAccessibleDescription(text);
}

QString CFrameWnd::GetMessageText() const
{
    const QStatusBar* bar = GetStatusBar();
    return bar != nullptr ? bar->currentMessage() : QString();
}

void CFrameWnd::OnBarCheck(UINT id)
{
    QWidget* bar = id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(GetToolBar()) : GetStatusBar();
    if (bar != nullptr)
        bar->setVisible(bar->isHidden());
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui)
{
    const QWidget* bar = ui->m_nID == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(GetToolBar()) : GetStatusBar();
    ui->Enable(bar != nullptr);
    ui->SetCheck(bar != nullptr && !bar->isHidden() ? 1 : 0);
}

bool CFrameWnd::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Menu prompts go to the message pane; leaving them brings the idle text back.
        // (QMainWindow would make a status bar where the frame has none.)
        SetMessageText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    const bool result = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        KeepOnScreen();
        break;
    default:
        break;
    }
    return result;
}

void CFrameWnd::KeepOnScreen()
{
    if (!m_bPlacing || !isVisible() || windowHandle() == nullptr || isMaximized() || isFullScreen())
        return;
    // The window manager's frame is known once it has reparented the window (a move
    // follows); until then the frame geometry is the client's.
    if (!windowHandle()->frameMargins().isNull())
        m_bPlacing = false;
    const QRect available = AvailableGeometry(this);
    const QRect outer = frameGeometry();
    if (available.contains(outer))
        return;
    const QSize decoration = outer.size() - size();
    const QSize inner = size().boundedTo(available.size() - decoration);
    resize(inner);
    const QSize whole = inner + decoration;
    move(qBound(available.left(), outer.left(), available.right() + 1 - whole.width()),
         qBound(available.top(), outer.top(), available.bottom() + 1 - whole.height()));
}

void CFrameWnd::BeginBusy(std::function<void()> cancel)
{
    m_bBusy = true;
    m_bCloseWhenIdle = false;
    m_cancelBusy = std::move(cancel);
    UpdateCommandUI();
}

void CFrameWnd::EndBusy()
{
    if (!m_bBusy)
        return;
    m_bBusy = false;
    m_cancelBusy = nullptr;
    UpdateCommandUI();
    if (m_bCloseWhenIdle) {
        // The task's caller is still on the stack: close once it has returned.
        m_bCloseWhenIdle = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    if (m_bBusy) {
        m_bCloseWhenIdle = true;
        if (m_cancelBusy)
            m_cancelBusy();
        event->ignore();
        return;
    }
    CDocument* doc = GetActiveDocument();
    if (doc == nullptr) {
        for (CView* view : findChildren<CView*>()) {
            if (view->GetDocument() != nullptr) {
                doc = view->GetDocument();
                break;
            }
        }
    }
    if (doc != nullptr) {
        bool keepOpen = false;
        try {
            keepOpen = !doc->SaveModified();
        } catch (const CException& e) {
            e.ReportError();
            keepOpen = true;
        }
        if (keepOpen) {
            event->ignore();
            return;
        }
        try {
            doc->OnCloseDocument();
        } catch (const CException& e) {
            e.ReportError();
        }
    }
    event->accept();
    QMainWindow::closeEvent(event);
    // Windows the frame owns (a modeless dialog) go with it, so that closing the main
    // frame ends the program.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible() && !child->isModal())
            child->close();
    }
}
