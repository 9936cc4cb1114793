#include "document/sqltextfile.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace SqlTextFile {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

}  // namespace

bool IsQueryFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("sql"), Qt::CaseInsensitive) == 0
           || suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

std::optional<Content> Decode(const QByteArray& bytes)
{
    Content content;
    QByteArrayView body(bytes);
    content.bom = body.startsWith(QByteArrayView(kBom, 3));
    if (content.bom)
        body = body.sliced(3);
    if (body.contains('\0'))
        return std::nullopt;
    // A second mark after the first is text, kept as it is; a sequence cut at the end is
    // an error, not a start to wait on.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    content.text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return content;
}

QByteArray Encode(const QString& text, bool bom)
{
    QByteArray bytes = bom ? QByteArray(kBom, 3) : QByteArray();
    bytes += text.toUtf8();
    return bytes;
}

}  // namespace SqlTextFile
