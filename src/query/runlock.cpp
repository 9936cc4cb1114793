/*
 * Keeps input away from a set of widgets for the length of a run while the ways to cancel it stay
 * open. The constructor installs the filter, makes the frame busy and adds an Esc shortcut and a
 * status bar button; these two and the frame's own callback all end in Cancel(). The destructor
 * undoes it all, and EndCancel() can take the cancel part away earlier.
 */
#include "query/runlock.h"

#include "framework/framewnd.h"

#include <QEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>

RunLock::RunLock(CFrameWnd* frame, const std::vector<QWidget*>& locked, std::function<void()> cancel)
    : m_pFrame(frame), m_cancel(std::move(cancel))
{
    // A filter on a parent does not see the events sent to its children, so every descendant
    // present now gets its own.
    for (QWidget* w : locked) {
        if (w == nullptr)
            continue;
        m_locked.emplace_back(w);
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>()) {
            m_locked.emplace_back(child);
            child->installEventFilter(this);
        }
    }
    if (m_pFrame == nullptr)
        return;
    m_pFrame->BeginBusy([this] { Cancel(); });
    m_pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), m_pFrame, nullptr, nullptr, Qt::WindowShortcut);
    connect(m_pEscape, &QShortcut::activated, this, &RunLock::Cancel);
    if (QStatusBar* bar = m_pFrame->GetStatusBar()) {
        m_pButton = new QPushButton(tr("Cancel"), bar);
        m_pButton->setObjectName(QStringLiteral("cancelRun"));
        m_pButton->setFocusPolicy(Qt::NoFocus);
        // The bar keeps its height while the button shows: a taller bar would shrink the
        // form under the run and bring up its scroll bars.
        m_pBar = bar;
        // Saved first, because setFixedHeight() overwrites both limits.
        m_nBarMinimum = bar->minimumHeight();
        m_nBarMaximum = bar->maximumHeight();
        bar->setFixedHeight(bar->height());
        // Never lower than a line of text: 22 inside and a font of 15 give 20, 14 inside gives 15.
        m_pButton->setMaximumHeight(std::max(bar->contentsRect().height() - 2, m_pButton->fontMetrics().height()));
        connect(m_pButton, &QPushButton::clicked, this, &RunLock::Cancel);
        // The message pane (the row counter) fills the bar's left part; the button follows it.
        bar->insertPermanentWidget(0, m_pButton);
    }
}

RunLock::~RunLock()
{
    for (const QPointer<QWidget>& w : m_locked) {
        if (w != nullptr)
            w->removeEventFilter(this);
    }
    EndCancel();
    if (m_pFrame != nullptr)
        m_pFrame->EndBusy();
}

// The destructor calls this again: by then the deleted button and shortcut read as null and m_pBar
// is reset, so nothing is undone twice.
void RunLock::EndCancel()
{
    m_cancel = nullptr;
    delete m_pButton;
    if (m_pBar != nullptr) {
        m_pBar->setMinimumHeight(m_nBarMinimum);
        m_pBar->setMaximumHeight(m_nBarMaximum);
        m_pBar = nullptr;
    }
    delete m_pEscape;
}

void RunLock::Cancel()
{
    // The callback given to BeginBusy() can still arrive after EndCancel(), and calling an empty
    // std::function would throw.
    if (m_cancel)
        m_cancel();
}

bool RunLock::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:  // so that the widget's own keys do not win over Esc
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
