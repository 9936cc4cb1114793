#pragma once

#include <QList>
#include <QRect>

class CWinApp;
class QWidget;

// The main window's size, place and maximised state, kept in the profile (section
// "Settings") from one run to the next.
class CWindowPlacement final {
public:
    QRect normal;  // the window's own area when not maximised
    bool maximized = false;

    // What the profile holds; nothing (false) when it holds no whole placement.
    static bool Read(const CWinApp& app, CWindowPlacement& placement);
    static void Write(CWinApp& app, const CWindowPlacement& placement);
    // The placement of `window` as it is now.
    static CWindowPlacement Of(const QWidget& window);
    // Gives `window`, not yet shown, this placement, brought onto the screens it has.
    void ApplyTo(QWidget& window) const;

    // `wanted` moved (and made smaller where it must be) to lie within one of `screens`
    // (their available areas): the one it overlaps most, else the first.
    static QRect KeptOnScreen(const QRect& wanted, const QList<QRect>& screens);
};
