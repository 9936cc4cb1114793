#pragma once

#include "framework/messageservice.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class CFrameWnd;
class COrrelinDoc;
class COrrelinView;
class CWinApp;

// Hosts the query view as the program does: an application object with its profile, a
// frame, the document and the view in the frame's first pane, offscreen. Every message
// box is recorded and answered by `recorder`. The ODBC configuration is the process's
// private one (support/odbcfixture.h); every test starts with no data sources.
class ViewFixture : public ::testing::Test {
protected:
    ViewFixture();
    ~ViewFixture() override;
    void SetUp() override;
    void TearDown() override;

    // The frame, the document and the view (whose constructor allocates its handles);
    // no initial update yet.
    void CreateView();
    // CreateView when there is no view, then the frame's initial update of its views.
    void StartView();
    // Destroys the frame with the view in it (the view frees its handles and writes
    // "LastDatabase"); the document and the application stay.
    void DestroyView();

    QString LastDatabase() const;
    void SetLastDatabase(const QString& name);

    // What the user sees.
    QStringList DataSourceEntries() const;
    QString SelectedDataSource() const;  // "" when none is selected
    QStringList TableEntries() const;
    QString Messages() const;
    QStringList BoxTexts() const;

    CMessageRecorder recorder;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<COrrelinDoc> doc;
    CFrameWnd* frame = nullptr;
    COrrelinView* view = nullptr;
};

// The text the Messages pane shows after a failed connection.
inline constexpr char kNotConnectedText[] = "YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE";

// TRUE when the process has mapped the shared object at `path`.
bool IsLibraryLoaded(const QString& path);
// How many of the process's file descriptors are open on `path`.
int OpenDescriptorCount(const QString& path);
// How many are open on files in `folder` (unlinked ones and those without a name included).
int OpenDescriptorsInto(const QString& folder);
