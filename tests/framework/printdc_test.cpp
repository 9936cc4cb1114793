/*
 * Checks the device context by what it returns and by the pixels it leaves on an image in memory.
 * The fixture opens a painter on a white page and hands it to a CDC; a test then selects fonts or
 * draws through that. Ink ends the painter and measures what was drawn, so it has to come after
 * all the drawing in a test.
 */
#include "framework/print/dc.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cstring>

namespace {

// The sign of the height matters: positive asks for the height of the whole cell, negative for
// that of the characters alone.
LOGFONT Arial(LONG height)
{
    LOGFONT logFont;
    logFont.lfHeight = height;
    std::strcpy(logFont.lfFaceName, "Arial");
    return logFont;
}

// A white page with a device context on it.
class PrintDcTest : public ::testing::Test {
protected:
    PrintDcTest() : page(600, 400, QImage::Format_RGB32)
    {
        // A new QImage holds undefined pixels, so it has to be filled before anything is drawn or
        // measured.
        page.fill(Qt::white);
        painter.begin(&page);
        dc = std::make_unique<CDC>(&painter);
    }

    // The box around every pixel that is not white.
    QRect Ink()
    {
        // Painting has to be finished before the pixels are read.
        painter.end();
        // Starts as a null rectangle, which a union ignores, so an untouched page returns null.
        QRect box;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (page.pixel(x, y) != qRgb(255, 255, 255))
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }

    // Declared in this order so that destruction runs backwards: the context goes before the
    // painter it points to, and the painter before its page.
    QImage page;
    QPainter painter;
    std::unique_ptr<CDC> dc;
};

TEST_F(PrintDcTest, AFontsHeightIsItsCellHeightInDevicePixels)
{
    CFont cell;
    const LOGFONT cellFont = Arial(40);
    ASSERT_TRUE(cell.CreateFontIndirect(&cellFont));
    EXPECT_NEAR(QFontMetricsF(dc->RealizeFont(cell), &page).height(), 40.0, 0.5);

    CFont character;
    const LOGFONT characterFont = Arial(-40);
    ASSERT_TRUE(character.CreateFontIndirect(&characterFont));
    // The same 40 now leaves out the leading inside the cell, so the cell comes out taller.
    EXPECT_GT(QFontMetricsF(dc->RealizeFont(character), &page).height(), 42.0);
}

TEST_F(PrintDcTest, SelectObjectReturnsTheFontItReplaces)
{
    CFont first;
    CFont second;
    CFont neverMade;
    const LOGFONT a = Arial(20);
    const LOGFONT b = Arial(30);
    ASSERT_TRUE(first.CreateFontIndirect(&a));
    ASSERT_TRUE(second.CreateFontIndirect(&b));
    EXPECT_EQ(dc->SelectObject(&first), dc->GetDefaultFont());
    EXPECT_EQ(dc->SelectObject(&second), &first);
    // A font that was never created is refused with null, and the current font stays selected.
    EXPECT_EQ(dc->SelectObject(&neverMade), nullptr);
    EXPECT_EQ(dc->GetCurrentFont(), &second);
    EXPECT_EQ(dc->SelectObject(dc->GetDefaultFont()), &second);
}

TEST_F(PrintDcTest, AFaceNameWithoutItsEndMakesNoFont)
{
    LOGFONT logFont;
    // Fills the whole array and leaves no terminator, so reading it as a string would run past its
    // end.
    std::memset(logFont.lfFaceName, 'A', LF_FACESIZE);
    CFont font;
    EXPECT_FALSE(font.CreateFontIndirect(&logFont));
    EXPECT_FALSE(font.IsCreated());
}

struct DrawCase {
    const char* name;
    const char* text;
    CRect rect;
    UINT format;
    int height;  // what DrawText returns: lines drawn x 20
};

class DrawTextTest : public PrintDcTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTextTest, DrawsTheLinesThatStartInsideTheRectangleAndNothingOutside)
{
    const DrawCase& c = GetParam();
    CFont font;
    const LOGFONT logFont = Arial(20);
    ASSERT_TRUE(font.CreateFontIndirect(&logFont));
    dc->SelectObject(&font);
    // A line counts in full if its top is inside. From top 10 the lines start at 10, 30 and 50:
    // with the bottom at 60 the third is cut but counted, giving 60; with the bottom at 50 it is
    // left out, giving 40.
    EXPECT_EQ(dc->DrawText(QString::fromLatin1(c.text), c.rect, c.format), c.height);
    const QRect ink = Ink();
    // A blank page would say nothing about clipping.
    ASSERT_FALSE(ink.isNull());
    EXPECT_TRUE(c.rect.ToQRect().contains(ink)) << ink.left() << "," << ink.top() << " " << ink.right() << ","
                                                 << ink.bottom();
}

// "WWWW" is about 70 pixels wide at this size: one to a line in a rectangle 100 wide.
INSTANTIATE_TEST_SUITE_P(Formats, DrawTextTest,
                         ::testing::Values(DrawCase{"OneLine", "WWWW WWWW WWWW", {10, 10, 500, 300}, 0, 20},
                                           DrawCase{"LineFeedBreaks", "WWWW\nWWWW", {10, 10, 500, 300}, 0, 40},
                                           DrawCase{"CarriageReturnIsNotDrawn", "WWWW\r\nWWWW", {10, 10, 500, 300}, 0,
                                                    40},
                                           DrawCase{"NoWrapIsClippedAtTheRight", "WWWW WWWW WWWW", {10, 10, 100, 300},
                                                    0, 20},
                                           DrawCase{"WordBreakWraps", "WWWW WWWW WWWW", {10, 10, 100, 300},
                                                    DT_WORDBREAK, 60},
                                           DrawCase{"PartLineAtTheBottomIsClipped", "WWWW WWWW WWWW",
                                                    {10, 10, 100, 60}, DT_WORDBREAK, 60},
                                           DrawCase{"LinesBelowTheBottomAreNotDrawn", "WWWW WWWW WWWW",
                                                    {10, 10, 100, 50}, DT_WORDBREAK, 40}),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(PrintDcTest, LineToDrawsFromTheCurrentPosition)
{
    EXPECT_EQ(dc->MoveTo(50, 100), QPoint(0, 0));
    EXPECT_TRUE(dc->LineTo(300, 100));
    // LineTo moved the current position to its end point, which comes back here.
    EXPECT_EQ(dc->MoveTo(0, 0), QPoint(300, 100));
    // Both corners belong to the rectangle: one row of pixels, columns 50 to 300, end point
    // included.
    EXPECT_EQ(Ink(), QRect(QPoint(50, 100), QPoint(300, 100)));
}

TEST_F(PrintDcTest, SetTextAlignReturnsThePreviousAlignment)
{
    EXPECT_EQ(dc->SetTextAlign(TA_CENTER), TA_LEFT);
    EXPECT_EQ(dc->SetTextAlign(TA_LEFT), TA_CENTER);
    EXPECT_EQ(dc->GetTextAlign(), TA_LEFT);
}

}  // namespace
