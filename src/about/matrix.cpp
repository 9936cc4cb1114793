/*
 * Builds the rotation, view and projection matrices and the product that chains them. Points are
 * row vectors, so a translation sits in row 3 and in a * b the effect of a comes first. Each
 * builder overwrites its whole output and returns the same pointer, which must not be null. After
 * the projection a point carries its view depth in w, and dividing by w is left to the caller.
 */
#include "about/matrix.h"

#include <cmath>

namespace {

D3DXVECTOR3 Subtract(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Normalise(const D3DXVECTOR3& v)
{
    const float length = std::sqrt(Dot(v, v));
    // A zero vector comes back as it is, which avoids a division by zero.
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

D3DXMATRIX D3DXMATRIX::Identity()
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& right) const
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[i][k] * right.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

D3DXVECTOR4 D3DXVec3Transform(const D3DXVECTOR3& p, const D3DXMATRIX& t)
{
    const auto& m = t.m;
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2],
            p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3]};
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX::Identity();
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX::Identity();
    // A quarter turn (c = 0, s = 1) takes (0, 0, 1) to (1, 0, 0).
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX::Identity();
    out->m[0][0] = c;
    out->m[0][1] = s;
    out->m[1][0] = -s;
    out->m[1][1] = c;
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    const D3DXVECTOR3 z = Normalise(Subtract(*at, *eye));
    const D3DXVECTOR3 x = Normalise(Cross(*up, z));
    const D3DXVECTOR3 y = Cross(z, x);
    *out = D3DXMATRIX();
    out->m[0][0] = x.x; out->m[0][1] = y.x; out->m[0][2] = z.x;
    out->m[1][0] = x.y; out->m[1][1] = y.y; out->m[1][2] = z.y;
    out->m[2][0] = x.z; out->m[2][1] = y.z; out->m[2][2] = z.z;
    // Moves the eye to the origin: for an eye at (0, 0, -5) looking at (0, 0, 0), the depth term
    // is 5, so the target lies 5 in front.
    out->m[3][0] = -Dot(x, *eye);
    out->m[3][1] = -Dot(y, *eye);
    out->m[3][2] = -Dot(z, *eye);
    out->m[3][3] = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    const float h = 1.0f / std::tan(fovY / 2.0f);
    const float w = h / aspect;
    *out = D3DXMATRIX();
    out->m[0][0] = w;
    out->m[1][1] = h;
    // With zNear 1 and zFar 100, view depth 1 gives 100/99 - 100/99 = 0, and view depth 100 gives
    // 100, which is 1 after the division by w. The two distances must differ.
    out->m[2][2] = zFar / (zFar - zNear);
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zNear * zFar / (zFar - zNear);
    return out;
}
