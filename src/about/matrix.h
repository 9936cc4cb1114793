#pragma once

// The scene's matrix routines: 4x4 matrices for row vectors (a point is transformed as
// point x world x view x projection), left-handed, depth mapped to 0..1.

struct D3DXVECTOR3 {
    float x = 0, y = 0, z = 0;
};

struct D3DXMATRIX {
    float m[4][4] = {};

    static D3DXMATRIX Identity();
    D3DXMATRIX operator*(const D3DXMATRIX& right) const;
};

// A point (x, y, z, 1) times the matrix: the four coordinates of the result.
struct D3DXVECTOR4 {
    float x = 0, y = 0, z = 0, w = 0;
};
D3DXVECTOR4 D3DXVec3Transform(const D3DXVECTOR3& point, const D3DXMATRIX& matrix);

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
