#include "app/splashwindow.h"

#include "common/resource.h"
#include "framework/winapp.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

CSplashWindow* CSplashWindow::s_pSplashWindow = nullptr;
BOOL CSplashWindow::s_bSplashEnabled = FALSE;

// Owned by the frame and kept above it: the frame maps after the splash, and a window
// manager may put a newly mapped window over an owned one.
CSplashWindow::CSplashWindow(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

CSplashWindow::~CSplashWindow()
{
    if (s_pSplashWindow == this)
        s_pSplashWindow = nullptr;
}

void CSplashWindow::EnableSplash(BOOL enable)
{
    s_bSplashEnabled = enable;
}

void CSplashWindow::ShowSplash(QWidget* owner)
{
    if (!s_bSplashEnabled || s_pSplashWindow != nullptr)
        return;
    s_pSplashWindow = new CSplashWindow(owner);
    if (!s_pSplashWindow->Create(owner)) {
        delete s_pSplashWindow;  // clears s_pSplashWindow
        return;
    }
    s_pSplashWindow->repaint();
}

bool CSplashWindow::Create(QWidget* owner)
{
    if (!m_bitmap.load(QStringLiteral(":/images/%1.png").arg(IDB_SPLASH)))
        return false;
    setFixedSize(m_bitmap.size());
    // The owner is not on screen yet: centre in the work area of the screen it will use.
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect frame(QPoint(0, 0), m_bitmap.size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (owner != nullptr) {
        // The owner's window exists before it shows, so that the window manager learns
        // who owns the splash from the start.
        QWidget* ownerWindow = owner->window();
        ownerWindow->winId();
        winId();
        if (windowHandle() != nullptr)
            windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    show();
    if (!isVisible())
        return false;
    m_timer.start(kTimerInterval, this);
    return true;
}

void CSplashWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (painter.isActive())
        painter.drawPixmap(0, 0, m_bitmap);
}

void CSplashWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        HideSplash();
    else
        QWidget::timerEvent(event);
}

void CSplashWindow::HideSplash()
{
    if (s_pSplashWindow == this)
        s_pSplashWindow = nullptr;
    m_timer.stop();
    close();  // WA_DeleteOnClose: deleted once the event that hid it is done with
    if (QWidget* main = AfxGetMainWnd(); main != nullptr && main->isVisible())
        main->repaint();
}

BOOL CSplashWindow::FilterAppMessage(QObject* /*target*/, QEvent* event)
{
    if (s_pSplashWindow == nullptr || event == nullptr)
        return FALSE;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        s_pSplashWindow->HideSplash();
        return TRUE;
    default:
        return FALSE;
    }
}
