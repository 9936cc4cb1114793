/*
 * Gives access to the display's mode and chooses the device class for the type asked for. Create
 * must succeed first, and it does so only inside a GUI application. The object holds no data and
 * is not handed to the devices it creates.
 */
#include "about/rendersystem.h"

#include "about/gldevice.h"
#include "about/softdevice.h"

#include <QGuiApplication>
#include <QScreen>

std::unique_ptr<CRenderSystem> CRenderSystem::Create(UINT sdkVersion)
{
    // The cast also gives null when no application object exists yet.
    if (sdkVersion != D3D_SDK_VERSION || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    return std::unique_ptr<CRenderSystem>(new CRenderSystem);
}

CRenderSystem::~CRenderSystem() = default;

HRESULT CRenderSystem::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const
{
    if (adapter != D3DADAPTER_DEFAULT || mode == nullptr)
        return D3DERR_INVALIDCALL;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return D3DERR_NOTAVAILABLE;
    const QSize size = screen->size();
    mode->Width = static_cast<UINT>(qMax(0, size.width()));
    mode->Height = static_cast<UINT>(qMax(0, size.height()));
    mode->RefreshRate = static_cast<UINT>(qMax(0.0, screen->refreshRate()));
    const int depth = screen->depth();
    // A depth of 24 or 32 gives D3DFMT_X8R8G8B8; one such as 15 gives D3DFMT_UNKNOWN, yet the call
    // still succeeds.
    mode->Format = depth >= 24 ? D3DFMT_X8R8G8B8 : depth == 16 ? D3DFMT_R5G6B5 : D3DFMT_UNKNOWN;
    return D3D_OK;
}

HRESULT CRenderSystem::CreateDevice(UINT adapter, DWORD deviceType, QWidget* focusWindow, DWORD,
                                    D3DPRESENT_PARAMETERS* params, std::unique_ptr<CRenderDevice>* device)
{
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    // The old device goes, along with its surface, before a new one is made in the window.
    device->reset();
    if (adapter != D3DADAPTER_DEFAULT || params == nullptr)
        return D3DERR_INVALIDCALL;
    QWidget* window = params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow;
    if (deviceType == D3DDEVTYPE_HAL)
        return CGLDevice::Create(window, *params, device);
    if (deviceType == D3DDEVTYPE_REF)
        return CSoftDevice::Create(window, *params, device);
    return D3DERR_INVALIDCALL;
}
