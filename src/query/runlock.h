#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class CFrameWnd;
class QPushButton;
class QStatusBar;
class QShortcut;
class QWidget;

// While a run works the window keeps answering (it repaints, resizes, the result list
// scrolls), but nothing that would change the connection, the document or the query can
// start: the frame's commands but Exit are unavailable and the locked controls take no
// input. Esc and a Cancel button beside the row counter in the status bar call `cancel`;
// so does closing the window, which closes once the run is over.
class RunLock final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunLock)
public:
    RunLock(CFrameWnd* frame, const std::vector<QWidget*>& locked, std::function<void()> cancel);
    ~RunLock() override;

    // The run can no longer be cancelled (what is left of it is tidying up): the Cancel
    // button goes and Esc does nothing; the rest stays locked until the lock ends.
    void EndCancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Cancel();

    QPointer<CFrameWnd> m_pFrame;
    std::vector<QPointer<QWidget>> m_locked;
    std::function<void()> m_cancel;
    QPointer<QPushButton> m_pButton;
    QPointer<QStatusBar> m_pBar;  // held at its height while the button shows
    int m_nBarMinimum = 0;
    int m_nBarMaximum = 0;
    QPointer<QShortcut> m_pEscape;
};
