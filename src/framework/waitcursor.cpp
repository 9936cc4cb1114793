/*
 * Counts nested waits so that only the outermost pair touches Qt's override cursor.
 */
#include "framework/waitcursor.h"

#include <QApplication>
#include <QCursor>

namespace {
int g_nWaitCursorDepth = 0;
}

void AfxBeginWaitCursor()
{
    if (g_nWaitCursorDepth++ == 0 && qApp != nullptr)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void AfxEndWaitCursor()
{
    // A depth of -1 would make the next Begin skip its cursor.
    if (g_nWaitCursorDepth == 0)
        return;
    if (--g_nWaitCursorDepth == 0 && qApp != nullptr)
        QApplication::restoreOverrideCursor();
}

int AfxWaitCursorDepth()
{
    return g_nWaitCursorDepth;
}
