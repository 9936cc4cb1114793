#pragma once

#include "about/logosurface.h"
#include "about/matrix.h"
#include "framework/afx.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

// The logo scene's 3-D interface: result codes, constants and records with the numbers
// the scene's calls are known by, and the device that both drawing devices implement.

using HRESULT = std::int32_t;
using D3DCOLOR = std::uint32_t;  // alpha 24-31, red 16-23, green 8-15, blue 0-7

constexpr HRESULT MakeResult(std::uint32_t code) { return static_cast<HRESULT>(code); }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeResult(0x8876017Cu);
constexpr HRESULT D3DERR_NOTFOUND = MakeResult(0x88760866u);
constexpr HRESULT D3DERR_DEVICELOST = MakeResult(0x88760868u);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeResult(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = MakeResult(0x8876086Cu);
constexpr HRESULT D3DXERR_INVALIDDATA = MakeResult(0x88760B59u);

constexpr UINT D3D_SDK_VERSION = 220;
constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr DWORD D3DDEVTYPE_HAL = 1;
constexpr DWORD D3DDEVTYPE_REF = 2;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;

constexpr DWORD D3DFMT_UNKNOWN = 0;
constexpr DWORD D3DFMT_X8R8G8B8 = 22;
constexpr DWORD D3DFMT_R5G6B5 = 23;
constexpr DWORD D3DFMT_D16 = 80;
constexpr DWORD D3DSWAPEFFECT_DISCARD = 1;

constexpr DWORD D3DRS_ZENABLE = 7;
constexpr DWORD D3DRS_CULLMODE = 22;
constexpr DWORD D3DRS_LIGHTING = 137;
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;

constexpr DWORD D3DTS_VIEW = 2;
constexpr DWORD D3DTS_PROJECTION = 3;
constexpr DWORD D3DTS_WORLD = 256;

constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;

constexpr DWORD D3DTSS_COLOROP = 1;
constexpr DWORD D3DTSS_COLORARG1 = 2;
constexpr DWORD D3DTSS_COLORARG2 = 3;
constexpr DWORD D3DTSS_ALPHAOP = 4;
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;

constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DPT_TRIANGLELIST = 4;
constexpr DWORD D3DPOOL_DEFAULT = 0;

struct D3DDISPLAYMODE {
    UINT Width = 0;
    UINT Height = 0;
    UINT RefreshRate = 0;
    DWORD Format = D3DFMT_UNKNOWN;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0;   // 0: the window's client area
    UINT BackBufferHeight = 0;
    DWORD BackBufferFormat = D3DFMT_UNKNOWN;
    UINT BackBufferCount = 0;
    DWORD MultiSampleType = 0;
    DWORD SwapEffect = 0;
    QWidget* hDeviceWindow = nullptr;  // null: the focus window
    BOOL Windowed = FALSE;
    BOOL EnableAutoDepthStencil = FALSE;
    DWORD AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT FullScreen_PresentationInterval = 0;
};

// A texture: the whole bitmap, top row first, as 32-bit RGB.
struct CTexture {
    QImage image;
};

// A vertex buffer in the program's memory; a device reads it when it draws.
struct CVertexBuffer {
    std::vector<unsigned char> data;
    DWORD fvf = 0;
    bool locked = false;
    std::uint64_t generation = 0;  // moves on at each Unlock, so a device knows to read it again

    HRESULT Lock(UINT offset, UINT size, void** bytes, DWORD flags);
    HRESULT Unlock();
};

// One drawing device on one window. The base keeps the states, transforms and bindings
// that both devices share; a device draws, clears and presents.
class CRenderDevice {
public:
    virtual ~CRenderDevice();
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    virtual DWORD DeviceType() const = 0;

    HRESULT SetRenderState(DWORD state, DWORD value);
    HRESULT SetTransform(DWORD state, const D3DXMATRIX* matrix);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT SetTexture(DWORD stage, CTexture* texture);
    HRESULT SetTextureStageState(DWORD stage, DWORD type, DWORD value);
    HRESULT SetStreamSource(UINT stream, CVertexBuffer* buffer, UINT stride);
    HRESULT SetVertexShader(DWORD fvf);
    // The bitmap file with the library's defaults: D3DERR_NOTFOUND when it cannot be
    // read, D3DXERR_INVALIDDATA when it is no picture.
    HRESULT CreateTextureFromFile(const QString& fileName, std::unique_ptr<CTexture>* texture);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, DWORD pool,
                               std::unique_ptr<CVertexBuffer>* buffer);

    virtual HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    // Without a vertex stream bound nothing is drawn, and that is no failure.
    virtual HRESULT DrawPrimitive(DWORD type, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT Present() = 0;

    // The presenting window inside the device window; gone when that window has gone,
    // which loses the device for good.
    CLogoSurface* Surface() const { return m_pSurface; }
    bool IsLost() const { return m_pSurface == nullptr; }

protected:
    // Makes the presenting surface of the back buffer's size inside `window`.
    CRenderDevice(QWidget* window, QSize backBuffer);

    // What a draw reads: the checks common to both devices. D3D_OK with `nothing` set when
    // no stream is bound.
    HRESULT ValidateDraw(DWORD type, UINT startVertex, UINT primitiveCount, bool* nothing) const;
    // world x view x projection
    D3DXMATRIX Combined() const;

    QPointer<CLogoSurface> m_pSurface;
    QSize m_backBuffer;
    DWORD m_nCullMode = D3DCULL_CCW;
    bool m_bLighting = true;
    bool m_bZEnable = true;
    D3DXMATRIX m_world = D3DXMATRIX::Identity();
    D3DXMATRIX m_view = D3DXMATRIX::Identity();
    D3DXMATRIX m_projection = D3DXMATRIX::Identity();
    CTexture* m_pTexture = nullptr;
    DWORD m_nColorOp = D3DTOP_MODULATE;
    DWORD m_nColorArg1 = D3DTA_TEXTURE;
    DWORD m_nColorArg2 = D3DTA_CURRENT;
    DWORD m_nAlphaOp = D3DTOP_SELECTARG1;
    CVertexBuffer* m_pStream = nullptr;
    UINT m_nStride = 0;
    DWORD m_nFvf = 0;
    bool m_bInScene = false;
};
