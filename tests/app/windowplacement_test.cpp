// The main window comes back at the size, place and maximised state it was closed with,
// always on a screen.

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "app/windowplacement.h"
#include "document/correlindoc.h"
#include "support/programfixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace {

// Checks that the window rectangle and maximised flag pass through the profile from one run to the
// next, and that an unusable rectangle is moved or ignored. One test calls the placement function
// directly with made-up screens. The others go through the profile: they write entries, or let
// EndProgram store them, and look at the frame after StartProgram. Entries must be in place before
// StartProgram, and stored ones are read after EndProgram.
void WritePlacement(const QRect& rect, bool maximized)
{
    QSettings profile(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin"));
    profile.setValue("Settings/WindowLeft", rect.x());
    profile.setValue("Settings/WindowTop", rect.y());
    profile.setValue("Settings/WindowWidth", rect.width());
    profile.setValue("Settings/WindowHeight", rect.height());
    profile.setValue("Settings/WindowMaximized", maximized ? 1 : 0);
}

QVariant Profile(const char* entry)
{
    // An entry that was never written gives an invalid QVariant, which tells it apart from a
    // stored 0.
    return QSettings(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin"))
        .value(QStringLiteral("Settings/") + entry);
}

QRect Screen()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class WindowPlacementTest : public ProgramFixture {
protected:
    void StartProgram() { StartSqlite("CREATE TABLE t (a INTEGER);"); }
    // The window's own area must fit the screen with room to spare for these cases.
    QRect Inside(int dx, int dy) const
    {
        // The 40 pixels held back leave room for the offsets: on a screen 300 wide the width is
        // 260, and with dx = 30 the right side still ends 10 pixels short of the edge.
        const QSize size(std::min(420, Screen().width() - 40), std::min(330, Screen().height() - 40));
        return QRect(Screen().topLeft() + QPoint(dx, dy), size);
    }
};

}  // namespace

TEST(WindowPlacement, KeptOnScreen)
{
    // The screens meet at x = 1000; the second is 200 wider and 100 taller than the first.
    const QList<QRect> two = {QRect(0, 0, 1000, 800), QRect(1000, 0, 1200, 900)};
    struct Case {
        QRect wanted;
        QRect kept;
    };
    // The screen with the larger covered area wins, then the rectangle is shifted inside it. For
    // 900,700 the first screen holds 100 x 100 and the second 300 x 200, so x becomes 1000 and y
    // becomes 900 - 300 = 600. The size shrinks only when it exceeds that screen.
    const Case cases[] = {
        {QRect(100, 50, 400, 300), QRect(100, 50, 400, 300)},      // on the first screen already
        {QRect(1500, 400, 400, 300), QRect(1500, 400, 400, 300)},  // on the second
        {QRect(5000, 5000, 400, 300), QRect(600, 500, 400, 300)},  // on none: into the first's corner
        {QRect(-900, -700, 400, 300), QRect(0, 0, 400, 300)},      // off the top left
        {QRect(700, 100, 400, 300), QRect(600, 100, 400, 300)},    // mostly on the first, over its edge
        {QRect(900, 700, 400, 300), QRect(1000, 600, 400, 300)},   // mostly on the second
        {QRect(1800, 850, 400, 300), QRect(1800, 600, 400, 300)},  // below the second
        {QRect(20, 30, 3000, 2000), QRect(1000, 0, 1200, 900)},    // larger than any: fits the one it covers most
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWindowPlacement::KeptOnScreen(c.wanted, two), c.kept) << c.wanted.x() << "," << c.wanted.y();
}

TEST_F(WindowPlacementTest, NoPlacementKeptOpensAsBefore)
{
    StartProgram();
    EXPECT_FALSE(frame->isMaximized());
    // Starting alone writes no placement; the entries appear on closing.
    EXPECT_FALSE(Profile("WindowWidth").isValid());
}

TEST_F(WindowPlacementTest, ClosingKeepsThePlacementAndTheNextStartTakesIt)
{
    StartProgram();
    const QRect placed = Inside(30, 20);
    frame->setGeometry(placed);
    // If the window system altered the rectangle here, the comparisons below would test something
    // else.
    ASSERT_EQ(frame->geometry(), placed);
    EndProgram();
    EXPECT_EQ(Profile("WindowLeft").toInt(), placed.x());
    EXPECT_EQ(Profile("WindowTop").toInt(), placed.y());
    EXPECT_EQ(Profile("WindowWidth").toInt(), placed.width());
    EXPECT_EQ(Profile("WindowHeight").toInt(), placed.height());
    EXPECT_EQ(Profile("WindowMaximized").toInt(), 0);

    StartProgram();
    EXPECT_EQ(frame->geometry(), placed);
    EXPECT_FALSE(frame->isMaximized());
}

TEST_F(WindowPlacementTest, MaximisedComesBackMaximisedWithItsNormalSizeKept)
{
    const QRect normal = Inside(10, 10);
    WritePlacement(normal, true);
    StartProgram();
    EXPECT_TRUE(frame->isMaximized());
    EndProgram();
    EXPECT_EQ(Profile("WindowMaximized").toInt(), 1);
    // The stored rectangle is the normal one, not the screen-filling one; otherwise leaving the
    // maximised state in a later run would have no smaller size to go back to.
    EXPECT_EQ(QRect(Profile("WindowLeft").toInt(), Profile("WindowTop").toInt(), Profile("WindowWidth").toInt(),
                    Profile("WindowHeight").toInt()),
              normal);
}

TEST_F(WindowPlacementTest, APlaceOffTheScreenIsBroughtBackOnIt)
{
    const QRect kept = Inside(0, 0);
    // The third point still overlaps the screen by at most 6 pixel columns, so touching a screen
    // is not enough: the whole window has to fit.
    for (const QPoint far : {QPoint(20000, 15000), QPoint(-20000, -15000), QPoint(Screen().right() - 5, 0)}) {
        SCOPED_TRACE(std::to_string(far.x()) + "," + std::to_string(far.y()));
        // Rewritten on each pass, because EndProgram of the pass before has stored the corrected
        // place.
        WritePlacement(QRect(far, kept.size()), false);
        StartProgram();
        EXPECT_TRUE(Screen().contains(frame->geometry())) << frame->geometry().x() << "," << frame->geometry().y();
        EXPECT_EQ(frame->geometry().size(), kept.size());
        EndProgram();
    }
}

TEST_F(WindowPlacementTest, AProfileWithoutAWholePlacementIsLeftAlone)
{
    {
        // The inner block destroys the settings object before the program starts, so its values
        // are written out by then.
        QSettings profile(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin"));
        profile.setValue("Settings/WindowLeft", 10);
        // Not a number, while left, width and height are usable: one bad entry makes the whole
        // placement unused, so the 400 x 300 size must not show up either.
        profile.setValue("Settings/WindowTop", "x");
        profile.setValue("Settings/WindowWidth", 400);
        profile.setValue("Settings/WindowHeight", 300);
    }
    StartProgram();
    EXPECT_NE(frame->geometry().size(), QSize(400, 300));
}
