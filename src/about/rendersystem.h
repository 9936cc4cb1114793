#pragma once

#include "about/renderdevice.h"

#include <memory>

// The 3-D interface's root object: the display's mode, and the devices drawing into a
// window - the hardware device (OpenGL) or the reference device (our own rasteriser).
class CRenderSystem final {
public:
    // Nothing without a GUI application, or for another interface version.
    static std::unique_ptr<CRenderSystem> Create(UINT sdkVersion);
    ~CRenderSystem();
    CRenderSystem(const CRenderSystem&) = delete;
    CRenderSystem& operator=(const CRenderSystem&) = delete;

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const;
    HRESULT CreateDevice(UINT adapter, DWORD deviceType, QWidget* focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* params, std::unique_ptr<CRenderDevice>* device);

private:
    CRenderSystem() = default;
};
