#pragma once

#include "framework/afx.h"

#include <QBasicTimer>
#include <QPixmap>
#include <QWidget>

class QEvent;

// The start-up picture: a frameless window in the middle of the screen that goes away
// after 1.5 s or at the first key or mouse-button press. Its owner (the frame) is its
// transient parent, and it stays above it while it shows. At most one exists; it deletes
// itself once hidden, or with its owner.
class CSplashWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSplashWindow)
public:
    static constexpr int kTimerInterval = 1500;  // timer 1, ms

    ~CSplashWindow() override;

    static void EnableSplash(BOOL enable);
    static void ShowSplash(QWidget* owner);
    // Sees queued key and mouse presses first; TRUE when one was used up to hide the splash.
    static BOOL FilterAppMessage(QObject* target, QEvent* event);
    void HideSplash();

    static CSplashWindow* Current() { return s_pSplashWindow; }
    static BOOL IsEnabled() { return s_bSplashEnabled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit CSplashWindow(QWidget* owner);
    bool Create(QWidget* owner);

    QPixmap m_bitmap;
    QBasicTimer m_timer;

    static CSplashWindow* s_pSplashWindow;
    static BOOL s_bSplashEnabled;
};
