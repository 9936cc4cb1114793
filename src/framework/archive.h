#pragma once

#include "framework/afx.h"

#include <QString>

class QIODevice;

// The framework's archive over a device: text strings in the length-prefixed 8-bit
// form (Windows-1252), or the 16-bit-character form for text that code page cannot hold.
// Reading past the end or an impossible length raises CArchiveException; a device that
// refuses a write raises CFileException.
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

    // Marks the archive's content as not to be kept: a storing archive is then not
    // committed by the document's save, and a loading one tells the document's open that
    // the file was not read whole.
    void Abort() { m_bAborted = true; }
    bool IsAborted() const { return m_bAborted; }

private:
    void WriteBytes(const void* data, qint64 size);
    void ReadBytes(void* data, qint64 size);
    // What the device can still deliver from the current position.
    qint64 BytesLeft() const;
    quint8 ReadByte();
    quint16 ReadWord();
    quint32 ReadDword();
    void WriteByte(quint8 value);
    void WriteWord(quint16 value);
    void WriteDword(quint32 value);
    void WriteLength(quint64 length);
    // The length prefix; `wide` is set for the 16-bit-character form.
    quint32 ReadLength(bool& wide);

    QIODevice* m_device;
    Mode m_mode;
    QString m_strFileName;
    bool m_bAborted = false;
};
