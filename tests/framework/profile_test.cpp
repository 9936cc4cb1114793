/*
 * Tests the application's profile: settings and the recent file list, kept in an INI file through
 * QSettings. The fixture empties the user's file and makes an app with a company key and room for
 * four recent files. Settings are saved as they are written, the recent list at ExitInstance, so a
 * test that looks at the next start runs ExitInstance, destroys the app and calls MakeApp again.
 * The last tests do the same on a disk that is full or read-only, where a failed save must leave
 * the old file unchanged.
 */
#include "framework/docviewkit.h"

#include "framework/recentfilelist.h"
#include "support/scratchmount.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace {

// The comma and the spaces have to appear unchanged in the folder name, as the path checks below
// expect.
const QString kCompany = QStringLiteral("Varnholt Systems, Inc");
const QString kSection = QStringLiteral("Recent File List");

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the app exists, so its recent list starts empty. This empties the app's
        // own file and not the company-wide one.
        QSettings(kCompany, QStringLiteral("Orrelin")).clear();
        app = MakeApp();
    }
    static std::unique_ptr<KitApp> MakeApp()
    {
        auto made = std::make_unique<KitApp>();
        // The key comes first because it decides which file the recent list is loaded from.
        made->SetRegistryKey(kCompany);
        made->LoadStdProfileSettings(4);
        return made;
    }
    QStringList Listed() const { return app->GetRecentFileList()->Files(); }

    // Held by pointer so that a test can end one app and start the next.
    std::unique_ptr<KitApp> app;
};

TEST_F(ProfileTest, EntriesLiveInTheCompanysIniFileUnderTheConfigFolder)
{
    EXPECT_TRUE(app->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QStringLiteral("Sales")));
    const QString file = app->GetProfile()->fileName();
    // The profile has to be under the test root, so that a run leaves the real user's settings
    // alone.
    EXPECT_TRUE(file.startsWith(TestEnv::Root() + QLatin1Char('/'))) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Varnholt Systems, Inc/Orrelin.conf"))) << file.toStdString();
    ASSERT_TRUE(QFile::exists(file));
    QSettings onDisk(file, QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(QStringLiteral("Database/LastDatabase")).toString(), QStringLiteral("Sales"));
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase")), QStringLiteral("Sales"));
    // An entry that was never written gives the default passed in.
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Settings"), QStringLiteral("LastFind"), QStringLiteral("none")),
              QStringLiteral("none"));
    // An empty value is a value.
    EXPECT_TRUE(app->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QString()));
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QStringLiteral("x")),
              QString());
}

TEST_F(ProfileTest, EntriesOfTheCompanyWideFileAreReadButNotCopiedIntoTheUsersFile)
{
    // The app is ended first, so the one made below meets the new file at its start.
    app.reset();
    // QSettings looks in this file of the whole organization for entries the app's own file lacks.
    const QString shared = TestEnv::Root() + QStringLiteral("/config/Varnholt Systems, Inc.conf");
    QFile file(shared);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Install]\nPathToExecutable=/opt/orrelin/\n");
    file.close();
    app = MakeApp();
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Install"), QStringLiteral("PathToExecutable")),
              QStringLiteral("/opt/orrelin/"));

    EXPECT_TRUE(app->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QStringLiteral("Sales")));
    app.reset();
    // SetUp does not clear this file, so left in place it would be seen by later tests.
    QFile::remove(shared);
    QFile own(TestEnv::Root() + QStringLiteral("/config/Varnholt Systems, Inc/Orrelin.conf"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // Compared as a whole: an [Install] section here would mean that the shared entry had been
    // copied.
    EXPECT_EQ(own.readAll(), QByteArray("[Database]\nLastDatabase=Sales\n"));
}

TEST_F(ProfileTest, TheRecentListKeepsFourMostRecentFirstWithoutDuplicates)
{
    int changes = 0;
    app->GetRecentFileList()->OnChanged([&] { ++changes; });
    // After four paths the list is A, c, b, a. Adding b again gives b, A, c, a, and adding e
    // pushes a out: e, b, A, c.
    for (const char* path : {"/q/a.orv", "/q/b.orv", "/q/c.orv", "/q/A.orv", "/q/b.orv", "/q/e.orv"})
        app->AddToRecentFileList(QString::fromLatin1(path));
    // b moved to the front when added again; a and A are different files; a fell off.
    EXPECT_EQ(Listed(), (QStringList{"/q/e.orv", "/q/b.orv", "/q/A.orv", "/q/c.orv"}));
    EXPECT_EQ(changes, 6);
    // Index 1 is shown as number 2, with the ampersand making the digit its shortcut key.
    EXPECT_EQ(app->GetRecentFileList()->GetMenuText(1), QStringLiteral("&2 /q/b.orv"));
    app->AddToRecentFileList(QStringLiteral("/q/R&D.orv"));
    // An ampersand in the path is doubled, or the menu would take it for a shortcut mark.
    EXPECT_EQ(app->GetRecentFileList()->GetMenuText(0), QStringLiteral("&1 /q/R&&D.orv"));
}

TEST_F(ProfileTest, TheListIsWrittenAtExitAndReadAtTheNextStart)
{
    app->AddToRecentFileList(QStringLiteral("/q/one.orv"));
    app->AddToRecentFileList(QStringLiteral("/q/two.orv"));
    // Adding to the list does not write it; that waits for ExitInstance.
    EXPECT_TRUE(app->GetProfileString(kSection, QStringLiteral("File1")).isEmpty());
    app->ExitInstance();
    EXPECT_EQ(app->GetProfileString(kSection, QStringLiteral("File1")), QStringLiteral("/q/two.orv"));
    EXPECT_EQ(app->GetProfileString(kSection, QStringLiteral("File2")), QStringLiteral("/q/one.orv"));
    // Two files give two entries; unused places are not written as empty ones.
    EXPECT_FALSE(QSettings(kCompany, QStringLiteral("Orrelin")).contains(kSection + QStringLiteral("/File3")));

    app.reset();
    app = MakeApp();
    EXPECT_EQ(Listed(), (QStringList{"/q/two.orv", "/q/one.orv"}));

    // A shorter list at the next exit leaves no stale entries behind.
    app->GetRecentFileList()->Remove(0);
    app->ExitInstance();
    QSettings check(kCompany, QStringLiteral("Orrelin"));
    check.beginGroup(kSection);
    // The earlier exit wrote File1 and File2. With one path left, this exit has to delete File2
    // too, or the removed file would return at the next start.
    EXPECT_EQ(check.childKeys(), QStringList{QStringLiteral("File1")});
    EXPECT_EQ(check.value(QStringLiteral("File1")).toString(), QStringLiteral("/q/one.orv"));
}

TEST_F(ProfileTest, TheFileMenuShowsTheRecentFilesInPlaceOfThePlaceholder)
{
    KitFrame frame;
    QList<QAction*> actions;
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
        actions.append(frame.Action(id));
    // With an empty list the first item stays visible as a disabled placeholder, and the others
    // are hidden.
    frame.UpdateCommandUI();
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Recent File"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[0]->isVisible());
    EXPECT_FALSE(actions[1]->isVisible());

    app->AddToRecentFileList(QStringLiteral("/q/one.orv"));
    app->AddToRecentFileList(QStringLiteral("/q/two.orv"));
    // The texts are renewed by this call, so it is repeated after the list has changed.
    frame.UpdateCommandUI();
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&1 /q/two.orv"));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&2 /q/one.orv"));
    EXPECT_TRUE(actions[1]->isVisible());
    EXPECT_FALSE(actions[2]->isVisible());
    EXPECT_FALSE(actions[3]->isVisible());
}

TEST_F(ProfileTest, WithoutARegistryKeyTheProfileIsKeptUnderTheTitle)
{
    // Ends the fixture's app, so that plain is the one app in use.
    app.reset();
    KitApp plain;
    EXPECT_TRUE(plain.WriteProfileString(QStringLiteral("S"), QStringLiteral("E"), QStringLiteral("v")));
    EXPECT_TRUE(plain.GetProfile()->fileName().endsWith(QStringLiteral("/config/Orrelin.conf")))
        << plain.GetProfile()->fileName().toStdString();
    // Nothing may reach the company's file when no key was set.
    EXPECT_FALSE(QSettings(kCompany, QStringLiteral("Orrelin")).contains(QStringLiteral("S/E")));
}

struct UnwritableProfileCase {
    const char* name;
    qint64 spaceLeft;  // bytes free on the profile's disk; -1: the disk is read-only
};

class UnwritableProfileTest : public ProfileTest, public ::testing::WithParamInterface<UnwritableProfileCase> {};

TEST_P(UnwritableProfileTest, KeepsTheOldProfileWhole)
{
    const UnwritableProfileCase& c = GetParam();
    // The profile's folder on a small disk of its own, holding a profile from an earlier run.
    const QString file = app->GetProfile()->fileName();
    // Worked out while the app still exists, since its profile gives the path.
    const QString folder = QFileInfo(file).absolutePath();
    // The app has to be gone before its folder is covered by the new disk.
    app.reset();
    ScratchMount disk;
    QString why;
    ASSERT_TRUE(disk.Mount(folder, 64, why)) << why.toStdString();
    app = MakeApp();
    ASSERT_TRUE(app->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QStringLiteral("old")));
    // Larger than the room a new file gets on the disks below.
    ASSERT_TRUE(app->WriteProfileString(QStringLiteral("Settings"), QStringLiteral("LastFind"),
                                        QString(5000, QLatin1Char('o'))));
    // Kept in memory until ExitInstance below, which makes it part of the old profile.
    app->AddToRecentFileList(QStringLiteral("/q/old.orv"));
    app->ExitInstance();
    QFile profile(file);
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    const QByteArray before = profile.readAll();
    profile.close();
    // Guards the comparison at the end, which would also hold for two empty files.
    ASSERT_TRUE(before.contains("LastDatabase=old")) << before.constData();
    // Comes after the old profile is complete, as from here on saving has to fail.
    ASSERT_TRUE(c.spaceLeft < 0 ? disk.MakeReadOnly(why) : disk.Fill(c.spaceLeft, why)) << why.toStdString();

    // This run's settings, written at once and at exit, do not fit.
    EXPECT_FALSE(app->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QStringLiteral("new")));
    app->AddToRecentFileList(QStringLiteral("/q/new.orv"));
    app->ExitInstance();
    // Destroying the app ends its QSettings, which may try once more to save, so the file is read
    // after this.
    app.reset();

    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    EXPECT_EQ(profile.readAll(), before);
    // The full list of the folder, hidden files included, so a lock or half-written copy left
    // behind would fail the test. Fill leaves a file of its own, which sorts second because
    // capitals come before small letters.
    QStringList files{QStringLiteral("Orrelin.conf")};
    if (c.spaceLeft >= 0)
        files.append(QStringLiteral("fill"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
}

// In blocks of 4096 bytes, the lock file takes one. With 8192 free, one block is left for a new
// profile of more than 5000 bytes, so writing it breaks off part of the way.
INSTANTIATE_TEST_SUITE_P(Disks, UnwritableProfileTest,
                         ::testing::Values(UnwritableProfileCase{"Full", 0},
                                           UnwritableProfileCase{"RoomForTheLockOnly", 4096},
                                           UnwritableProfileCase{"RoomForPartOfTheFile", 8192},
                                           UnwritableProfileCase{"ReadOnly", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
