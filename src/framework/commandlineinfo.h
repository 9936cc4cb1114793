#pragma once

#include "framework/afx.h"

#include <QString>
#include <QStringList>

// What the command line asks for. Switches start with '-', or with '/' when the word is one
// of the framework's (/p, /pt, /dde, /Automation, /Embedding, /Unregister, ...): any other
// argument that starts with '/' is an absolute path. The three arguments after "/pt file"
// are the printer, driver and port names, never switches.
class CCommandLineInfo {
public:
    enum Shell { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister,
                 FileNothing = -1 };

    virtual ~CCommandLineInfo() = default;
    // One argument at a time, as the framework's parser hands them over.
    virtual void ParseParam(const QString& param, BOOL isFlag, BOOL isLast);
    // The whole list (without the program name).
    void ParseArguments(const QStringList& args);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    BOOL m_bShowHelp = FALSE;     // --help
    BOOL m_bShowVersion = FALSE;  // --version
    Shell m_nShellCommand = FileNew;
    QString m_strFileName;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
};
