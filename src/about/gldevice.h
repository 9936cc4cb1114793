#pragma once

#include "about/renderdevice.h"

#include <QImage>

#include <memory>

class QOffscreenSurface;
class QOpenGLBuffer;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

// The hardware device: OpenGL through Qt. It draws into a framebuffer of its own on a
// context of its own and presents by reading the frame back into the device window.
// It is refused (D3DERR_NOTAVAILABLE) on a platform without OpenGL windows, such as
// offscreen, where Qt's OpenGL widgets cannot even be made, and when no context can be
// made current; it checks both before it creates anything on the window.
class CGLDevice final : public CRenderDevice {
public:
    static HRESULT Create(QWidget* window, const D3DPRESENT_PARAMETERS& params,
                          std::unique_ptr<CRenderDevice>* device);
    ~CGLDevice() override;

    DWORD DeviceType() const override { return D3DDEVTYPE_HAL; }

    HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitive(DWORD type, UINT startVertex, UINT primitiveCount) override;
    HRESULT Present() override;

    // Whether this platform can have the device at all.
    static bool PlatformHasOpenGL();

private:
    CGLDevice(QWidget* window, QSize size);
    bool MakeCurrent();
    bool Build();
    void UploadTexture();

    std::unique_ptr<QOffscreenSurface> m_pOffscreen;
    std::unique_ptr<QOpenGLContext> m_pContext;
    std::unique_ptr<QOpenGLFramebufferObject> m_pFramebuffer;
    std::unique_ptr<QOpenGLShaderProgram> m_pProgram;
    std::unique_ptr<QOpenGLBuffer> m_pVertexBuffer;
    const CVertexBuffer* m_pUploadedStream = nullptr;
    std::uint64_t m_nUploadedGeneration = 0;
    const CTexture* m_pUploadedTexture = nullptr;
    unsigned int m_nTexture = 0;
    QImage m_readBack;
};
