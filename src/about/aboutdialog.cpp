/*
 * Runs the modal about box around the logo scene. DoModal leads to OnInitDialog, which resets
 * zoom, spin axis and timer ids, builds the scene and draws one frame; that Render starts the
 * timers, and OnTimer then drives the later frames, the axis changes and the self-closing. Zoom
 * and axis are module-level, shared with SetupTransforms. m_bInitDone pairs the set-up with one
 * OnDestroy, from DoModal or else the destructor.
 */
#include "about/aboutdialog.h"

#include "about/logoscene.h"
#include "common/guarded.h"
#include "framework/controls/staticctrl.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/messageservice.h"

#include <QMouseEvent>

CAboutDialog::CAboutDialog(QWidget* parent) : CDialog(IDD, parent)
{
    // The logo's click notification; the logo keeps the press from the mouse handlers.
    MapCommand(IDC_LOGO, [this] { OnLogoClicked(); });
}

CAboutDialog::~CAboutDialog()
{
    if (m_bInitDone)
        OnDestroy();
}

int CAboutDialog::DoModal()
{
    m_bInitDone = false;
    const int result = CDialog::DoModal();
    if (m_bInitDone) {
        // Cleared first, so that the destructor does not run OnDestroy a second time.
        m_bInitDone = false;
        OnDestroy();
    }
    return result;
}

void CAboutDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOGO, m_wndLogo);
}

BOOL CAboutDialog::OnInitDialog()
{
    // Set before anything can fail, so that a half-built scene is still released by OnDestroy.
    m_bInitDone = true;
    m_bInFrame = false;
    BOOL result = TRUE;
    Guarded(kUnhandledError, [this, &result] {
        CDialog::OnInitDialog();
        m_nFrameTimer = 0;
        m_nNoseyTimer = 0;
        m_nAxisTimer = 0;
        // SetupTransforms divides pi by the zoom, so it must not stay 0.
        g_fZoom = 2.0f;
        g_nRotationAxis = 1;
        if (FAILED(InitD3D(m_wndLogo))) {
            // The box still opens, with the picture control's empty frame and no timers.
            AfxMessageBox(QStringLiteral("Failed To Initialize Direct 3D - (Color Mode Must Be In Either 16-bit "
                                         "or 32-bit)\nResolution Must be 1024 x 768"));
            result = FALSE;
            return;
        }
        g_bGeometryReady = SUCCEEDED(InitGeometry()) ? TRUE : FALSE;
        Render();
    });
    return result;
}

void CAboutDialog::OnTimer(UINT_PTR nIDEvent)
{
    Guarded(kUnhandledError, [this, nIDEvent] {
        if (nIDEvent == kFrameTimer) {
            // False means a frame that failed; one skipped because another is in progress returns
            // true and leaves the timers running.
            if (!Render()) {
                // The box stays open, still, until the user closes it: a failed frame of an
                // animation is no reason to end the program and lose the user's work.
                KillTimer(kFrameTimer);
                KillTimer(kNoseyTimer);
                KillTimer(kAxisTimer);
            }
        } else if (nIDEvent == kNoseyTimer) {
            OnOK();
            MessageBox(QStringLiteral("Now You're Just Being Nosey!"), QStringLiteral("Nosey Nabber"),
                       MB_OK | MB_ICONINFORMATION);
        } else {
            // Counts on without wrapping: Y (1) for 5 s, X (2) until 10 s, then Z from 3 upwards.
            ++g_nRotationAxis;
        }
    });
}

void CAboutDialog::OnDestroy()
{
    Guarded(kUnhandledError, [this] {
        ReleaseScene();
        KillTimer(kFrameTimer);
        KillTimer(kNoseyTimer);
        KillTimer(kAxisTimer);
    });
}

void CAboutDialog::OnLButtonDown(UINT, QPoint)
{
    // Tested before the step, so 4.95 still goes to 5.05.
    if (g_fZoom < 5.0f)
        g_fZoom += 0.1f;
}

void CAboutDialog::OnRButtonDown(UINT, QPoint)
{
    // SetupTransforms adds 0.01 a frame below 5, so about ten frames undo one press.
    if (g_fZoom > 2.0f)
        g_fZoom -= 0.1f;
}

void CAboutDialog::OnLogoClicked() {}

void CAboutDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(0, point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(0, point);
    CDialog::mousePressEvent(event);
}

UINT_PTR CAboutDialog::SetTimer(UINT_PTR id, UINT elapse)
{
    return ::SetTimer(this, id, elapse, [this](UINT_PTR tick) { OnTimer(tick); });
}

BOOL CAboutDialog::KillTimer(UINT_PTR id)
{
    return ::KillTimer(this, id);
}

void ShowAboutBox()
{
    CAboutDialog aboutDlg;
    aboutDlg.DoModal();
}
