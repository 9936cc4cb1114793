#include "framework/archive.h"

#include "framework/exceptions.h"

#include <QIODevice>

#include <array>
#include <cstring>

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined map to
// the C1 control of the same value, so that every byte reads back as it was written.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t FromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh1252[byte - 0x80];
    return byte;  // ASCII and Latin-1
}

// The byte for `ch`, or -1 when Windows-1252 has no such character.
int ToCp1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (std::size_t i = 0; i < kHigh1252.size(); ++i) {
        if (kHigh1252[i] == ch)
            return int(0x80 + i);
    }
    return -1;
}

// The text in Windows-1252, or false when one of its characters does not fit.
bool EncodeCp1252(const QString& text, QByteArray& out)
{
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = ToCp1252(text.at(i).unicode());
        if (byte < 0)
            return false;
        out[i] = char(byte);
    }
    return true;
}

constexpr quint8 kByteEscape = 0xFF;
constexpr quint16 kWordEscape = 0xFFFF;
constexpr quint16 kWideMarker = 0xFFFE;

}  // namespace

CArchive::CArchive(QIODevice* device, Mode mode, const QString& fileName)
    : m_device(device), m_mode(mode), m_strFileName(fileName)
{
}

void CArchive::WriteBytes(const void* data, qint64 size)
{
    if (m_mode != store)
        throw CArchiveException(CArchiveException::readOnly, m_strFileName);
    if (size == 0)
        return;
    // A file on a nearly full disk takes part of a write; asked for the rest, it says why not.
    const auto* bytes = static_cast<const char*>(data);
    qint64 written = 0;
    while (m_device != nullptr && written < size) {
        const qint64 n = m_device->write(bytes + written, size - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != size) {
        const QString why = m_device ? m_device->errorString() : QString();
        throw CFileException(CFileException::WriteFailureCause(m_device), m_strFileName, why);
    }
}

void CArchive::ReadBytes(void* data, qint64 size)
{
    if (m_mode != load)
        throw CArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (size == 0)
        return;
    if (m_device == nullptr)
        throw CArchiveException(CArchiveException::endOfFile, m_strFileName);
    const qint64 got = m_device->read(static_cast<char*>(data), size);
    if (got < 0)
        throw CFileException(CFileException::hardIO, m_strFileName, m_device->errorString());
    if (got != size)
        throw CArchiveException(CArchiveException::endOfFile, m_strFileName);
}

qint64 CArchive::BytesLeft() const
{
    if (m_device == nullptr)
        return 0;
    // A random-access device knows its end; a sequential one only what it holds now.
    if (!m_device->isSequential())
        return qMax<qint64>(0, m_device->size() - m_device->pos());
    return m_device->bytesAvailable();
}

quint8 CArchive::ReadByte()
{
    quint8 value = 0;
    ReadBytes(&value, 1);
    return value;
}

quint16 CArchive::ReadWord()
{
    unsigned char b[2];
    ReadBytes(b, 2);
    return quint16(b[0] | (b[1] << 8));
}

quint32 CArchive::ReadDword()
{
    unsigned char b[4];
    ReadBytes(b, 4);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

void CArchive::WriteByte(quint8 value)
{
    WriteBytes(&value, 1);
}

void CArchive::WriteWord(quint16 value)
{
    const unsigned char b[2] = {quint8(value), quint8(value >> 8)};
    WriteBytes(b, 2);
}

void CArchive::WriteDword(quint32 value)
{
    const unsigned char b[4] = {quint8(value), quint8(value >> 8), quint8(value >> 16), quint8(value >> 24)};
    WriteBytes(b, 4);
}

void CArchive::WriteLength(quint64 length)
{
    if (length > 0xFFFFFFFFull)
        throw CArchiveException(CArchiveException::badSchema, m_strFileName);
    if (length < kByteEscape) {
        WriteByte(quint8(length));
    } else if (length < kWideMarker) {
        WriteByte(kByteEscape);
        WriteWord(quint16(length));
    } else {
        WriteByte(kByteEscape);
        WriteWord(kWordEscape);
        WriteDword(quint32(length));
    }
}

quint32 CArchive::ReadLength(bool& wide)
{
    wide = false;
    const quint8 first = ReadByte();
    if (first < kByteEscape)
        return first;
    quint16 word = ReadWord();
    if (word == kWideMarker) {
        wide = true;
        // The length again, counted in 16-bit characters; no second marker.
        const quint8 again = ReadByte();
        if (again < kByteEscape)
            return again;
        word = ReadWord();
    }
    if (word < kWordEscape)
        return word;
    return ReadDword();
}

CArchive& CArchive::operator<<(const QString& text)
{
    QByteArray narrow;
    if (EncodeCp1252(text, narrow)) {
        WriteLength(quint64(narrow.size()));
        WriteBytes(narrow.constData(), narrow.size());
        return *this;
    }
    // Text the 8-bit code page cannot hold goes in the 16-bit-character form, so that
    // nothing is lost.
    WriteByte(kByteEscape);
    WriteWord(kWideMarker);
    WriteLength(quint64(text.size()));
    QByteArray utf16(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        utf16[2 * i] = char(ch & 0xFF);
        utf16[2 * i + 1] = char(ch >> 8);
    }
    WriteBytes(utf16.constData(), utf16.size());
    return *this;
}

CArchive& CArchive::operator>>(QString& text)
{
    bool wide = false;
    const quint64 length = ReadLength(wide);
    const quint64 bytes = wide ? length * 2 : length;
    // Never allocate for more than the device can still deliver: a damaged length is
    // caught here, before any buffer is made for it.
    if (bytes > quint64(BytesLeft()))
        throw CArchiveException(CArchiveException::endOfFile, m_strFileName);

    QByteArray raw(qsizetype(bytes), Qt::Uninitialized);
    ReadBytes(raw.data(), raw.size());

    QString result;
    if (wide) {
        result.resize(qsizetype(length));
        for (qsizetype i = 0; i < result.size(); ++i) {
            const auto lo = quint8(raw[2 * i]);
            const auto hi = quint8(raw[2 * i + 1]);
            result[i] = QChar(char16_t(lo | (hi << 8)));
        }
    } else {
        result.resize(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i)
            result[i] = QChar(FromCp1252(quint8(raw[i])));
    }
    text = result;
    return *this;
}
