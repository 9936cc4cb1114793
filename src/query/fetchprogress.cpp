/*
 * Throttles row-count messages by elapsed time and clears the pane only if one was shown.
 */
#include "query/fetchprogress.h"

#include "framework/framewnd.h"

namespace {
constexpr qint64 kIntervalMs = 250;
}

FetchProgress::FetchProgress(CFrameWnd* frame) : m_pFrame(frame)
{
    m_timer.start();
}

FetchProgress::~FetchProgress()
{
    // The QPointer is null if the frame died first.
    if (m_bShown && m_pFrame != nullptr)
        m_pFrame->SetMessageText(QString());
}

void FetchProgress::Show(int rows)
{
    if (m_pFrame == nullptr)
        return;
    const qint64 now = m_timer.elapsed();
    // m_nLastShown starts at 0, so calls in the first 250 ms show nothing.
    if (now - m_nLastShown < kIntervalMs)
        return;
    m_nLastShown = now;
    m_bShown = true;
    m_pFrame->SetMessageText(QStringLiteral("Fetching rows: %1").arg(rows));
}
