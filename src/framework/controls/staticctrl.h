#pragma once

#include "framework/afx.h"

#include <QLabel>

class QMouseEvent;

// A static control (text or picture). Without the notify style it takes no mouse input:
// presses fall through to the window behind it. With it, the control keeps every mouse
// press for itself and tells a left-button press as its click notification.
class CStatic : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStatic)
public:
    explicit CStatic(QWidget* parent = nullptr);
    ~CStatic() override;

    void SetNotify(bool notify) { m_bNotify = notify; }
    bool IsNotify() const { return m_bNotify; }

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_bNotify = false;
};
