#pragma once

#include <QString>

#include <thread>

// A path that names no regular file: a named pipe, a folder or a device. The pipe has a
// writer that waits for a reader and then closes at once, so that a program that opens
// it by mistake reads an empty file instead of blocking for ever.
class SpecialFile final {
public:
    enum Kind { pipe, folder, device };

    // Made in the folder `where`.
    SpecialFile(Kind kind, const QString& where);
    ~SpecialFile();
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;

    // Empty when it could not be made, with the reason in Why().
    QString Path() const { return m_path; }
    QString Why() const { return m_why; }

private:
    Kind m_kind;
    QString m_path;
    QString m_why;
    std::thread m_writer;
};
