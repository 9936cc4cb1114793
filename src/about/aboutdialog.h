#pragma once

#include "about/renderdevice.h"
#include "framework/dialogs/dialog.h"
#include "framework/timerclock.h"

#include <QPoint>

class CStatic;
class QMouseEvent;

// The about box (template 100): the program's name and version, a notice, the credits and
// the spinning logo drawn into the picture control. Its three timers, started by the first
// frame that succeeds, draw a frame every 10 ms, close the box after 15 s with a message
// and change the spin axis every 5 s. Mouse presses on the box zoom the logo.
class CAboutDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAboutDialog)
public:
    static constexpr UINT IDD = 100;
    static constexpr int IDC_LOGO = 1030;
    static constexpr UINT_PTR kFrameTimer = 1;
    static constexpr UINT_PTR kNoseyTimer = 2;
    static constexpr UINT_PTR kAxisTimer = 3;

    explicit CAboutDialog(QWidget* parent = nullptr);
    ~CAboutDialog() override;

    // The modal loop, then the window's destruction (OnDestroy) as it ends.
    int DoModal() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    // The logo scene (its state is module-level, see logoscene.h).
    HRESULT InitD3D(QWidget* hWnd);
    HRESULT InitGeometry();
    void SetupTransforms();
    bool Render();
    void ReleaseScene();

    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    void OnLButtonDown(UINT nFlags, QPoint point);
    void OnRButtonDown(UINT nFlags, QPoint point);
    void OnLogoClicked();

    CStatic* m_wndLogo = nullptr;
    UINT_PTR m_nFrameTimer = 0;
    UINT_PTR m_nNoseyTimer = 0;
    UINT_PTR m_nAxisTimer = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);

    bool m_bInFrame = false;    // a frame, or a message shown by one, is in progress
    bool m_bInitDone = false;   // OnInitDialog ran: OnDestroy is due
};

// The application's about command: runs the about box modally.
void ShowAboutBox();
