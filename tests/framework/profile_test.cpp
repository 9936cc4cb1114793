#include "framework/docviewkit.h"

#include "framework/recentfilelist.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSettings>

#include <memory>

namespace {

const QString kCompany = QStringLiteral("Varnholt Systems, Inc");
const QString kSection = QStringLiteral("Recent File List");

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings(kCompany, QStringLiteral("Orrelin")).clear();
        app = MakeApp();
    }
    static std::unique_ptr<KitApp> MakeApp()
    {
        auto made = std::make_unique<KitApp>();
        made->SetRegistryKey(kCompany);
        made->LoadStdProfileSettings(4);
        return made;
    }
    QStringList Listed() const { return app->GetRecentFileList()->Files(); }

    std::unique_ptr<KitApp> app;
};

TEST_F(ProfileTest, EntriesLiveInTheCompanysIniFileUnderTheConfigFolder)
{
    EXPECT_TRUE(app->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QStringLiteral("Sales")));
    const QString file = app->GetProfile()->fileName();
    EXPECT_TRUE(file.startsWith(TestEnv::Root() + QLatin1Char('/'))) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Varnholt Systems, Inc/Orrelin.conf"))) << file.toStdString();
    ASSERT_TRUE(QFile::exists(file));
    QSettings onDisk(file, QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(QStringLiteral("Database/LastDatabase")).toString(), QStringLiteral("Sales"));
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase")), QStringLiteral("Sales"));
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Settings"), QStringLiteral("LastFind"), QStringLiteral("none")),
              QStringLiteral("none"));
    // An empty value is a value.
    EXPECT_TRUE(app->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QString()));
    EXPECT_EQ(app->GetProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), QStringLiteral("x")),
              QString());
}

TEST_F(ProfileTest, TheRecentListKeepsFourMostRecentFirstWithoutDuplicates)
{
    int changes = 0;
    app->GetRecentFileList()->OnChanged([&] { ++changes; });
    for (const char* path : {"/q/a.orv", "/q/b.orv", "/q/c.orv", "/q/A.orv", "/q/b.orv", "/q/e.orv"})
        app->AddToRecentFileList(QString::fromLatin1(path));
    // b moved to the front when added again; a and A are different files; a fell off.
    EXPECT_EQ(Listed(), (QStringList{"/q/e.orv", "/q/b.orv", "/q/A.orv", "/q/c.orv"}));
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(app->GetRecentFileList()->GetMenuText(1), QStringLiteral("&2 /q/b.orv"));
    app->AddToRecentFileList(QStringLiteral("/q/R&D.orv"));
    EXPECT_EQ(app->GetRecentFileList()->GetMenuText(0), QStringLiteral("&1 /q/R&&D.orv"));
}

TEST_F(ProfileTest, TheListIsWrittenAtExitAndReadAtTheNextStart)
{
    app->AddToRecentFileList(QStringLiteral("/q/one.orv"));
    app->AddToRecentFileList(QStringLiteral("/q/two.orv"));
    EXPECT_TRUE(app->GetProfileString(kSection, QStringLiteral("File1")).isEmpty());
    app->ExitInstance();
    EXPECT_EQ(app->GetProfileString(kSection, QStringLiteral("File1")), QStringLiteral("/q/two.orv"));
    EXPECT_EQ(app->GetProfileString(kSection, QStringLiteral("File2")), QStringLiteral("/q/one.orv"));
    EXPECT_FALSE(QSettings(kCompany, QStringLiteral("Orrelin")).contains(kSection + QStringLiteral("/File3")));

    app.reset();
    app = MakeApp();
    EXPECT_EQ(Listed(), (QStringList{"/q/two.orv", "/q/one.orv"}));

    // A shorter list at the next exit leaves no stale entries behind.
    app->GetRecentFileList()->Remove(0);
    app->ExitInstance();
    QSettings check(kCompany, QStringLiteral("Orrelin"));
    check.beginGroup(kSection);
    EXPECT_EQ(check.childKeys(), QStringList{QStringLiteral("File1")});
    EXPECT_EQ(check.value(QStringLiteral("File1")).toString(), QStringLiteral("/q/one.orv"));
}

TEST_F(ProfileTest, TheFileMenuShowsTheRecentFilesInPlaceOfThePlaceholder)
{
    KitFrame frame;
    QList<QAction*> actions;
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
        actions.append(frame.Action(id));
    frame.UpdateCommandUI();
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Recent File"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[0]->isVisible());
    EXPECT_FALSE(actions[1]->isVisible());

    app->AddToRecentFileList(QStringLiteral("/q/one.orv"));
    app->AddToRecentFileList(QStringLiteral("/q/two.orv"));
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
    app.reset();
    KitApp plain;
    EXPECT_TRUE(plain.WriteProfileString(QStringLiteral("S"), QStringLiteral("E"), QStringLiteral("v")));
    EXPECT_TRUE(plain.GetProfile()->fileName().endsWith(QStringLiteral("/config/Orrelin.conf")))
        << plain.GetProfile()->fileName().toStdString();
    EXPECT_FALSE(QSettings(kCompany, QStringLiteral("Orrelin")).contains(QStringLiteral("S/E")));
}

}  // namespace
