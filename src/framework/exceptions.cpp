/*
 * Turns a stored cause and file name into the sentence a user reads, and shows it in a message
 * box. The file and archive classes build that sentence when GetErrorMessage is called, not when
 * the exception is made, and put the name in through WithName. ReportError serves the whole
 * family, since it gets its text through that virtual call.
 */
#include "framework/exceptions.h"

#include "framework/messageservice.h"
#include "framework/stringtable.h"

#include <QFileDevice>

namespace {

const QString kNoErrorMessage = QStringLiteral("No error message is available.");

// "%1" filled with the file's name, or "an unnamed file".
QString WithName(const char* text, const QString& fileName)
{
    // With a single arg call, a "%1" inside the file name itself stays as it is.
    return QString::fromLatin1(text).arg(fileName.isEmpty() ? QStringLiteral("an unnamed file") : fileName);
}

}  // namespace

int CException::ReportError(UINT type, UINT messageId) const
{
    // The call is virtual, so a CFileException supplies its own sentence here; messageId counts
    // only for an exception whose text is empty.
    QString text = GetErrorMessage();
    if (text.isEmpty() && messageId != 0)
        text = AfxLoadString(messageId);
    if (text.isEmpty())
        text = kNoErrorMessage;
    return AfxMessageBox(text, type);
}

CFileException::CFileException(Cause cause, const QString& fileName, const QString& description)
    : CException(description), m_cause(cause), m_strFileName(fileName)
{
}

// qobject_cast yields null for a null device and for one that is no QFileDevice, such as a
// QBuffer; both answer genericException. The error is read as it stands now, so ask before another
// operation on the device changes it.
CFileException::Cause CFileException::WriteFailureCause(const QIODevice* device)
{
    // Qt reports a write that found no room (ENOSPC) as a resource error; any other
    // refusal (the file-size limit, an I/O error) only as a write error, whose system
    // text the message carries.
    const auto* file = qobject_cast<const QFileDevice*>(device);
    return file != nullptr && file->error() == QFileDevice::ResourceError ? diskFull : genericException;
}

// accessDenied for "a.txt" with the description "Permission denied" gives "Access to a.txt was
// denied." and, on a second line, "Permission denied". The switch has no default, so the compiler
// can warn when a new Cause lacks a text.
QString CFileException::GetErrorMessage() const
{
    QString text;
    switch (m_cause) {
    case none:
    case genericException:
        text = m_strFileName.isEmpty() ? QStringLiteral("An unexpected file error occurred.")
                                       : WithName("An unexpected error occurred while accessing %1.", m_strFileName);
        break;
    case fileNotFound:
        text = WithName("%1 was not found.", m_strFileName);
        break;
    case badPath:
        text = WithName("All or part of the path %1 is not valid.", m_strFileName);
        break;
    case tooManyOpenFiles:
        text = QStringLiteral("The permitted number of open files was exceeded.");
        break;
    case accessDenied:
        text = WithName("Access to %1 was denied.", m_strFileName);
        break;
    case invalidFile:
        text = WithName("An attempt was made to use an invalid file handle for %1.", m_strFileName);
        break;
    case removeCurrentDir:
        text = QStringLiteral("The current working folder cannot be removed.");
        break;
    case directoryFull:
        text = WithName("There is no more room in the folder for %1.", m_strFileName);
        break;
    case badSeek:
        text = WithName("Setting the file position failed for %1.", m_strFileName);
        break;
    case hardIO:
        text = WithName("A hardware input/output error was reported while accessing %1.", m_strFileName);
        break;
    case sharingViolation:
        text = WithName("A sharing violation occurred while accessing %1.", m_strFileName);
        break;
    case lockViolation:
        text = WithName("A locking violation occurred while accessing %1.", m_strFileName);
        break;
    case diskFull:
        text = WithName("The disk is full while accessing %1.", m_strFileName);
        break;
    case endOfFile:
        text = WithName("An attempt was made to access %1 past its end.", m_strFileName);
        break;
    }
    // The system's own reason, when one came with the failure.
    if (!m_strDescription.isEmpty() && m_strDescription != text)
        text += QLatin1Char('\n') + m_strDescription;
    return text;
}

// No description reaches the base class, so the message depends on the cause and the name alone.
CArchiveException::CArchiveException(Cause cause, const QString& fileName)
    : m_cause(cause), m_strFileName(fileName)
{
}

QString CArchiveException::GetErrorMessage() const
{
    switch (m_cause) {
    case none:
    case genericException:
    case badSchema:
        return m_strFileName.isEmpty() ? QStringLiteral("Unexpected file format.")
                                       : WithName("Unexpected file format in %1.", m_strFileName);
    case readOnly:
        return WithName("An attempt was made to write to %1 while it was being read.", m_strFileName);
    case endOfFile:
        return WithName("An attempt was made to access %1 past its end.", m_strFileName);
    case writeOnly:
        return WithName("An attempt was made to read from %1 while it was being written.", m_strFileName);
    case badIndex:
        return WithName("%1 has a file format that is not valid.", m_strFileName);
    case badClass:
        return WithName("An unexpected object was found while reading %1.", m_strFileName);
    }
    // Reached only when m_cause holds a value that is none of the enumerators; each of those
    // returns above.
    return QStringLiteral("Unexpected file format.");
}

// The error is kept twice: GetErrorMessage reads the public m_strError, so a later change to it
// shows in the message, while m_strDescription keeps the first text.
CDBException::CDBException(SQLRETURN retCode, const QString& error, const QString& stateNativeOrigin)
    : CException(error), m_nRetCode(retCode), m_strError(error), m_strStateNativeOrigin(stateNativeOrigin)
{
}
