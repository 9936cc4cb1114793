#include "support/specialfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString Reason(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

SpecialFile::SpecialFile(Kind kind, const QString& where) : m_kind(kind)
{
    switch (kind) {
    case pipe: {
        const QString path = where + QStringLiteral("/pipe.orv");
        const QByteArray name = QFile::encodeName(path);
        if (mkfifo(name.constData(), 0644) != 0) {
            m_why = Reason("mkfifo");
            return;
        }
        m_path = path;
        m_writer = std::thread([name] {
            const int fd = open(name.constData(), O_WRONLY);  // blocks until someone reads
            if (fd >= 0)
                close(fd);
        });
        return;
    }
    case folder: {
        const QString path = where + QStringLiteral("/folder.orv");
        if (mkdir(QFile::encodeName(path).constData(), 0755) != 0) {
            m_why = Reason("mkdir");
            return;
        }
        m_path = path;
        return;
    }
    case device: {
        // A node of its own with the null device's numbers: a program that wrongly saved
        // over it would replace this one, never the system's.
        const QString path = where + QStringLiteral("/device.orv");
        if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            m_why = Reason("mknod");
            return;
        }
        m_path = path;
        return;
    }
    }
}

SpecialFile::~SpecialFile()
{
    if (m_path.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(m_path);
    if (m_kind == pipe) {
        struct stat st {};
        if (lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            // A reader of our own releases a writer that no one met.
            const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK);
            m_writer.join();
            if (fd >= 0)
                close(fd);
        } else {
            // Something has taken the pipe's place: its writer waits on a pipe no one can
            // reach any more, until the process ends.
            m_writer.detach();
        }
    }
    // Whatever is there now (a program at fault may have put a file in its place).
    if (rmdir(name.constData()) != 0)
        unlink(name.constData());
}
