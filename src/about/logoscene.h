#pragma once

#include "about/renderdevice.h"
#include "about/rendersystem.h"

#include <memory>

// The logo scene's state. Module-level, not members of the about box: only one about box is
// ever open, since it is modal. Everything is empty until the box opens and is released
// when it goes (CAboutDialog::ReleaseScene).

struct CUSTOMVERTEX {
    float x, y, z;   // position in model space
    DWORD color;     // diffuse colour, 0xAARRGGBB
    float tu, tv;    // (0, 0) the top-left corner of the bitmap, (1, 1) the bottom-right
};
static_assert(sizeof(CUSTOMVERTEX) == 24, "the vertex stream's layout");

constexpr DWORD D3DFVF_CUSTOMVERTEX = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The 2 x 2 square in the plane z = 0, two triangles split from its top-left to its
// bottom-right corner: yellow at the top left, blue at the top right, light grey below.
extern const CUSTOMVERTEX g_Vertices[6];

extern std::unique_ptr<CRenderSystem> g_pDirect3D;
extern std::unique_ptr<CRenderDevice> g_pd3dDevice;
extern std::unique_ptr<CVertexBuffer> g_pVB;
extern std::unique_ptr<CTexture> g_pTexture;
extern BOOL g_bGeometryReady;
extern float g_fZoom;         // the vertical field of view is pi / g_fZoom
extern int g_nRotationAxis;   // 1 = Y, 2 = X, anything else = Z
extern D3DPRESENT_PARAMETERS g_d3dpp;
