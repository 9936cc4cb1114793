#pragma once

// GoogleTest shows QString and QByteArray values as text in failure messages instead of as
// lists of code units. Every test source gets this header first (tests/CMakeLists.txt), so
// all of them print these types the same way.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
