#pragma once

#include <QElapsedTimer>
#include <QPointer>

class CFrameWnd;

// The number of rows fetched so far, in the frame's status-bar message pane, repainted a
// few times a second. No events are processed, so nothing can start while a run fetches.
// The idle text comes back when the progress ends.
class FetchProgress final {
public:
    explicit FetchProgress(CFrameWnd* frame);
    ~FetchProgress();
    FetchProgress(const FetchProgress&) = delete;
    FetchProgress& operator=(const FetchProgress&) = delete;

    void Step(int rows)
    {
        // Looking at the clock every row would cost more than the rest of the bookkeeping.
        if ((rows & 1023) == 0)
            Show(rows);
    }

private:
    void Show(int rows);

    QPointer<CFrameWnd> m_pFrame;
    QElapsedTimer m_timer;
    qint64 m_nLastShown = 0;
    bool m_bShown = false;
};
