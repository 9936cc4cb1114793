#include "framework/controls/staticctrl.h"

#include <QMouseEvent>

#include <algorithm>

CStatic::CStatic(QWidget* parent) : QLabel(parent) {}

CStatic::~CStatic() = default;

namespace {

// Room between the first digit and the edge, so that they never touch.
constexpr int kTextGap = 2;

}  // namespace

void CStatic::setText(const QString& text)
{
    QLabel::setText(text);
    FitText();
}

int CStatic::EffectiveIndent() const
{
    // QLabel's rule: with a frame and no indent set, half an "x" on the aligned side.
    if (indent() >= 0)
        return indent();
    return frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0;
}

void CStatic::FitText()
{
    if ((alignment() & Qt::AlignRight) == 0 || wordWrap() || text().contains(u'\n'))
        return;
    // Placed from outside since it was last fitted: that place is its own now.
    if (geometry() != m_fitted)
        m_home = geometry();
    const int chrome = width() - contentsRect().width() + 2 * margin() + EffectiveIndent();
    const int needed = fontMetrics().horizontalAdvance(text()) + chrome + kTextGap;
    // Never past the left edge of the window it is on.
    const int width = std::max(m_home.width(), std::min(needed, m_home.right() + 1));
    m_fitted = QRect(m_home.right() + 1 - width, m_home.y(), width, m_home.height());
    const bool grown = width > m_home.width();
    // Grown, it lies over its neighbour (the dots of a label) and hides what is below.
    setAutoFillBackground(grown);
    if (grown)
        raise();
    if (geometry() != m_fitted)
        setGeometry(m_fitted);
}

void CStatic::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (geometry() != m_fitted)
        FitText();
}

void CStatic::mousePressEvent(QMouseEvent* event)
{
    if (!m_bNotify) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}

void CStatic::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bNotify)
        event->accept();
    else
        event->ignore();
}

void CStatic::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second press in quick succession is one more click.
    mousePressEvent(event);
}
