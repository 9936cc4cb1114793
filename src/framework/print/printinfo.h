#pragma once

#include "framework/afx.h"

#include <QRect>

class QPrinter;

// One print job as the view's printing steps see it: the page range offered in the
// print dialog, the pages chosen, the page being drawn.
class CPrintInfo final {
public:
    CPrintInfo() = default;
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT page) { m_nMinPage = page; }
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The pages to print: the whole range unless the dialog chose fewer.
    UINT GetFromPage() const { return m_nFromPage != 0 ? m_nFromPage : m_nMinPage; }
    UINT GetToPage() const { return m_nToPage != 0 ? m_nToPage : m_nMaxPage; }
    void SetPageChoice(UINT from, UINT to)
    {
        m_nFromPage = from;
        m_nToPage = to;
    }

    QPrinter* m_pPrinter = nullptr;  // the printer the job goes to
    BOOL m_bDirect = FALSE;          // no print dialog
    BOOL m_bPreview = FALSE;         // drawn into the preview
    BOOL m_bContinuePrinting = TRUE; // a step may end the job early
    UINT m_nCurPage = 1;
    QRect m_rectDraw;                // the page's printable area, in device pixels

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 0;
    UINT m_nToPage = 0;
};
