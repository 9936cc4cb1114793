#pragma once

#include "framework/afx.h"

#include <QString>

class QIODevice;

// The framework's archive over a device: text strings in the length-prefixed 8-bit
// form (Windows-1252), or the 16-bit-character form for text that code page cannot hold.
// Reading past the end or an impossible length raises CArchiveException.
class CArchive final {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(QIODevice* device, Mode mode, const QString& fileName = QString());

    BOOL IsLoading() const { return m_mode == load; }
    BOOL IsStoring() const { return m_mode == store; }
    QIODevice* GetFile() const { return m_device; }
    const QString& GetFileName() const { return m_strFileName; }

    CArchive& operator<<(const QString& text);
    CArchive& operator>>(QString& text);

    // Marks the archive's content as not to be kept (a storing archive is then not
    // committed by the document's save).
    void Abort() { m_bAborted = true; }
    bool IsAborted() const { return m_bAborted; }

private:
    QIODevice* m_device;
    Mode m_mode;
    QString m_strFileName;
    bool m_bAborted = false;
};
