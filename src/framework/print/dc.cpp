/*
 * Draws text and lines through a QPainter with the calls of a Windows device context. A CFont only
 * holds its description; SelectObject turns that into a Qt font for the painter's device and keeps
 * the result, which DrawText uses both for drawing and for its line height. The context keeps a
 * plain pointer to the selected font and does not own it, so the font must stay alive while it is
 * selected. Without an active painter the drawing calls return 0 or FALSE.
 */
#include "framework/print/dc.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <cstring>

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (logFont == nullptr || m_bCreated)
        return FALSE;
    // The name must end inside the array, because RealizeFont reads it as a C string and would
    // otherwise run past the end.
    if (std::memchr(logFont->lfFaceName, 0, LF_FACESIZE) == nullptr)
        return FALSE;
    m_logFont = *logFont;
    m_bCreated = true;
    return TRUE;
}

BOOL CFont::DeleteObject()
{
    if (!m_bCreated)
        return FALSE;
    m_bCreated = false;
    m_logFont = LOGFONT();
    return TRUE;
}

CDC::CDC(QPainter* painter) : m_pPainter(painter), m_pDefaultFont(std::make_unique<CFont>())
{
    m_pFont = m_pDefaultFont.get();
    if (m_pPainter != nullptr)
        m_realizedFont = m_pPainter->font();
}

CDC::~CDC() = default;

QFont CDC::RealizeFont(const CFont& font) const
{
    const LOGFONT& lf = font.GetLogFont();
    QFont result(QString::fromLatin1(lf.lfFaceName));
    result.setStyleHint(QFont::AnyStyle, QFont::PreferOutline);
    if (lf.lfWeight > 0)
        result.setWeight(QFont::Weight(qBound(1, int(lf.lfWeight), 1000)));
    result.setItalic(lf.lfItalic != 0);
    result.setUnderline(lf.lfUnderline != 0);
    result.setStrikeOut(lf.lfStrikeOut != 0);
    // Sizes are in device pixels. A point size carries the fraction a pixel size cannot.
    QPaintDevice* device = m_pPainter != nullptr ? m_pPainter->device() : nullptr;
    // Without a device the resolution counts as 72 dpi, where one point equals one pixel.
    const qreal dpi = device != nullptr && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    qreal pixels = 0;
    if (lf.lfHeight < 0) {
        pixels = -qreal(lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // The cell (ascent + descent) is a fixed share of the em for a given face.
        QFont probe(result);
        // Measuring at 1000 pixels keeps rounding small. If ascent plus descent come to 1200
        // there, a cell height of 60 gives 60 * 1000 / 1200 = 50 pixels, which at 600 dpi is 50 *
        // 72 / 600 = 6 points.
        probe.setPixelSize(1000);
        const QFontMetricsF metrics(probe);
        const qreal cell = metrics.ascent() + metrics.descent();
        pixels = cell > 0 ? qreal(lf.lfHeight) * 1000.0 / cell : qreal(lf.lfHeight);
    }
    if (pixels > 0)
        result.setPointSizeF(pixels * 72.0 / dpi);
    else if (m_pPainter != nullptr)
        result.setPointSizeF(m_pPainter->font().pointSizeF());
    return result;
}

CFont* CDC::SelectObject(CFont* font)
{
    // The default font never counts as created, yet it must be accepted, so that a caller can put
    // back what the first SelectObject returned.
    if (font == nullptr || (font != m_pDefaultFont.get() && !font->IsCreated()))
        return nullptr;
    CFont* old = m_pFont;
    m_pFont = font;
    if (font == m_pDefaultFont.get())
        m_realizedFont = m_pPainter != nullptr ? m_pPainter->font() : QFont();
    else
        m_realizedFont = RealizeFont(*font);
    return old;
}

int CDC::DrawText(const QString& text, const CRect& rect, UINT format)
{
    if (m_pPainter == nullptr || !m_pPainter->isActive())
        return 0;
    QPainter& painter = *m_pPainter;
    // The font and the clip set below hold for this call only; an existing clip is narrowed, not
    // replaced.
    painter.save();
    painter.setFont(m_realizedFont);
    const QRectF box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if ((format & DT_NOCLIP) == 0)
        painter.setClipRect(box, Qt::IntersectClip);

    QStringList paragraphs;
    if ((format & DT_SINGLELINE) != 0)
        paragraphs << QString(text).remove(u'\r').replace(u'\n', u' ');
    else
        paragraphs = QString(text).remove(u'\r').split(u'\n');

    const bool wrap = (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0;
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    const qreal lineHeight = QFontMetricsF(m_realizedFont, painter.device()).height();
    qreal y = box.top();
    for (const QString& paragraph : paragraphs) {
        // Only the top of a line is tested, with or without clipping. In a box 100 high with lines
        // of 30, the tops 0, 30, 60 and 90 all pass, so four lines are drawn and 120 is returned.
        if (y >= box.bottom())
            break;
        QTextLayout layout(paragraph, m_realizedFont, painter.device());
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // An unwrapped line gets a width it will hardly reach; alignment then goes by the
            // natural width, not by this one.
            line.setLineWidth(wrap ? box.width() : 1.0e7);
            line.setPosition(QPointF(0, 0));
            lines.append(line);
        }
        layout.endLayout();
        for (const QTextLine& line : lines) {
            if (y >= box.bottom())
                break;
            qreal x = box.left();
            if ((format & DT_RIGHT) != 0)
                x = box.right() - line.naturalTextWidth();
            else if ((format & DT_CENTER) != 0)
                x = box.left() + (box.width() - line.naturalTextWidth()) / 2;
            line.draw(&painter, QPointF(x, y));
            y += lineHeight;
        }
    }
    painter.restore();
    return int(y - box.top() + 0.5);
}

QPoint CDC::MoveTo(int x, int y)
{
    const QPoint old = m_position;
    m_position = QPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    if (m_pPainter == nullptr || !m_pPainter->isActive())
        return FALSE;
    m_pPainter->drawLine(m_position, QPoint(x, y));
    // The pen stays at the end point, so successive calls draw a connected line.
    m_position = QPoint(x, y);
    return TRUE;
}

UINT CDC::SetTextAlign(UINT flags)
{
    const UINT old = m_nTextAlign;
    m_nTextAlign = flags;
    return old;
}

int CDC::SetMapMode(int mode)
{
    // Only MM_TEXT: one logical unit is one device pixel.
    const int old = m_nMapMode;
    if (mode == MM_TEXT)
        m_nMapMode = mode;
    return old;
}
