#pragma once

// GoogleTest shows QString and QByteArray values as text in failure messages instead of as
// lists of code units, and a C string compared with a QString as text instead of as an
// address. Every test source gets this header first (tests/CMakeLists.txt), so all of them
// print these types the same way.

#include <gtest/gtest.h>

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

namespace testing::internal {

// As GoogleTest does for a C string compared with a std::string.
template <>
class FormatForComparison<const char*, QString> {
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(value); }
};

template <>
class FormatForComparison<char*, QString> {
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(value); }
};

}  // namespace testing::internal
