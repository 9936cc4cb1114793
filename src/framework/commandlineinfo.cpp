#include "framework/commandlineinfo.h"

namespace {

// The framework's switch words (after the '/' or '-').
bool IsSwitchWord(const QString& word)
{
    static const QStringList words = {"p", "pt", "dde", "automation", "embedding", "unregister", "unregserver",
                                      "register", "regserver", "?", "h"};
    return words.contains(word.toLower());
}

}  // namespace

void CCommandLineInfo::ParseArguments(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString param = args.at(i);
        // After /pt and its file come the printer, driver and port: names, whatever they
        // begin with.
        const bool isPrinterWord = m_nShellCommand == FilePrintTo && !m_strFileName.isEmpty()
                                   && m_strPortName.isEmpty();
        // '/' also begins every absolute path here: only the framework's own words
        // after it are switches.
        const bool isFlag = !isPrinterWord
                            && (param.startsWith(u'-') || (param.startsWith(u'/') && IsSwitchWord(param.mid(1))));
        if (isFlag)
            param.remove(0, 1);
        ParseParam(param, isFlag ? TRUE : FALSE, i == args.size() - 1 ? TRUE : FALSE);
    }
}

void CCommandLineInfo::ParseParam(const QString& param, BOOL isFlag, BOOL isLast)
{
    if (isFlag) {
        const QString flag = param.toLower();
        if (flag == u"p") {
            m_nShellCommand = FilePrint;
        } else if (flag == u"pt") {
            m_nShellCommand = FilePrintTo;
        } else if (flag == u"dde") {
            m_nShellCommand = FileDDE;
        } else if (flag == u"automation") {
            m_bRunAutomated = TRUE;
        } else if (flag == u"embedding") {
            m_bRunEmbedded = TRUE;
        } else if (flag == u"unregister" || flag == u"unregserver") {
            m_nShellCommand = AppUnregister;
        } else if (flag == u"register" || flag == u"regserver") {
            m_nShellCommand = AppRegister;
        } else if (flag == u"-help" || flag == u"?" || flag == u"h") {
            m_bShowHelp = TRUE;
        } else if (flag == u"-version") {
            m_bShowVersion = TRUE;
        }
        // Any other switch is not the framework's: ignored.
    } else if (m_nShellCommand == FilePrintTo && !m_strFileName.isEmpty()) {
        // /pt file printer driver port
        if (m_strPrinterName.isEmpty())
            m_strPrinterName = param;
        else if (m_strDriverName.isEmpty())
            m_strDriverName = param;
        else if (m_strPortName.isEmpty())
            m_strPortName = param;
    } else if (m_strFileName.isEmpty()) {
        m_strFileName = param;
    }

    if (isLast) {
        // Waits for the last argument because a switch may follow the file name: "a.txt /p" must
        // stay FilePrint.
        if (m_nShellCommand == FileNew && !m_strFileName.isEmpty())
            m_nShellCommand = FileOpen;
        m_bShowSplash = (m_bRunEmbedded || m_bRunAutomated) ? FALSE : TRUE;
    }
}
