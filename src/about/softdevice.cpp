/*
 * Draws triangles in the program's memory. DrawPrimitive takes vertices to clip space,
 * DrawTriangle cuts them in depth, Rasterise finds the covered pixels and tests their depth, and
 * Shade mixes texel and vertex colour. Pixels gather in m_colour, with one depth for each in
 * m_depth, and nothing shows until Present copies them to the surface. Both buffers keep their
 * contents between frames, so a new frame needs a Clear of both first.
 */
#include "about/softdevice.h"

#include "about/logosurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

float Channel(D3DCOLOR colour, int shift)
{
    return static_cast<float>((colour >> shift) & 0xFFu);
}

int ToByte(float value)
{
    // Rounds before limiting, so 254.6 becomes 255 and 255.4 stays at 255.
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

}  // namespace

HRESULT CSoftDevice::Create(QWidget* window, const D3DPRESENT_PARAMETERS& params,
                            std::unique_ptr<CRenderDevice>* device)
{
    device->reset();
    if (window == nullptr || !params.Windowed)
        return D3DERR_INVALIDCALL;
    QSize size = CLogoSurface::InsideOf(window).size();
    // The requested size counts only when both sides are given; 320 x 0 falls back to the window's
    // inside for both.
    if (params.BackBufferWidth != 0 && params.BackBufferHeight != 0)
        size = QSize(static_cast<int>(params.BackBufferWidth), static_cast<int>(params.BackBufferHeight));
    if (size.width() <= 0 || size.height() <= 0)
        return D3DERR_INVALIDCALL;
    device->reset(new CSoftDevice(window, size));
    return D3D_OK;
}

// Depth starts at 1, the far plane, so a draw before the first Clear can still pass the depth
// test.
CSoftDevice::CSoftDevice(QWidget* window, QSize size)
    : CRenderDevice(window, size),
      m_colour(size, QImage::Format_RGB32),
      m_depth(static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()), 1.0f)
{
    m_colour.fill(Qt::black);
}

CSoftDevice::~CSoftDevice() = default;

HRESULT CSoftDevice::Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD)
{
    if (count != 0 || rects != nullptr)
        return D3DERR_INVALIDCALL;  // only the whole target is cleared here
    // The colour's top byte is ignored: 0x00FF0000 is stored as 0xFFFF0000.
    if (flags & D3DCLEAR_TARGET)
        m_colour.fill(QRgb(0xFF000000u | (color & 0x00FFFFFFu)));
    if (flags & D3DCLEAR_ZBUFFER)
        std::fill(m_depth.begin(), m_depth.end(), std::clamp(z, 0.0f, 1.0f));
    return D3D_OK;
}

CSoftDevice::ClipVertex CSoftDevice::Transform(const unsigned char* vertex, const D3DXMATRIX& matrix) const
{
    float xyz[3];
    DWORD colour = 0;
    float uv[2];
    // Copied byte by byte because the stream is plain bytes with no promise of alignment for
    // floats.
    std::memcpy(xyz, vertex, sizeof xyz);
    std::memcpy(&colour, vertex + 12, sizeof colour);
    std::memcpy(uv, vertex + 16, sizeof uv);
    const D3DXVECTOR4 p = D3DXVec3Transform({xyz[0], xyz[1], xyz[2]}, matrix);
    ClipVertex out{p.x, p.y, p.z, p.w, 0, 0, 0, uv[0], uv[1]};
    // Lit without lights or normals, a vertex is black; unlit, it keeps its own colour.
    if (!m_bLighting) {
        out.r = Channel(colour, 16);
        out.g = Channel(colour, 8);
        out.b = Channel(colour, 0);
    }
    // Returned without dividing by w, since the clipping that follows needs w itself.
    return out;
}

HRESULT CSoftDevice::DrawPrimitive(DWORD type, UINT startVertex, UINT primitiveCount)
{
    bool nothing = false;
    const HRESULT hr = ValidateDraw(type, startVertex, primitiveCount, &nothing);
    if (FAILED(hr) || nothing)
        return hr;
    const D3DXMATRIX matrix = Combined();
    const unsigned char* base = m_pStream->data.data() + static_cast<size_t>(startVertex) * m_nStride;
    for (UINT i = 0; i < primitiveCount; ++i) {
        // Triangles share no vertices: with a stride of 24, triangle i starts 72 * i bytes after
        // the base.
        const unsigned char* v = base + static_cast<size_t>(i) * 3 * m_nStride;
        DrawTriangle(Transform(v, matrix), Transform(v + m_nStride, matrix), Transform(v + 2 * m_nStride, matrix));
    }
    return D3D_OK;
}

// Cuts the triangle at the near (z = 0) and far (z = w) planes, then draws the pieces.
void CSoftDevice::DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    // Each plane adds at most one corner to a convex shape, so two planes make at most 5 of the 3
    // and nine places are enough.
    ClipVertex in[9] = {a, b, c};
    ClipVertex out[9];
    int count = 3;
    const auto lerp = [](const ClipVertex& p, const ClipVertex& q, float t) {
        return ClipVertex{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t,
                          p.w + (q.w - p.w) * t, p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t,
                          p.b + (q.b - p.b) * t, p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
    };
    for (int plane = 0; plane < 2; ++plane) {
        // Zero or more is the side to keep. Cutting at the near plane before dividing by w removes
        // points behind the eye, which a perspective division would mirror.
        const auto distance = [plane](const ClipVertex& p) { return plane == 0 ? p.z : p.w - p.z; };
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = in[i];
            const ClipVertex& q = in[(i + 1) % count];
            const float dp = distance(p), dq = distance(q);
            if (dp >= 0)
                out[n++] = p;
            // The edge crosses the plane, so the crossing point is added: distances 3 and -1 give
            // t = 3 / 4. The signs differ here, so the divisor is not zero.
            if ((dp >= 0) != (dq >= 0))
                out[n++] = lerp(p, q, dp / (dp - dq));
        }
        count = n;
        std::copy(out, out + n, in);
        if (count < 3)
            return;
    }
    // Fans out from the first corner: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4, with
    // the winding kept for culling.
    for (int i = 1; i + 1 < count; ++i)
        Rasterise(in[0], in[i], in[i + 1]);
}

void CSoftDevice::Rasterise(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    const int width = m_colour.width(), height = m_colour.height();
    struct Screen {
        float x, y, z, iw, r, g, b, u, v;  // attributes divided by w
    };
    const auto toScreen = [width, height](const ClipVertex& p) {
        const float iw = p.w != 0.0f ? 1.0f / p.w : 0.0f;
        // Maps -1..1 to pixels with y turned over: in a width of 200, x / w = 0.5 lands at 150,
        // and y / w = 1 is the top row.
        return Screen{(p.x * iw * 0.5f + 0.5f) * width, (0.5f - p.y * iw * 0.5f) * height, p.z * iw, iw,
                      p.r * iw, p.g * iw, p.b * iw, p.u * iw, p.v * iw};
    };
    const Screen s[3] = {toScreen(a), toScreen(b), toScreen(c)};
    const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    // A triangle seen edge-on covers nothing, and its area would be a zero divisor below.
    if (area == 0.0f)
        return;
    // With y pointing down, a positive area is clockwise on the screen: a front face.
    if ((m_nCullMode == D3DCULL_CCW && area < 0) || (m_nCullMode == D3DCULL_CW && area > 0))
        return;
    // The sides of the view are not clipped earlier, so this box, limited to the image, is what
    // keeps the pixel and depth writes within their buffers.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
    const float inverseArea = 1.0f / area;
    for (int py = y0; py <= y1; ++py) {
        auto* line = reinterpret_cast<QRgb*>(m_colour.scanLine(py));
        float* depthLine = m_depth.data() + static_cast<size_t>(py) * static_cast<size_t>(width);
        // Pixels are sampled at their centres, hence the half.
        const float cy = static_cast<float>(py) + 0.5f;
        for (int px = x0; px <= x1; ++px) {
            const float cx = static_cast<float>(px) + 0.5f;
            // Barycentric weights from the edge functions, the same sign as the area inside.
            const float w0 = ((s[2].x - s[1].x) * (cy - s[1].y) - (s[2].y - s[1].y) * (cx - s[1].x)) * inverseArea;
            const float w1 = ((s[0].x - s[2].x) * (cy - s[2].y) - (s[0].y - s[2].y) * (cx - s[2].x)) * inverseArea;
            const float w2 = 1.0f - w0 - w1;
            // A centre exactly on an edge counts as inside, so two triangles sharing that edge may
            // both draw it.
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            const float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
            if (m_bZEnable) {
                // Equal depth passes, so of two triangles at the same depth the later one shows.
                // With the depth test off, depths are neither compared nor stored.
                if (z > depthLine[px] || z < 0.0f)
                    continue;
                depthLine[px] = z;
            }
            const float iw = w0 * s[0].iw + w1 * s[1].iw + w2 * s[2].iw;
            if (iw <= 0.0f)
                continue;
            // Attributes divided by w change evenly across the screen, while the plain ones do not
            // under perspective. They are therefore blended in divided form and multiplied by the
            // blended w here.
            const float w = 1.0f / iw;
            line[px] = Shade((w0 * s[0].r + w1 * s[1].r + w2 * s[2].r) * w, (w0 * s[0].g + w1 * s[1].g + w2 * s[2].g) * w,
                             (w0 * s[0].b + w1 * s[1].b + w2 * s[2].b) * w, (w0 * s[0].u + w1 * s[1].u + w2 * s[2].u) * w,
                             (w0 * s[0].v + w1 * s[1].v + w2 * s[2].v) * w);
        }
    }
}

QRgb CSoftDevice::Shade(float r, float g, float b, float u, float v) const
{
    // White stands in when no texture is bound, so modulating leaves the vertex colour as it was:
    // 255 * r / 255 = r.
    float tr = 255.0f, tg = 255.0f, tb = 255.0f;
    if (m_pTexture != nullptr && !m_pTexture->image.isNull()) {
        const QImage& image = m_pTexture->image;
        const int tw = image.width(), th = image.height();
        // Nearest texel, wrapping.
        int tx = static_cast<int>(std::floor(u * static_cast<float>(tw))) % tw;
        int ty = static_cast<int>(std::floor(v * static_cast<float>(th))) % th;
        // The remainder keeps the sign of its left side: u = -0.25 on a width of 8 gives -2, and
        // adding 8 makes it column 6.
        if (tx < 0)
            tx += tw;
        if (ty < 0)
            ty += th;
        const QRgb texel = reinterpret_cast<const QRgb*>(image.constScanLine(ty))[tx];
        tr = static_cast<float>(qRed(texel));
        tg = static_cast<float>(qGreen(texel));
        tb = static_cast<float>(qBlue(texel));
    }
    const auto argument = [&](DWORD arg, int channel) {
        if (arg == D3DTA_TEXTURE)
            return channel == 0 ? tr : channel == 1 ? tg : tb;
        return channel == 0 ? r : channel == 1 ? g : b;  // diffuse, which is also current at stage 0
    };
    float out[3];
    for (int ch = 0; ch < 3; ++ch) {
        switch (m_nColorOp) {
        case D3DTOP_DISABLE:
            out[ch] = argument(D3DTA_DIFFUSE, ch);
            break;
        case D3DTOP_SELECTARG1:
            out[ch] = argument(m_nColorArg1, ch);
            break;
        case D3DTOP_SELECTARG2:
            out[ch] = argument(m_nColorArg2, ch);
            break;
        // Modulating treats 255 as one: 128 * 128 / 255 is about 64.3, stored as 64.
        default:
            out[ch] = argument(m_nColorArg1, ch) * argument(m_nColorArg2, ch) / 255.0f;
            break;
        }
    }
    return qRgb(ToByte(out[0]), ToByte(out[1]), ToByte(out[2]));
}

HRESULT CSoftDevice::Present()
{
    if (IsLost())
        return D3DERR_DEVICELOST;
    QImage& front = m_pSurface->Front();
    // Equal sizes in the same 32-bit format have the same line length, so one block copy is
    // enough. With any other size the front buffer keeps its old picture.
    if (front.size() == m_colour.size())
        std::memcpy(front.bits(), m_colour.constBits(), static_cast<size_t>(m_colour.sizeInBytes()));
    // Only asks for a repaint; the picture appears when Qt handles the paint event.
    m_pSurface->update();
    return D3D_OK;
}
