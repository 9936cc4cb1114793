/*
 * Keeps the state that a draw reads and makes the textures and vertex buffers it reads from. A
 * setter that refuses its arguments leaves the old state standing. Bindings are checked against
 * each other only in ValidateDraw, and the transforms are multiplied only in Combined, so the
 * setters may come in any order before a draw. The caller owns textures and buffers while the
 * device keeps plain pointers, so a bound one must live until it is unbound or the last draw is
 * done.
 */
#include "about/renderdevice.h"

#include "about/logosurface.h"

#include <QFileInfo>
#include <QImageReader>

HRESULT CVertexBuffer::Lock(UINT offset, UINT size, void** bytes, DWORD)
{
    // The size is compared with what is left after the offset, because offset + size could wrap
    // round. With 144 bytes and offset 96, at most 48 can be locked. A second Lock before Unlock
    // is refused.
    if (bytes == nullptr || locked || offset > data.size() || size > data.size() - offset)
        return D3DERR_INVALIDCALL;
    *bytes = data.data() + offset;
    locked = true;
    return D3D_OK;
}

HRESULT CVertexBuffer::Unlock()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    ++generation;
    return D3D_OK;
}

CRenderDevice::CRenderDevice(QWidget* window, QSize backBuffer)
    : m_pSurface(new CLogoSurface(window, backBuffer)), m_backBuffer(backBuffer)
{
}

CRenderDevice::~CRenderDevice()
{
    // The parent window also owns the surface and may have deleted it already; the QPointer is
    // then null and this does nothing.
    delete m_pSurface;
}

HRESULT CRenderDevice::SetRenderState(DWORD state, DWORD value)
{
    switch (state) {
    case D3DRS_CULLMODE:
        if (value != D3DCULL_NONE && value != D3DCULL_CW && value != D3DCULL_CCW)
            return D3DERR_INVALIDCALL;
        m_nCullMode = value;
        return D3D_OK;
    case D3DRS_LIGHTING:
        m_bLighting = value != 0;
        return D3D_OK;
    case D3DRS_ZENABLE:
        m_bZEnable = value != 0;
        return D3D_OK;
    default:
        return D3DERR_INVALIDCALL;
    }
}

HRESULT CRenderDevice::SetTransform(DWORD state, const D3DXMATRIX* matrix)
{
    if (matrix == nullptr)
        return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD:
        m_world = *matrix;
        return D3D_OK;
    case D3DTS_VIEW:
        m_view = *matrix;
        return D3D_OK;
    case D3DTS_PROJECTION:
        m_projection = *matrix;
        return D3D_OK;
    default:
        return D3DERR_INVALIDCALL;
    }
}

HRESULT CRenderDevice::BeginScene()
{
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HRESULT CRenderDevice::EndScene()
{
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
}

HRESULT CRenderDevice::SetTexture(DWORD stage, CTexture* texture)
{
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    m_pTexture = texture;
    return D3D_OK;
}

HRESULT CRenderDevice::SetTextureStageState(DWORD stage, DWORD type, DWORD value)
{
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    // The numbers of operations and arguments overlap, so the type decides which test counts: 2 is
    // D3DTOP_SELECTARG1 as an operation but D3DTA_TEXTURE as an argument.
    const bool isOp = value >= D3DTOP_DISABLE && value <= D3DTOP_MODULATE;
    const bool isArg = value == D3DTA_DIFFUSE || value == D3DTA_CURRENT || value == D3DTA_TEXTURE;
    switch (type) {
    case D3DTSS_COLOROP:
        if (!isOp)
            return D3DERR_INVALIDCALL;
        m_nColorOp = value;
        return D3D_OK;
    case D3DTSS_COLORARG1:
        if (!isArg)
            return D3DERR_INVALIDCALL;
        m_nColorArg1 = value;
        return D3D_OK;
    case D3DTSS_COLORARG2:
        if (!isArg)
            return D3DERR_INVALIDCALL;
        m_nColorArg2 = value;
        return D3D_OK;
    case D3DTSS_ALPHAOP:
        if (!isOp)
            return D3DERR_INVALIDCALL;
        m_nAlphaOp = value;
        return D3D_OK;
    default:
        return D3DERR_INVALIDCALL;
    }
}

HRESULT CRenderDevice::SetStreamSource(UINT stream, CVertexBuffer* buffer, UINT stride)
{
    // A null buffer unbinds the stream, and its stride may then be 0.
    if (stream != 0 || (buffer != nullptr && stride == 0))
        return D3DERR_INVALIDCALL;
    m_pStream = buffer;
    m_nStride = stride;
    return D3D_OK;
}

HRESULT CRenderDevice::SetVertexShader(DWORD fvf)
{
    // The one vertex format the devices draw: position, colour, one texture coordinate.
    if (fvf != (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1))
        return D3DERR_INVALIDCALL;
    m_nFvf = fvf;
    return D3D_OK;
}

HRESULT CRenderDevice::CreateTextureFromFile(const QString& fileName, std::unique_ptr<CTexture>* texture)
{
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    // Emptied before the file is looked at, so a failure further down leaves the caller with no
    // old texture.
    texture->reset();
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile() || !info.isReadable())
        return D3DERR_NOTFOUND;
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull())
        return D3DXERR_INVALIDDATA;
    auto made = std::make_unique<CTexture>();
    // The software device reads texels as QRgb straight from the scan lines, so the image must
    // have 32-bit pixels.
    made->image = image.convertToFormat(QImage::Format_RGB32);
    if (made->image.isNull())
        return E_OUTOFMEMORY;
    *texture = std::move(made);
    return D3D_OK;
}

HRESULT CRenderDevice::CreateVertexBuffer(UINT length, DWORD, DWORD fvf, DWORD pool,
                                          std::unique_ptr<CVertexBuffer>* buffer)
{
    if (buffer == nullptr || length == 0 || pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    buffer->reset();
    auto made = std::make_unique<CVertexBuffer>();
    made->data.assign(length, 0);
    made->fvf = fvf;
    *buffer = std::move(made);
    return D3D_OK;
}

HRESULT CRenderDevice::ValidateDraw(DWORD type, UINT startVertex, UINT primitiveCount, bool* nothing) const
{
    *nothing = false;
    if (IsLost())
        return D3DERR_DEVICELOST;
    // m_nFvf is 0 until SetVertexShader succeeds, so that call must come before a draw, even one
    // without a stream.
    if (type != D3DPT_TRIANGLELIST || m_nFvf == 0)
        return D3DERR_INVALIDCALL;
    if (m_pStream == nullptr || primitiveCount == 0) {
        *nothing = true;
        return D3D_OK;
    }
    // The stride must be 24: 12 bytes of position, 4 of colour and 8 of texture coordinates.
    if (m_pStream->locked || m_pStream->fvf != m_nFvf || m_nStride != 24)
        return D3DERR_INVALIDCALL;
    // Worked out in 64 bits so that large counts cannot wrap. In a buffer of 144 bytes, two
    // triangles from vertex 0 end at 144 and pass; from vertex 1 they end at 168 and are refused.
    const std::uint64_t end = (static_cast<std::uint64_t>(startVertex) + 3ull * primitiveCount) * m_nStride;
    if (end > m_pStream->data.size())
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

D3DXMATRIX CRenderDevice::Combined() const
{
    return m_world * m_view * m_projection;
}
