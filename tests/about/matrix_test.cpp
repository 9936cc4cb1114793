#include "about/matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using Rows = std::array<float, 16>;

struct MatrixCase {
    std::string name;
    std::function<void(D3DXMATRIX*)> make;
    Rows expected;  // row by row, worked out by hand
};

// cos 30 degrees = 0.8660254, sin = 0.5
constexpr float kPi = 3.1415927f;
constexpr float c30 = 0.8660254f;

const D3DXVECTOR3 kEye{0.0f, 3.0f, -5.0f};
const D3DXVECTOR3 kAt{0.0f, 0.0f, 0.0f};
const D3DXVECTOR3 kUp{0.0f, 1.0f, 0.0f};

const MatrixCase kCases[] = {
    {"RotationX", [](D3DXMATRIX* m) { D3DXMatrixRotationX(m, kPi / 6); },
     {1, 0, 0, 0, 0, c30, 0.5f, 0, 0, -0.5f, c30, 0, 0, 0, 0, 1}},
    {"RotationY", [](D3DXMATRIX* m) { D3DXMatrixRotationY(m, kPi / 6); },
     {c30, 0, -0.5f, 0, 0, 1, 0, 0, 0.5f, 0, c30, 0, 0, 0, 0, 1}},
    {"RotationZ", [](D3DXMATRIX* m) { D3DXMatrixRotationZ(m, kPi / 6); },
     {c30, 0.5f, 0, 0, -0.5f, c30, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    // z = (0, -3, 5) / sqrt 34, x = (1, 0, 0), y = z x x = (0, 5, 3) / sqrt 34; the eye lies
    // on the y = 0 plane of the view, and sqrt 34 = 5.8309519 away along z.
    {"LookAtTheScenesCamera", [](D3DXMATRIX* m) { D3DXMatrixLookAtLH(m, &kEye, &kAt, &kUp); },
     {1, 0, 0, 0, 0, 0.8574929f, -0.5144958f, 0, 0, 0.5144958f, 0.8574929f, 0, 0, 0, 5.8309519f, 1}},
    // h = cot 45 degrees = 1; far / (far - near) = 100 / 99
    {"PerspectiveQuarterTurn", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveFovLH(m, kPi / 2, 1.0f, 1.0f, 100.0f); },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.0101010f, 1, 0, 0, -1.0101010f, 0}},
    {"PerspectiveWideAspect", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveFovLH(m, kPi / 2, 2.0f, 1.0f, 100.0f); },
     {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.0101010f, 1, 0, 0, -1.0101010f, 0}},
    // The first frame's projection: fov = pi / 2.01, h = cot(fov / 2) = 1.0078456
    {"PerspectiveFirstFrame", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveFovLH(m, kPi / 2.01f, 1.0f, 1.0f, 100.0f); },
     {1.0078456f, 0, 0, 0, 0, 1.0078456f, 0, 0, 0, 0, 1.0101010f, 1, 0, 0, -1.0101010f, 0}},
};

class MatrixTest : public ::testing::TestWithParam<MatrixCase> {};

}  // namespace

TEST_P(MatrixTest, RowsAsWorkedOut)
{
    D3DXMATRIX m;
    for (auto& row : m.m)
        for (float& cell : row)
            cell = 99.0f;  // every cell must be written
    GetParam().make(&m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i / 4][i % 4], GetParam().expected[static_cast<size_t>(i)], 2e-6f) << "row " << i / 4 << " column " << i % 4;
}

INSTANTIATE_TEST_SUITE_P(Scene, MatrixTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) { return info.param.name; });

TEST(MatrixProductTest, PointsTransformAsRowVectors)
{
    // The yellow corner (-1, 1, 0) turned a quarter about Z lands on (-1, -1, 0), and the
    // view of the scene's camera then puts it 5.8309519 + 0.5144958 away along z.
    D3DXMATRIX world, view;
    D3DXMatrixRotationZ(&world, kPi / 2);
    D3DXMatrixLookAtLH(&view, &kEye, &kAt, &kUp);
    const D3DXVECTOR4 turned = D3DXVec3Transform({-1, 1, 0}, world);
    EXPECT_NEAR(turned.x, -1.0f, 1e-6f);
    EXPECT_NEAR(turned.y, -1.0f, 1e-6f);
    const D3DXVECTOR4 seen = D3DXVec3Transform({-1, 1, 0}, world * view);
    EXPECT_NEAR(seen.x, -1.0f, 1e-6f);
    EXPECT_NEAR(seen.y, -0.8574929f, 1e-6f);
    EXPECT_NEAR(seen.z, 5.8309519f + 0.5144958f, 1e-5f);
    EXPECT_NEAR(seen.w, 1.0f, 1e-6f);
}
