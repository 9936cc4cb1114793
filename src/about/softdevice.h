#pragma once

#include "about/renderdevice.h"

#include <memory>
#include <vector>

// The reference device: a software rasteriser of our own. Perspective-correct texture
// coordinates and colours, Gouraud shading, a depth buffer (less-or-equal, written),
// nearest-texel sampling with wrap addressing; the back buffer is presented by copying it.
class CSoftDevice final : public CRenderDevice {
public:
    // D3DERR_INVALIDCALL when the window has no inside to draw into.
    static HRESULT Create(QWidget* window, const D3DPRESENT_PARAMETERS& params,
                          std::unique_ptr<CRenderDevice>* device);
    ~CSoftDevice() override;

    DWORD DeviceType() const override { return D3DDEVTYPE_REF; }

    HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitive(DWORD type, UINT startVertex, UINT primitiveCount) override;
    HRESULT Present() override;

    const QImage& BackBuffer() const { return m_colour; }

private:
    struct ClipVertex {
        float x, y, z, w;  // clip space: 0 <= z <= w inside
        float r, g, b;     // 0..255
        float u, v;
    };
    CSoftDevice(QWidget* window, QSize size);
    ClipVertex Transform(const unsigned char* vertex, const D3DXMATRIX& matrix) const;
    void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    void Rasterise(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    QRgb Shade(float r, float g, float b, float u, float v) const;

    QImage m_colour;
    std::vector<float> m_depth;
};
