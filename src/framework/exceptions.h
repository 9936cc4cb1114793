#pragma once

#include "framework/afx.h"

#include <QString>

class QIODevice;

// The framework's exception family. Thrown by value, caught as `const CException&`.
// Each kind answers its run-time class name, and reports itself in a message box.
class CException {
public:
    CException() = default;
    explicit CException(const QString& description) : m_strDescription(description) {}
    virtual ~CException() = default;

    virtual const char* GetRuntimeClassName() const { return "CException"; }
    // The description; empty when the exception has none.
    virtual QString GetErrorMessage() const { return m_strDescription; }
    // Shows the description with AfxMessageBox; without one, string `messageId`, or when
    // that is 0 (or missing) the framework's "no message" text. Returns the answer.
    int ReportError(UINT type = MB_OK, UINT messageId = 0) const;

protected:
    QString m_strDescription;
};

class CFileException : public CException {
public:
    enum Cause { none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
                 invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
                 lockViolation, diskFull, endOfFile };
    CFileException(Cause cause = none, const QString& fileName = QString(), const QString& description = QString());
    const char* GetRuntimeClassName() const override { return "CFileException"; }
    QString GetErrorMessage() const override;
    // Why `device` refused a write: diskFull when there is no room left, else genericException.
    static Cause WriteFailureCause(const QIODevice* device);
    Cause m_cause;
    QString m_strFileName;
};

class CArchiveException : public CException {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    CArchiveException(Cause cause = none, const QString& fileName = QString());
    const char* GetRuntimeClassName() const override { return "CArchiveException"; }
    QString GetErrorMessage() const override;
    Cause m_cause;
    QString m_strFileName;
};

class CMemoryException : public CException {
public:
    CMemoryException() : CException(QStringLiteral("Out of memory.")) {}
    const char* GetRuntimeClassName() const override { return "CMemoryException"; }
};

class CNotSupportedException : public CException {
public:
    CNotSupportedException() : CException(QStringLiteral("An unsupported operation was attempted.")) {}
    const char* GetRuntimeClassName() const override { return "CNotSupportedException"; }
};

// Database failure; the description is the error text built from the ODBC diagnostics.
class CDBException : public CException {
public:
    CDBException(SQLRETURN retCode, const QString& error, const QString& stateNativeOrigin = QString());
    const char* GetRuntimeClassName() const override { return "CDBException"; }
    QString GetErrorMessage() const override { return m_strError; }
    SQLRETURN m_nRetCode;
    QString m_strError;
    QString m_strStateNativeOrigin;
};

// Kinds that are caught but never shown.
class CResourceException : public CException {
public:
    const char* GetRuntimeClassName() const override { return "CResourceException"; }
};

class CUserException : public CException {
public:
    const char* GetRuntimeClassName() const override { return "CUserException"; }
};

class COleException : public CException {
public:
    explicit COleException(long sc = 0) : m_sc(sc) {}
    const char* GetRuntimeClassName() const override { return "COleException"; }
    long m_sc;
};

class COleDispatchException : public CException {
public:
    explicit COleDispatchException(const QString& description = QString()) : CException(description) {}
    const char* GetRuntimeClassName() const override { return "COleDispatchException"; }
};
