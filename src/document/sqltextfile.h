#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A query kept as plain text (".sql", ".txt"): UTF-8, with or without a byte order mark,
// its line breaks as they are.
namespace SqlTextFile {

// Whether `path` names a plain query file rather than a ".orv" document.
bool IsQueryFileName(const QString& path);

struct Content {
    QString text;      // without the byte order mark
    bool bom = false;  // the file started with one (written again on saving)
};

// Nothing when `bytes` are not UTF-8 text: an invalid sequence, or a NUL (binary data,
// which no statement can carry).
std::optional<Content> Decode(const QByteArray& bytes);
QByteArray Encode(const QString& text, bool bom);

}  // namespace SqlTextFile
