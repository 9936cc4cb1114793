#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>

class CAboutDialog;

// What the about box tests share: the picture it shows and the pixels of a frame.
namespace AboutHarness {

constexpr QRgb kClear = 0xFF0A0A0A;

// A plain picture of the given colour, or one split into quadrants (top-left first, then
// top-right, bottom-left, bottom-right).
QImage Plain(QColor colour, int size = 64);
QImage Quadrants(QColor topLeft, QColor topRight, QColor bottomLeft, QColor bottomRight, int size = 64);
// Writes `picture` as a BMP file at `path`.
void WriteBitmap(const QString& path, const QImage& picture);

// The profile entry the about box reads its folder from (a null value removes it).
void SetLogoPath(const QString& value);

// Opens `dialog` modally and runs `body` while it is open; closes it with OK afterwards
// when the body left it open. Returns DoModal's result.
int RunOpen(CAboutDialog& dialog, const std::function<void(CAboutDialog&)>& body);

// What the logo shows now.
QImage Shown(const CAboutDialog& dialog);
// The pixels that are not the clear colour: their bounding box and how many there are.
QRect Covered(const QImage& frame, int* count = nullptr);
// The mean position of the pixels `test` accepts, relative to the frame's centre (y down);
// (0, 0) with `count` 0 when there is none.
QPointF Centroid(const QImage& frame, const std::function<bool(QRgb)>& test, int* count = nullptr);
bool IsYellow(QRgb pixel);
bool IsBlue(QRgb pixel);

}  // namespace AboutHarness
