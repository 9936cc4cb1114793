#pragma once

#include "framework/cmdtarget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CCmdUI;
class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CFrameWnd;
class CRecentFileList;
class QEvent;
class QPrinter;
class QSettings;
class QWidget;

// What File Open / Save As would ask the user.
struct CFileDialogRequest {
    bool open = true;           // false: Save As
    QString title;              // "Open", "Save As"
    QString fileName;           // proposed name (Save As)
    QStringList filters;        // "Orrel Files (*.orv)", "All Files (*)"
    QString defaultSuffix;      // "orv"
    // Where the dialog starts: the current document's folder, else the folder last
    // chosen in a file dialog (profile "Settings", "LastFolder"), else the documents folder.
    QString directory;
};

// The application object: one per process. Its command map holds the application's
// commands; the frame routes to it last. It owns the document template (and through it
// the document and the main frame) and the recent-file list.
class CWinApp : public CCmdTarget {
public:
    // `appName` is the title (also the profile's application name).
    explicit CWinApp(const QString& appName);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Writes the recent-file list; returns the exit code of the event loop.
    virtual int ExitInstance();
    // Runs the event loop until the main window closes, destroys the frame with its
    // views and the document, then returns ExitInstance's result.
    virtual int Run();
    // Sees every key and mouse-button press queued for any window first (a key that may
    // be a shortcut arrives as a QEvent::KeyPress before the shortcut runs); TRUE eats it.
    virtual BOOL PreTranslateMessage(QObject* target, QEvent* event);

    void ParseCommandLine(CCommandLineInfo& info);
    // FALSE: the process should end (nothing to show, a failure already reported, or a
    // print-only / registration command line).
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // /Register, /Unregister: the program's own registration work; the base does nothing.
    virtual BOOL Register();
    virtual BOOL Unregister();
    // The document file type on the desktop (winapp_shell.cpp): the MIME package, the
    // desktop entry with open, print and print-to actions and the icon, under the user's
    // data folder. What could not be written is added to `failures`, one line each.
    void EnableShellOpen();
    void RegisterShellFileTypes(BOOL compatibility = FALSE, QStringList* failures = nullptr);
    void UnregisterShellFileTypes();

    void SetRegistryKey(const QString& company);
    void LoadStdProfileSettings(UINT maxMru = 4);
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    // A null `entry` removes the whole section. Written to disk at once.
    BOOL WriteProfileString(const QString& section, const QString& entry, const QString& value);
    // The profile itself (QSettings over the registry key, or over the title alone).
    QSettings* GetProfile() const { return m_pProfile.get(); }

    // The application takes ownership of the one template.
    void AddDocTemplate(CDocTemplate* docTemplate);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    // Opens `fileName` as the document (an already open path is not read again).
    virtual CDocument* OpenDocumentFile(const QString& fileName);
    virtual void AddToRecentFileList(const QString& pathName);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList; }

    // Asks for a file name with the template's filter; FALSE on Cancel. Under a test,
    // s_fileDialogAnswerer answers instead of a dialog (an empty answer is Cancel).
    BOOL DoPromptFileName(QString& fileName, const QString& title, BOOL open, CDocTemplate* docTemplate);
    static std::function<QString(const CFileDialogRequest&)> s_fileDialogAnswerer;
    // Shows a file dialog for `request` (its directory is filled in here); on a choice,
    // `fileName` is the file and its folder is kept as the last one used.
    BOOL PromptForFile(CFileDialogRequest request, QString& fileName);
    QString FileDialogFolder() const;

    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();
    // The printer chosen by Print Setup (made on first use); every print job goes to it.
    QPrinter* GetPrinter();
    // Points the application's printer at the printer called `name`, or at the default
    // printer when `name` is empty. FALSE, after a message box, when there is no such printer.
    BOOL SelectPrinter(const QString& name);
    // Sets `printer` to the printer called `name` (the default one when empty); false when
    // there is none. The installed printers by default; tests point it at PDF files.
    static std::function<bool(QPrinter& printer, const QString& name)> s_printerLocator;

    // How the last print job ended. The print switches end the process with it.
    enum PrintOutcome { PrintNone, PrintDone, PrintCancelled, PrintFailed };
    PrintOutcome m_nLastPrintOutcome = PrintNone;

    QWidget* m_pMainWnd = nullptr;
    QString m_pszAppName;
    QString m_pszRegistryKey;
    QStringList m_arguments;  // the command line without the program name

protected:
    // Commands 57616..57619: open that recent file; one that cannot be opened leaves
    // the list.
    void OnOpenRecentFile(UINT id);
    // Shows the recent files in place of "Recent File" (grayed while the list is empty).
    void OnUpdateRecentFileMenu(CCmdUI* ui);
    int m_nExitCode = 0;

private:
    void DestroyDocTemplate();
    // Writes the profile's changes; false, with the old file kept whole, when it could not.
    bool SyncProfile();

    CDocTemplate* m_pDocTemplate = nullptr;
    CRecentFileList* m_pRecentFileList = nullptr;
    class EventFilter;
    EventFilter* m_pFilter = nullptr;
    std::unique_ptr<QSettings> m_pProfile;
    bool m_bProfileWarned = false;
    std::unique_ptr<QPrinter> m_pPrinter;
};

CWinApp* AfxGetApp();
QWidget* AfxGetMainWnd();
