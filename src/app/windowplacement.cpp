/*
 * Carries the main window's placement between the window and the profile. Of takes it from a
 * window and Write stores it as decimal text; Read parses that text back and ApplyTo puts it on a
 * window. ApplyTo passes the stored rectangle through KeptOnScreen first, since the screens may
 * have changed between runs.
 */
#include "app/windowplacement.h"

#include "framework/winapp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kLeft = QStringLiteral("WindowLeft");
const QString kTop = QStringLiteral("WindowTop");
const QString kWidth = QStringLiteral("WindowWidth");
const QString kHeight = QStringLiteral("WindowHeight");
const QString kMaximized = QStringLiteral("WindowMaximized");

// The shared area in pixels, 0 when the two do not meet; multiplied in 64 bits so that large
// rectangles cannot overflow int.
qint64 Overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

}  // namespace

bool CWindowPlacement::Read(const CWinApp& app, CWindowPlacement& placement)
{
    int values[4] = {};
    const QString entries[4] = {kLeft, kTop, kWidth, kHeight};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = app.GetProfileString(kSection, entries[i]).toInt(&ok);
        if (!ok)
            return false;
    }
    // Only the size is checked: a negative left or top is valid, as on a screen to the left of the
    // primary one. Up to here `placement` is untouched, so a failed read leaves the caller's
    // values alone.
    if (values[2] <= 0 || values[3] <= 0)
        return false;
    placement.normal = QRect(values[0], values[1], values[2], values[3]);
    // Optional, unlike the four numbers: text that is not a number converts to 0 and means not
    // maximised.
    placement.maximized = app.GetProfileString(kSection, kMaximized).toInt() != 0;
    return true;
}

void CWindowPlacement::Write(CWinApp& app, const CWindowPlacement& placement)
{
    app.WriteProfileString(kSection, kLeft, QString::number(placement.normal.x()));
    app.WriteProfileString(kSection, kTop, QString::number(placement.normal.y()));
    app.WriteProfileString(kSection, kWidth, QString::number(placement.normal.width()));
    app.WriteProfileString(kSection, kHeight, QString::number(placement.normal.height()));
    app.WriteProfileString(kSection, kMaximized, placement.maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

CWindowPlacement CWindowPlacement::Of(const QWidget& window)
{
    CWindowPlacement placement;
    placement.maximized = window.isMaximized();
    // The geometry of a maximised window is the maximised area, so the normal one is kept instead,
    // where Qt knows it, for the window to return to.
    placement.normal = placement.maximized && window.normalGeometry().isValid() ? window.normalGeometry()
                                                                                : window.geometry();
    return placement;
}

void CWindowPlacement::ApplyTo(QWidget& window) const
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // The form's smallest size still holds: a window made smaller than it is not kept.
    QRect rect = normal;
    rect.setSize(rect.size().expandedTo(window.minimumSize()));
    // The normal area is set before the maximised state, so that the window has a size to go back
    // to.
    window.setGeometry(KeptOnScreen(rect, screens));
    if (maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

QRect CWindowPlacement::KeptOnScreen(const QRect& wanted, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return wanted;
    // The first screen stands unless another overlap is above 0; on a tie the earlier screen wins.
    QRect area = screens.first();
    qint64 best = 0;
    for (const QRect& screen : screens) {
        if (const qint64 overlap = Overlap(wanted, screen); overlap > best) {
            best = overlap;
            area = screen;
        }
    }
    // Cut to the area's size first: std::clamp needs its upper limit to be no less than its lower
    // one.
    QRect rect(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    // QRect's right() is left + width - 1, hence the + 1. In an area from 0 to 1919, a window 800
    // wide has the limit 1120, so a left of 1500 becomes 1120.
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() + 1 - rect.width()));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() + 1 - rect.height()));
    return rect;
}
