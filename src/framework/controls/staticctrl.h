#pragma once

#include "framework/afx.h"

#include <QLabel>

class QMouseEvent;

// A static control (text or picture). Without the notify style it takes no mouse input:
// presses fall through to the window behind it. With it, the control keeps every mouse
// press for itself and tells a left-button press as its click notification.
//
// A right-aligned one-line text (a count) always shows whole: when it is wider than the
// control, the control grows to the left over what lies there, its right edge, top and
// height kept, and shrinks back to its own width when the text fits again.
class CStatic : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStatic)
public:
    explicit CStatic(QWidget* parent = nullptr);
    ~CStatic() override;

    // Hides QLabel::setText, so that every text set through the control is fitted.
    void setText(const QString& text);
    void SetWindowText(const QString& text) { setText(text); }

    // The room QLabel leaves between an aligned text and its side.
    int EffectiveIndent() const;

    void SetNotify(bool notify) { m_bNotify = notify; }
    bool IsNotify() const { return m_bNotify; }

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitText();

    bool m_bNotify = false;
    QRect m_home;    // where it was placed
    QRect m_fitted;  // where it was put for its text
};
