// The logo scene: the about box's drawing routines and the state they share.
#include "about/logoscene.h"

#include "about/aboutdialog.h"
#include "about/resultcodes.h"
#include "common/guarded.h"
#include "framework/messageservice.h"
#include "framework/timerclock.h"
#include "framework/winapp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>

// A triangle list shares no corners, so the two ends of the diagonal stand twice: 2 triangles x 3
// corners = 6 entries. The texture's v runs against y: the bottom edge, y = -1, has v = 1.
const CUSTOMVERTEX g_Vertices[6] = {
    {-1.0f, -1.0f, 0.0f, 0xFFEEEEEE, 0.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0xFFFFFF00, 0.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 0xFFEEEEEE, 1.0f, 1.0f},
    {1.0f, -1.0f, 0.0f, 0xFFEEEEEE, 1.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0xFFFFFF00, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 0xFF0022FF, 1.0f, 0.0f},
};

// These own the scene's objects; the device's bindings to texture and vertex buffer are plain
// pointers. Whoever replaces either object must bind the new one before the next draw, as Render
// does in each frame it draws.
std::unique_ptr<CRenderSystem> g_pDirect3D;
std::unique_ptr<CRenderDevice> g_pd3dDevice;
std::unique_ptr<CVertexBuffer> g_pVB;
std::unique_ptr<CTexture> g_pTexture;
BOOL g_bGeometryReady = FALSE;
float g_fZoom = 0.0f;
int g_nRotationAxis = 0;
D3DPRESENT_PARAMETERS g_d3dpp;

namespace {

// 100 x 24 = 2400 bytes, of which the six vertices fill the first 144.
constexpr UINT kVertexBufferBytes = 100 * sizeof(CUSTOMVERTEX);  // room for 100, six used
constexpr D3DCOLOR kClearColour = 0xFF0A0A0A;

// "Error Description: %s ..." with the result code's description, then the routine's name.
void ReportFailure(HRESULT hr, const char* function, const char* routine, int number = 0)
{
    QString error = QString::fromLatin1(function);
    const qsizetype at = error.indexOf(QLatin1String("%s"));
    if (at >= 0)
        error.replace(at, 2, DescribeResult(hr));
    // The search starts behind the inserted description, so a %d inside that text is left alone:
    // with %s at 19 and a description of 10 characters it starts at 29.
    const qsizetype numberAt = error.indexOf(QLatin1String("%d"), at >= 0 ? at + DescribeResult(hr).size() : 0);
    if (numberAt >= 0)
        error.replace(numberAt, 2, QString::number(number));
    AfxMessageBox(error + QStringLiteral(" \nRoutine: ") + QLatin1String(routine));
}

// The device reference as a signed 32-bit number.
int DeviceNumber()
{
    // Keeps the low 32 bits of the pointer, so on a 64-bit platform the number is no full address,
    // and it is negative when bit 31 is set: 0x80000000 gives -2147483648. It serves only as text
    // in Render's message.
    return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(g_pd3dDevice.get())));
}

}  // namespace

// Creates the render system, then the device on hWnd, then sets the states that hold for every
// frame. A failure returns at once and leaves what was already made in the globals; OnDestroy
// releases it through ReleaseScene.
HRESULT CAboutDialog::InitD3D(QWidget* hWnd)
{
    return GuardedResult(kUnhandledError, E_FAIL, [hWnd]() -> HRESULT {
        g_pDirect3D = CRenderSystem::Create(D3D_SDK_VERSION);
        if (g_pDirect3D == nullptr)
            return E_FAIL;

        D3DDISPLAYMODE d3ddm;
        HRESULT hr = g_pDirect3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &d3ddm);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  GetAdapterDisplayMode( D3DADAPTER_DEFAULT, &d3ddm )",
                          "InitD3D");
            return E_FAIL;
        }

        // The record is global, so it is reset to drop values from an earlier opening. The back
        // buffer size stays 0, which stands for the window's client area, and the null device
        // window stands for hWnd.
        g_d3dpp = D3DPRESENT_PARAMETERS();
        g_d3dpp.Windowed = TRUE;
        g_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        g_d3dpp.BackBufferFormat = d3ddm.Format;
        // Render clears and tests depth, which needs this buffer.
        g_d3dpp.EnableAutoDepthStencil = TRUE;
        g_d3dpp.AutoDepthStencilFormat = D3DFMT_D16;

        hr = g_pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &g_d3dpp, &g_pd3dDevice);
        // The second device type is tried only when the first is refused, for instance on a
        // platform without OpenGL windows. Its result replaces the first one, so the message below
        // describes the second attempt.
        if (FAILED(hr))
            hr = g_pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd,
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &g_d3dpp, &g_pd3dDevice);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction: -  CreateDevice", "InitD3D");
            return E_FAIL;
        }

        // The square shows its back while it turns about Y or X. With the device's default
        // culling, one of its sides would vanish during part of each turn.
        hr = g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetRenderState( D3DRS_CULLMODE, D3DCULL_NONE )",
                          "InitD3D");
            return E_FAIL;
        }
        // The vertices carry no normals; their own colours are to be used, and a new device starts
        // with lighting on.
        hr = g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetRenderState( D3DRS_LIGHTING, FALSE )", "InitD3D");
            return E_FAIL;
        }
        hr = g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetRenderState( D3DRS_ZENABLE, TRUE )", "InitD3D");
            return E_FAIL;
        }
        return S_OK;
    });
}

// Loads the bitmap and fills the vertex buffer, replacing whatever an earlier call made. It can be
// called again at any time, and SetupTransforms does so in the middle of a frame while
// g_bGeometryReady is FALSE. The flag becomes TRUE only after both objects are complete.
HRESULT CAboutDialog::InitGeometry()
{
    const HRESULT result = GuardedResult(kUnhandledError, E_FAIL, []() -> HRESULT {
        g_bGeometryReady = FALSE;
        g_pTexture.reset();
        g_pVB.reset();

        // Without an application object the path is empty, just as with an empty profile entry,
        // and the search goes on with the current folder.
        CWinApp* app = AfxGetApp();
        const QString path = app != nullptr ? app->GetProfileString(QStringLiteral("Install"),
                                                                     QStringLiteral("PathToExecutable"))
                                            : QString();
        // The stored folder is expected to end with its separator: none is added.
        QString fileName = path + QStringLiteral("ZAF.bmp");
        // No entry and none in the current folder: the copy installed with the program, in the
        // data folder of its prefix.
        if (path.isEmpty() && !QFileInfo::exists(fileName))
            fileName = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                       + QStringLiteral("/" ORRELIN_LOGO_FROM_PROGRAM "/ZAF.bmp"));

        // A missing device becomes an ordinary failure code here, so the code past the check below
        // can use g_pd3dDevice without testing it again.
        HRESULT hr = g_pd3dDevice != nullptr ? g_pd3dDevice->CreateTextureFromFile(fileName, &g_pTexture)
                                             : D3DERR_INVALIDCALL;
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  D3DXCreateTextureFromFile", "InitGeometry");
            return E_FAIL;
        }
        hr = g_pd3dDevice->CreateVertexBuffer(kVertexBufferBytes, 0, D3DFVF_CUSTOMVERTEX, D3DPOOL_DEFAULT, &g_pVB);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  CreateVertexBuffer", "InitGeometry");
            return E_FAIL;
        }
        void* vertices = nullptr;
        // Offset 0 with size 0 asks for the whole buffer, as in Direct3D.
        hr = g_pVB->Lock(0, 0, &vertices, 0);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction: g_pVB->Lock", "InitGeometry");
            return E_FAIL;
        }
        std::memcpy(vertices, g_Vertices, sizeof g_Vertices);
        // Has to follow the copy: it moves the buffer's generation on, which tells a device to
        // read the data again.
        g_pVB->Unlock();
        g_bGeometryReady = TRUE;
        return S_OK;
    });
    if (FAILED(result))
        g_bGeometryReady = FALSE;
    return result;
}

// Sets the world, view and projection matrices for the current frame and moves the zoom on by one
// step. Render calls it with a device present; it may rebuild the geometry and so replace the
// texture and buffer.
void CAboutDialog::SetupTransforms()
{
    Guarded(kUnhandledError, [this] {
        if (!g_bGeometryReady)
            g_bGeometryReady = SUCCEEDED(InitGeometry()) ? TRUE : FALSE;

        // One radian per second of system time.
        const float angle = static_cast<float>(static_cast<double>(timeGetTime()) * 0.001);
        // The angle comes from the clock, not from a frame count, so skipped frames do not slow
        // the spin: 1500 ms gives 1.5 radians, about 86 degrees, and a full turn takes about 6.3
        // s.
        D3DXMATRIX matWorld;
        if (g_nRotationAxis == 1)
            D3DXMatrixRotationY(&matWorld, angle);
        else if (g_nRotationAxis == 2)
            D3DXMatrixRotationX(&matWorld, angle);
        else
            D3DXMatrixRotationZ(&matWorld, angle);
        g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);

        // The eye is about 5.8 from the centre and looks down at some 31 degrees. The corners lie
        // 1.41 from the centre, so their distance stays between about 4.4 and 7.3, well inside the
        // near and far planes at 1 and 100.
        const D3DXVECTOR3 eye{0.0f, 3.0f, -5.0f};
        const D3DXVECTOR3 at{0.0f, 0.0f, 0.0f};
        const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
        D3DXMATRIX matView;
        D3DXMatrixLookAtLH(&matView, &eye, &at, &up);
        g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);

        // The opening zoom-in: from 2 to 5 takes about 300 frames, 3 s at best with a 10 ms timer.
        // The field of view narrows meanwhile from 90 to 36 degrees, so the logo grows.
        if (g_fZoom < 5.0f)
            g_fZoom += 0.01f;
        D3DXMATRIX matProj;
        D3DXMatrixPerspectiveFovLH(&matProj, 3.1415927f / g_fZoom, 1.0f, 1.0f, 100.0f);
        g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
    });
}

// Draws and presents one frame. Returns false only when a frame was begun and failed, on which
// OnTimer stops the timers; a skipped frame counts as success.
bool CAboutDialog::Render()
{
    // Error messages are modal and timer ticks go on arriving while one is open: no frame
    // starts inside another.
    if (m_bInFrame || g_pd3dDevice == nullptr)
        return true;
    m_bInFrame = true;
    const bool drawn = GuardedResult("Unhandled Error in Render routine ", false, [this]() -> bool {
        CRenderDevice* device = g_pd3dDevice.get();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        device->BeginScene();
        SetupTransforms();
        // SetupTransforms can open a modal message through InitGeometry, and a ReleaseScene run
        // meanwhile would leave the local pointer dangling, so it is read afresh.
        device = g_pd3dDevice.get();
        if (device == nullptr)
            return false;

        // Bound anew in each frame, since InitGeometry may just have replaced the texture; the
        // same holds for the stream below.
        HRESULT hr = device->SetTexture(0, g_pTexture.get());
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetTexture( 0, g_pTexture )", "Render");
            return false;
        }
        // Multiplies texture by vertex colour: a white texel, 255, at a light grey corner, 0xEE,
        // comes out as 238.
        hr = device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  g_pd3dDevice->SetTextureStageState( 0, "
                              "D3DTSS_COLOROP,   D3DTOP_MODULATE )",
                          "Render");
            return false;
        }
        hr = device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetTextureStageState( 0, D3DTSS_COLORARG1, "
                              "D3DTA_TEXTURE )",
                          "Render");
            return false;
        }
        hr = device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetTextureStageState( 0, D3DTSS_COLORARG2, "
                              "D3DTA_DIFFUSE )",
                          "Render");
            return false;
        }
        hr = device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetTextureStageState( 0, D3DTSS_ALPHAOP,   "
                              "D3DTOP_DISABLE )",
                          "Render");
            return false;
        }
        // With no vertex buffer the draw below does nothing and reports no failure, so the frame
        // still presents the cleared background.
        hr = device->SetStreamSource(0, g_pVB.get(), sizeof(CUSTOMVERTEX));
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction:  SetStreamSource( 0, g_pVB, sizeof(CUSTOMVERTEX) )",
                          "Render");
            return false;
        }
        // The format code describes CUSTOMVERTEX in order: 12 bytes of position, 4 of colour, 8 of
        // texture coordinates. A change to the struct has to change both.
        hr = device->SetVertexShader(D3DFVF_CUSTOMVERTEX);
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction: SetVertexShader( D3DFVF_CUSTOMVERTEX )", "Render");
            return false;
        }
        hr = device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        if (FAILED(hr)) {
            // A lost device brings up two messages, this one and then the general report.
            if (hr == D3DERR_DEVICELOST)
                AfxMessageBox(QStringLiteral("lost device"));
            ReportFailure(hr, "Error Description: %s \nFunction: -  DrawPrimitive device handle is: %d ", "Render",
                          DeviceNumber());
            return false;
        }
        device->EndScene();
        hr = device->Present();
        if (FAILED(hr)) {
            ReportFailure(hr, "Error Description: %s \nFunction: Present( NULL, NULL, NULL, NULL )", "Render");
            return false;
        }

        // Only the first presented frame finds 0 here, so the timers start once and the 15 s count
        // from that frame. If it fails, none of them starts.
        if (m_nFrameTimer == 0) {
            m_nFrameTimer = SetTimer(kFrameTimer, 10);
            m_nNoseyTimer = SetTimer(kNoseyTimer, 15000);
            m_nAxisTimer = SetTimer(kAxisTimer, 5000);
        }
        return true;
    });
    // A frame that stopped early leaves its scene open; the next one starts afresh.
    if (g_pd3dDevice != nullptr && !drawn)
        g_pd3dDevice->EndScene();
    m_bInFrame = false;
    return drawn;
}

// Releases in reverse order of creation: texture and buffer before the device that may be bound to
// them, then the render system. The null tests let it run after an InitD3D that stopped halfway,
// or twice.
void CAboutDialog::ReleaseScene()
{
    if (g_pTexture != nullptr)
        g_pTexture.reset();
    if (g_pVB != nullptr)
        g_pVB.reset();
    if (g_pd3dDevice != nullptr)
        g_pd3dDevice.reset();
    if (g_pDirect3D != nullptr)
        g_pDirect3D.reset();
    g_bGeometryReady = FALSE;
}
