// COrrelinView: printing the query text.

#include "query/correlinview.h"

#include "common/guarded.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/print/dc.h"
#include "framework/print/printinfo.h"

#include <cstring>

namespace {

constexpr char kFaceName[] = "Arial";
constexpr LONG kHeaderFontHeight = 200;
constexpr LONG kBodyFontHeight = 75;
constexpr CRect kHeadingRect{400, 200, 4500, 450};
constexpr CRect kHeaderRect{400, 500, 4500, 1000};
constexpr CRect kBodyRect{600, 1200, 4500, 8000};

// Selects the device context's earlier font back when the page is done (or an exception
// leaves it), so that no font is released while it is still selected.
class FontRestorer final {
public:
    explicit FontRestorer(CDC* dc) : m_pDC(dc) {}
    ~FontRestorer()
    {
        if (m_pOld != nullptr)
            m_pDC->SelectObject(m_pOld);
    }
    FontRestorer(const FontRestorer&) = delete;
    FontRestorer& operator=(const FontRestorer&) = delete;

    // Selects `font` when it was made.
    void Select(CFont& font, BOOL made)
    {
        if (!made)
            return;
        CFont* previous = m_pDC->SelectObject(&font);
        if (m_pOld == nullptr)
            m_pOld = previous;
    }

private:
    CDC* m_pDC;
    CFont* m_pOld = nullptr;
};

LOGFONT ArialFont(LONG height)
{
    LOGFONT logFont;
    logFont.lfHeight = height;
    std::strncpy(logFont.lfFaceName, kFaceName, LF_FACESIZE - 1);
    return logFont;
}

}  // namespace

BOOL COrrelinView::OnPreparePrinting(CPrintInfo* info)
{
    return GuardedResult(kUnhandledError, BOOL(FALSE), [&]() -> BOOL {
        info->SetMinPage(1);
        info->SetMaxPage(2);
        return DoPreparePrinting(info);
    });
}

void COrrelinView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void COrrelinView::OnEndPrinting(CDC*, CPrintInfo*) {}

void COrrelinView::OnPrint(CDC* dc, CPrintInfo*)
{
    Guarded(kUnhandledError, [&] {
        UpdateData(TRUE);

        // Declared before the restorer: released only after the earlier font is back.
        CFont headerFont;
        CFont bodyFont;
        FontRestorer fonts(dc);

        const LOGFONT headerLogFont = ArialFont(kHeaderFontHeight);
        fonts.Select(headerFont, headerFont.CreateFontIndirect(&headerLogFont));

        const QString dataSource = m_comboDataSources != nullptr ? m_comboDataSources->GetWindowText() : QString();
        dc->DrawText(QStringLiteral("Orrelin Text"), kHeadingRect, 0);

        const QString title = GetDocument() != nullptr ? GetDocument()->GetTitle() : QString();
        const QString header = QStringLiteral("Title: ") + title + QStringLiteral("\n") + QStringLiteral("Database: ")
                               + dataSource;
        dc->DrawText(header, kHeaderRect, 0);

        dc->MoveTo(kHeaderRect.left, kHeaderRect.bottom);
        dc->LineTo(kHeaderRect.right, kHeaderRect.bottom);

        dc->SetTextAlign(TA_LEFT);

        const LOGFONT bodyLogFont = ArialFont(kBodyFontHeight);
        fonts.Select(bodyFont, bodyFont.CreateFontIndirect(&bodyLogFont));

        // The query box itself keeps its line breaks; the page shows each as a blank.
        QString body = m_strQuery;
        body.replace(QStringLiteral("\n"), QStringLiteral(" "));
        body.replace(QStringLiteral("\r"), QStringLiteral(" "));
        dc->DrawText(body, kBodyRect, DT_WORDBREAK);
    });
}
