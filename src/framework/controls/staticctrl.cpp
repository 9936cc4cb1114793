/*
 * Turns a left-button press on a label into a click signal while notification is on, and otherwise
 * ignores presses and releases so that Qt offers them to the parent widget.
 */
#include "framework/controls/staticctrl.h"

#include <QMouseEvent>

CStatic::CStatic(QWidget* parent) : QLabel(parent) {}

CStatic::~CStatic() = default;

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
