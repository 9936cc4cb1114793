/*
 * Implements the render device on OpenGL while keeping Direct3D's conventions for depth range,
 * winding, matrices and colour order. Create checks the platform and gets a context current before
 * it constructs the device, and Build then makes the framebuffer, shader program, vertex buffer
 * and texture name. For a frame, Clear and DrawPrimitive render into the private framebuffer, and
 * Present reads it back and copies it, flipped, into the surface's front picture. These three go
 * through MakeCurrent before touching OpenGL, and vertices and texture already uploaded are reused
 * while they stay the same.
 */
#include "about/gldevice.h"

#include "about/logosurface.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <cstring>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

// Clip space has 0 <= z <= w; OpenGL's has -w <= z <= w. Colours arrive as bytes
// blue, green, red, alpha.
constexpr char kVertexShader[] = R"(
attribute vec3 a_position;
attribute vec4 a_colour;
attribute vec2 a_uv;
uniform mat4 u_matrix;
uniform bool u_lighting;
varying vec4 v_colour;
varying vec2 v_uv;
void main()
{
    vec4 p = u_matrix * vec4(a_position, 1.0);
    gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);
    v_colour = u_lighting ? vec4(0.0, 0.0, 0.0, 1.0) : a_colour.bgra;
    v_uv = a_uv;
}
)";

// Operations and arguments by their numbers: 1 disable, 2 first argument, 3 second,
// 4 modulate; argument 2 is the texture, anything else the diffuse colour.
constexpr char kFragmentShader[] = R"(
uniform sampler2D u_texture;
uniform bool u_hasTexture;
uniform int u_op;
uniform int u_arg1;
uniform int u_arg2;
varying vec4 v_colour;
varying vec2 v_uv;
vec3 argument(int a)
{
    if (a == 2)
        return u_hasTexture ? texture2D(u_texture, v_uv).rgb : vec3(1.0);
    return v_colour.rgb;
}
void main()
{
    vec3 c;
    if (u_op == 1)
        c = v_colour.rgb;
    else if (u_op == 2)
        c = argument(u_arg1);
    else if (u_op == 3)
        c = argument(u_arg2);
    else
        c = argument(u_arg1) * argument(u_arg2);
    gl_FragColor = vec4(c, 1.0);
}
)";

}  // namespace

bool CGLDevice::PlatformHasOpenGL()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))
        || platform == QLatin1String("eglfs");
}

HRESULT CGLDevice::Create(QWidget* window, const D3DPRESENT_PARAMETERS& params,
                          std::unique_ptr<CRenderDevice>* device)
{
    // The caller's old device goes first, and the pointer stays null on every failure below.
    device->reset();
    if (window == nullptr || !params.Windowed)
        return D3DERR_INVALIDCALL;
    if (!PlatformHasOpenGL())
        return D3DERR_NOTAVAILABLE;
    // The back buffer takes the requested size only when both sides are given; one zero falls back
    // to the inside of the window.
    QSize size = CLogoSurface::InsideOf(window).size();
    if (params.BackBufferWidth != 0 && params.BackBufferHeight != 0)
        size = QSize(static_cast<int>(params.BackBufferWidth), static_cast<int>(params.BackBufferHeight));
    if (size.width() <= 0 || size.height() <= 0)
        return D3DERR_INVALIDCALL;

    // A context that can be made current first: only then is anything made on the window.
    auto context = std::make_unique<QOpenGLContext>();
    auto offscreen = std::make_unique<QOffscreenSurface>();
    if (!context->create())
        return D3DERR_NOTAVAILABLE;
    // The surface must have the format the context actually got, which is known only after
    // create(); a mismatch can make makeCurrent fail.
    offscreen->setFormat(context->format());
    offscreen->create();
    if (!offscreen->isValid() || !context->makeCurrent(offscreen.get()))
        return D3DERR_NOTAVAILABLE;

    // make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<CGLDevice> made(new CGLDevice(window, size));
    // Handed over before Build, so that a failed Build leaves the destructor a context in which to
    // free what was already made.
    made->m_pContext = std::move(context);
    made->m_pOffscreen = std::move(offscreen);
    if (!made->Build())
        return D3DERR_NOTAVAILABLE;
    *device = std::move(made);
    return D3D_OK;
}

CGLDevice::CGLDevice(QWidget* window, QSize size)
    : CRenderDevice(window, size), m_readBack(size, QImage::Format_RGB32)
{
}

CGLDevice::~CGLDevice()
{
    // OpenGL objects can be deleted only while their context is current, so they go here, between
    // makeCurrent and doneCurrent, rather than being left to the members' destruction.
    if (m_pContext != nullptr && m_pContext->makeCurrent(m_pOffscreen.get())) {
        if (m_nTexture != 0)
            m_pContext->functions()->glDeleteTextures(1, &m_nTexture);
        m_pVertexBuffer.reset();
        m_pProgram.reset();
        m_pFramebuffer.reset();
        m_pContext->doneCurrent();
    }
}

// Relies on the context Create left current. Anything missing returns false, and Create then
// reports the device as not available.
bool CGLDevice::Build()
{
    m_pFramebuffer = std::make_unique<QOpenGLFramebufferObject>(m_backBuffer, QOpenGLFramebufferObject::Depth);
    if (!m_pFramebuffer->isValid())
        return false;
    m_pProgram = std::make_unique<QOpenGLShaderProgram>();
    if (!m_pProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader)
        || !m_pProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader)
        || !m_pProgram->link())
        return false;
    m_pVertexBuffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    if (!m_pVertexBuffer->create())
        return false;
    m_pContext->functions()->glGenTextures(1, &m_nTexture);
    return m_nTexture != 0;
}

// Binding the framebuffer here sends the clears, draws and reads that follow to it, whatever was
// bound before. A lost device is refused before the context is touched.
bool CGLDevice::MakeCurrent()
{
    if (IsLost() || !m_pContext->makeCurrent(m_pOffscreen.get()))
        return false;
    return m_pFramebuffer->bind();
}

HRESULT CGLDevice::Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD)
{
    if (count != 0 || rects != nullptr)
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    QOpenGLFunctions* gl = m_pContext->functions();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        // The colour is packed as 0xAARRGGBB: 0xFF0A0A0A gives 10 / 255, about 0.04, for each
        // channel. Its alpha is ignored and 1 used.
        gl->glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f, 1.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        gl->glClearDepthf(z);
        // glClear leaves the depth buffer alone while depth writes are masked off.
        gl->glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    gl->glViewport(0, 0, m_backBuffer.width(), m_backBuffer.height());
    gl->glClear(mask);
    return D3D_OK;
}

void CGLDevice::UploadTexture()
{
    // The upload is skipped when the same texture was uploaded last. With no texture the old
    // picture stays in OpenGL, and u_hasTexture makes the shader use white instead.
    if (m_pTexture == m_pUploadedTexture || m_pTexture == nullptr)
        return;
    QOpenGLFunctions* gl = m_pContext->functions();
    const QImage image = m_pTexture->image.convertToFormat(QImage::Format_RGBA8888);
    gl->glBindTexture(GL_TEXTURE_2D, m_nTexture);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row 0 of the picture is texture coordinate 0: the top.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.constBits());
    // Without mipmaps the default minifying filter would leave the texture incomplete, so a filter
    // that needs none is set.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    m_pUploadedTexture = m_pTexture;
}

HRESULT CGLDevice::DrawPrimitive(DWORD type, UINT startVertex, UINT primitiveCount)
{
    // Set by ValidateDraw when there is nothing to draw; hr is then returned without touching
    // OpenGL.
    bool nothing = false;
    HRESULT hr = ValidateDraw(type, startVertex, primitiveCount, &nothing);
    if (FAILED(hr) || nothing)
        return hr;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    QOpenGLFunctions* gl = m_pContext->functions();
    gl->glViewport(0, 0, m_backBuffer.width(), m_backBuffer.height());
    if (m_bZEnable) {
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glDepthMask(GL_TRUE);
    } else {
        gl->glDisable(GL_DEPTH_TEST);
    }
    // Front faces are clockwise on the screen.
    gl->glFrontFace(GL_CW);
    if (m_nCullMode == D3DCULL_NONE) {
        gl->glDisable(GL_CULL_FACE);
    } else {
        gl->glEnable(GL_CULL_FACE);
        // D3DCULL_CCW drops counter-clockwise faces, which are the back ones under GL_CW; the
        // other mode drops the front.
        gl->glCullFace(m_nCullMode == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    }
    gl->glDisable(GL_BLEND);

    m_pVertexBuffer->bind();
    // The vertices go to OpenGL again only when another buffer is set or its generation has
    // changed.
    if (m_pStream != m_pUploadedStream || m_pStream->generation != m_nUploadedGeneration) {
        m_pVertexBuffer->allocate(m_pStream->data.data(), static_cast<int>(m_pStream->data.size()));
        m_pUploadedStream = m_pStream;
        m_nUploadedGeneration = m_pStream->generation;
    }
    UploadTexture();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_nTexture);

    m_pProgram->bind();
    const D3DXMATRIX combined = Combined();
    // The rows of the row-vector matrix are the columns OpenGL reads.
    m_pProgram->setUniformValue("u_matrix", QMatrix4x4(&combined.m[0][0]).transposed());
    m_pProgram->setUniformValue("u_lighting", m_bLighting);
    m_pProgram->setUniformValue("u_texture", 0);
    m_pProgram->setUniformValue("u_hasTexture", m_pTexture != nullptr && !m_pTexture->image.isNull());
    m_pProgram->setUniformValue("u_op", static_cast<GLint>(m_nColorOp));
    m_pProgram->setUniformValue("u_arg1", static_cast<GLint>(m_nColorArg1));
    m_pProgram->setUniformValue("u_arg2", static_cast<GLint>(m_nColorArg2));
    const int position = m_pProgram->attributeLocation("a_position");
    const int colour = m_pProgram->attributeLocation("a_colour");
    const int uv = m_pProgram->attributeLocation("a_uv");
    const int stride = static_cast<int>(m_nStride);
    m_pProgram->enableAttributeArray(position);
    m_pProgram->enableAttributeArray(colour);
    m_pProgram->enableAttributeArray(uv);
    // The offsets are the vertex layout: position in bytes 0 to 11, colour in 12 to 15, texture
    // coordinates in 16 to 23.
    m_pProgram->setAttributeBuffer(position, GL_FLOAT, 0, 3, stride);
    // Normalised bytes, so 0 to 255 arrives as 0 to 1. On a little-endian machine 0xFF0022FF lies
    // in memory as FF 22 00 FF, and the shader's .bgra swizzle turns that into red 0, green 0.13,
    // blue 1.
    gl->glVertexAttribPointer(static_cast<GLuint>(colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(12)));
    m_pProgram->setAttributeBuffer(uv, GL_FLOAT, 16, 2, stride);
    // Counts vertices, not triangles: two primitives draw six.
    gl->glDrawArrays(GL_TRIANGLES, static_cast<GLint>(startVertex), static_cast<GLsizei>(3 * primitiveCount));
    m_pProgram->disableAttributeArray(position);
    m_pProgram->disableAttributeArray(colour);
    m_pProgram->disableAttributeArray(uv);
    m_pProgram->release();
    m_pVertexBuffer->release();
    return gl->glGetError() == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
}

HRESULT CGLDevice::Present()
{
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    QOpenGLFunctions* gl = m_pContext->functions();
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Blue, green, red, alpha bytes are the 32-bit RGB picture's own layout.
    gl->glReadPixels(0, 0, m_backBuffer.width(), m_backBuffer.height(), GL_BGRA, GL_UNSIGNED_BYTE, m_readBack.bits());
    if (gl->glGetError() != GL_NO_ERROR)
        return D3DERR_DEVICELOST;
    QImage& front = m_pSurface->Front();
    // A front picture of another size is left as it was, and Present still succeeds.
    if (front.size() == m_readBack.size()) {
        // OpenGL's rows start at the bottom.
        const int height = m_readBack.height();
        // For a height of 100, row 0 is filled from row 99 and row 99 from row 0.
        for (int y = 0; y < height; ++y)
            std::memcpy(front.scanLine(y), m_readBack.constScanLine(height - 1 - y),
                        static_cast<size_t>(m_readBack.bytesPerLine()));
    }
    m_pSurface->update();
    return D3D_OK;
}
