#pragma once

#include <QElapsedTimer>
#include <QPointer>

class CFrameWnd;

// The number of rows fetched so far, in the frame's status-bar message pane, a few times a
// second while a run fetches (the window's event loop runs meanwhile). The idle text comes
// back when the progress ends.
class FetchProgress final {
public:
    explicit FetchProgress(CFrameWnd* frame);
    ~FetchProgress();
    FetchProgress(const FetchProgress&) = delete;
    FetchProgress& operator=(const FetchProgress&) = delete;

    // Shows `rows` unless the count was shown less than a moment ago.
    void Show(int rows);

private:
    QPointer<CFrameWnd> m_pFrame;
    QElapsedTimer m_timer;
    qint64 m_nLastShown = 0;
    bool m_bShown = false;
};
