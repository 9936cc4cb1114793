// The ".orv" string form of the framework's archive, byte for byte.

#include "framework/archive.h"
#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

namespace {

// Writes the strings one after another through a storing archive over a memory buffer, so that the
// tests can compare exact bytes. Nothing is added around or between the strings; Load reads such
// bytes back.
QByteArray Store(const QStringList& strings)
{
    // The buffer keeps a pointer to this array, so the array is declared first and outlives both
    // the buffer and the archive.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    for (const QString& s : strings)
        ar << s;
    return bytes;
}

// The format carries no count of its strings, so the caller says how many to read. The array is
// taken by value because QBuffer needs one it may modify.
QStringList Load(QByteArray bytes, int count)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString s;
        ar >> s;
        out << s;
    }
    return out;
}

// A string length and the hex of the length prefix expected for it.
struct PrefixCase {
    int length;
    const char* prefixHex;
};

class ArchivePrefix : public testing::TestWithParam<PrefixCase> {};

// Each 'q' takes one byte, so the size must be the prefix plus the length. Up to 254 the prefix is
// one byte; 255 needs the escape ff and a little-endian word, ff ff 00. Length 65534 would give
// the word fffe, which after ff marks 16-bit text, so it goes on to the 32-bit form: ff, ff ff, fe
// ff 00 00.
TEST_P(ArchivePrefix, CountsCharactersAndRoundTrips)
{
    const PrefixCase c = GetParam();
    const QString text(c.length, u'q');
    const QByteArray bytes = Store({text});
    const QByteArray prefix = QByteArray::fromHex(c.prefixHex);
    ASSERT_EQ(bytes.size(), prefix.size() + c.length);
    EXPECT_EQ(bytes.left(prefix.size()).toHex(' ').toStdString(), prefix.toHex(' ').toStdString());
    EXPECT_EQ(bytes.mid(prefix.size()), QByteArray(c.length, 'q'));
    EXPECT_EQ(Load(bytes, 1).value(0), text);
}

// The lengths sit on both sides of each change of prefix form: 254 and 255, then 65533 and 65534.
INSTANTIATE_TEST_SUITE_P(Lengths, ArchivePrefix,
                         testing::Values(PrefixCase{0, "00"}, PrefixCase{254, "fe"}, PrefixCase{255, "ffff00"},
                                         PrefixCase{65533, "fffdff"}, PrefixCase{65534, "ffffffFEff0000"}));

TEST(Archive, EmptyDocumentIsTwoZeroBytes)
{
    // The size is passed because a QByteArray made from a plain literal would stop at the first
    // zero byte.
    EXPECT_EQ(Store({QString(), QString()}), QByteArray("\0\0", 2));
    EXPECT_EQ(Load(QByteArray("\0\0", 2), 2), (QStringList{QString(), QString()}));
}

TEST(Archive, Windows1252TextIsOneBytePerCharacter)
{
    // Eleven characters, hence the leading 0b. The euro sign U+20AC must become the single byte
    // 80, so the code page mapping is tested and not just a cut to the low byte.
    const QString text = QStringLiteral("caf\u00e9 \u20ac \u2030 \u0152\u0178");
    const QByteArray bytes = Store({text});
    EXPECT_EQ(bytes.toHex(' ').toStdString(), "0b 63 61 66 e9 20 80 20 89 20 8c 9f");
    EXPECT_EQ(Load(bytes, 1).value(0), text);
}

TEST(Archive, UndefinedWindows1252BytesReadAsControls)
{
    // Length 05, then the five byte values to which Windows-1252 gives no character. They must
    // load as the control characters with the same numbers, so that such a file survives a round
    // trip.
    const QByteArray bytes = QByteArray::fromHex("0581 8d8f 909d");
    const QString expected = QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D);
    EXPECT_EQ(Load(bytes, 1).value(0), expected);
    // ... and are written back the same way.
    EXPECT_EQ(Store({expected}), bytes);
}

TEST(Archive, TextOutsideWindows1252IsStoredInSixteenBitCharacters)
{
    const QString greek = QStringLiteral("\u03b1\u03b2\u03b3");
    // The length counts UTF-16 units, not visible characters: "ok ", then the surrogate pair d83d
    // de00, makes 05. Both halves are written low byte first.
    const QString emoji = QStringLiteral("ok \U0001F600");
    const QByteArray bytes = Store({greek, emoji});
    EXPECT_EQ(bytes.toHex(' ').toStdString(),
              "ff fe ff 03 b1 03 b2 03 b3 03 "
              "ff fe ff 05 6f 00 6b 00 20 00 3d d8 00 de");
    EXPECT_EQ(Load(bytes, 2), (QStringList{greek, emoji}));
}

// These texts would fit Windows-1252, in which Store would write them, but the reader must take
// the wide form whatever the characters are.
TEST(Archive, ReadsSixteenBitCharacterStrings)
{
    // Short length, and a length in the 16-bit form after the marker.
    EXPECT_EQ(Load(QByteArray::fromHex("fffeff02 4100e900"), 1).value(0), QStringLiteral("A\u00e9"));
    // After the marker ff fe ff the length starts again with its own escape: ff, then 00 01, is
    // 256 characters, or 512 bytes of text.
    QByteArray longForm = QByteArray::fromHex("fffeff ff0001");
    for (int i = 0; i < 256; ++i)
        longForm += QByteArray::fromHex("4200");
    EXPECT_EQ(Load(longForm, 1).value(0), QString(256, u'B'));
    // 32-bit length after the marker.
    EXPECT_EQ(Load(QByteArray::fromHex("fffeff ffffff 02000000 43004400"), 1).value(0), QStringLiteral("CD"));
}

// A broken string, with the position at which reading must have stopped.
struct DamagedCase {
    const char* name;
    const char* hex;
    qint64 positionAfter;  // nothing beyond the prefix is read
};

class ArchiveDamaged : public testing::TestWithParam<DamagedCase> {};

// The length has to be checked against the bytes that remain before text is read. In "05616263"
// five bytes are promised and three are there, so the position stays at 1, just past the prefix.
TEST_P(ArchiveDamaged, RaisesEndOfFileWithoutReadingOn)
{
    QByteArray bytes = QByteArray::fromHex(GetParam().hex);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load, QStringLiteral("damaged.orv"));
    // A value set beforehand shows whether a failed read changes its target.
    QString s = QStringLiteral("before");
    try {
        ar >> s;
        // FAIL returns from the test, so the checks after the try block run just when the expected
        // exception was caught.
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        EXPECT_STREQ(e.GetRuntimeClassName(), "CArchiveException");
    }
    EXPECT_EQ(s, QStringLiteral("before"));
    EXPECT_EQ(buffer.pos(), GetParam().positionAfter);
}

// The four-GiB cases promise ffffffff characters with hardly any text behind them; a reader that
// reserved the space first would ask for gigabytes. The case names become part of the test names,
// so they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ArchiveDamaged,
    testing::Values(DamagedCase{"Empty", "", 0}, DamagedCase{"CutInPrefix", "ffff", 2},
                    DamagedCase{"CutInText", "05616263", 1},
                    DamagedCase{"FourGiB", "ffffffffffffff616263", 7},
                    DamagedCase{"FourGiBWide", "fffeffffffffffffff4100", 10},
                    DamagedCase{"OddWideText", "fffeff02410042", 4}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// The buffer is open for reading alone, so the write is refused. The insertion itself has to
// throw, and a file exception, not the archive exception of a damaged read.
TEST(Archive, RefusedWriteRaisesFileException)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::store, QStringLiteral("locked.orv"));
    EXPECT_THROW(ar << QStringLiteral("text"), CFileException);
}

}  // namespace
