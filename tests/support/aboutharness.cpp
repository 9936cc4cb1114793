/*
 * Makes pictures for the about box to load, opens the box and measures what it drew. A test writes
 * a BMP, points the profile at its folder with SetLogoPath, and inspects the dialog from inside
 * RunOpen's body. Shown fetches the logo's current frame there, and Covered and Centroid reduce
 * its pixels to a box, a count or a position.
 */
#include "support/aboutharness.h"

#include "about/aboutdialog.h"
#include "about/logosurface.h"
#include "framework/controls/staticctrl.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/winapp.h"

#include <QPainter>
#include <QSettings>

namespace AboutHarness {

QImage Plain(QColor colour, int size)
{
    return Quadrants(colour, colour, colour, colour, size);
}

QImage Quadrants(QColor topLeft, QColor topRight, QColor bottomLeft, QColor bottomRight, int size)
{
    QImage picture(size, size, QImage::Format_RGB32);
    // An odd size gives the spare row and column to the right and bottom parts: size 5 makes half
    // 2 and the rest 3, so no pixel stays unpainted.
    const int half = size / 2;
    QPainter painter(&picture);
    painter.fillRect(0, 0, half, half, topLeft);
    painter.fillRect(half, 0, size - half, half, topRight);
    painter.fillRect(0, half, half, size - half, bottomLeft);
    painter.fillRect(half, half, size - half, size - half, bottomRight);
    return picture;
}

void WriteBitmap(const QString& path, const QImage& picture)
{
    picture.save(path, "BMP");
}

void SetLogoPath(const QString& value)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    // Null and empty differ: an empty text that is not null is stored as an entry.
    if (value.isNull())
        app->GetProfile()->remove(QStringLiteral("Install/PathToExecutable"));
    else
        app->WriteProfileString(QStringLiteral("Install"), QStringLiteral("PathToExecutable"), value);
    app->GetProfile()->sync();
}

int RunOpen(CAboutDialog& dialog, const std::function<void(CAboutDialog&)>& body)
{
    // DoModal blocks, so the handler has to be attached before it is called.
    CDialogAnswerer answerer;
    answerer.answers += [&body](CDialog& open) {
        auto& about = static_cast<CAboutDialog&>(open);
        body(about);
        // The body may have ended the dialog itself, and then its result must stand.
        if (about.isVisible())
            about.EndDialog(IDOK);
    };
    return dialog.DoModal();
}

QImage Shown(const CAboutDialog& dialog)
{
    if (dialog.m_wndLogo == nullptr)
        return {};
    const auto* surface = dialog.m_wndLogo->findChild<CLogoSurface*>();
    return surface != nullptr ? surface->Front() : QImage();
}

QRect Covered(const QImage& frame, int* count)
{
    QRect box;
    int n = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // Forcing alpha to opaque makes the comparison depend on colour alone.
            if ((frame.pixel(x, y) | 0xFF000000u) != kClear) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
        }
    }
    if (count != nullptr)
        *count = n;
    return box;
}

QPointF Centroid(const QImage& frame, const std::function<bool(QRgb)>& test, int* count)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (test(frame.pixel(x, y))) {
                // The half counts from the pixel's middle: a lone pixel at x 32 in a frame 64 wide
                // gives 32.5 - 32 = 0.5.
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    if (count != nullptr)
        *count = n;
    if (n == 0)
        return {};
    return {sx / n - frame.width() / 2.0, sy / n - frame.height() / 2.0};
}

bool IsYellow(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 110;
}

bool IsBlue(QRgb p)
{
    return qBlue(p) > 170 && qRed(p) < 130 && qGreen(p) < 150;
}

}  // namespace AboutHarness
