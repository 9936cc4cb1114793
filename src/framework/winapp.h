#pragma once

#include "framework/cmdtarget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CFrameWnd;
class CRecentFileList;
class QEvent;
class QWidget;

// The application object: one per process. Its command map holds the application's
// commands; the frame routes to it last.
class CWinApp : public CCmdTarget {
public:
    // `appName` is the title (also the profile's application name).
    explicit CWinApp(const QString& appName);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the event loop until the main window closes; returns ExitInstance's result.
    virtual int Run();
    // Sees every key and mouse press queued for any window first; TRUE eats it.
    virtual BOOL PreTranslateMessage(QObject* target, QEvent* event);

    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);

    void SetRegistryKey(const QString& company);
    void LoadStdProfileSettings(UINT maxMru = 4);
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    BOOL WriteProfileString(const QString& section, const QString& entry, const QString& value);

    void AddDocTemplate(CDocTemplate* docTemplate);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual CDocument* OpenDocumentFile(const QString& fileName);
    virtual void AddToRecentFileList(const QString& pathName);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList; }

    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();

    QWidget* m_pMainWnd = nullptr;
    QString m_pszAppName;
    QString m_pszRegistryKey;
    QStringList m_arguments;  // the command line without the program name

protected:
    void OnOpenRecentFile(UINT id);

private:
    CDocTemplate* m_pDocTemplate = nullptr;
    CRecentFileList* m_pRecentFileList = nullptr;
    class EventFilter;
    EventFilter* m_pFilter = nullptr;
};

CWinApp* AfxGetApp();
QWidget* AfxGetMainWnd();
