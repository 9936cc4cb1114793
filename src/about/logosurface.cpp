/*
 * A child widget is laid over the inside of its parent when built, then paints a stored picture
 * stretched to its own rectangle.
 */
#include "about/logosurface.h"

#include <QFrame>
#include <QPainter>

CLogoSurface::CLogoSurface(QWidget* window, QSize size)
    : QWidget(window), m_front(size, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("logoSurface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each paint covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_front.fill(Qt::black);
    setGeometry(InsideOf(window));
    show();
}

CLogoSurface::~CLogoSurface() = default;

QRect CLogoSurface::InsideOf(const QWidget* window)
{
    if (const auto* frame = qobject_cast<const QFrame*>(window))
        return frame->contentsRect();
    return window->rect();
}

void CLogoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_front);
}
