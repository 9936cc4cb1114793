#include "support/specialfile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SpecialFile::SpecialFile(Kind kind, const QString& where)
{
    switch (kind) {
    case pipe: {
        const QString path = where + QStringLiteral("/pipe.orv");
        const QByteArray name = QFile::encodeName(path);
        if (mkfifo(name.constData(), 0644) != 0)
            return;
        m_path = path;
        m_pipe = true;
        m_writer = std::thread([name] {
            const int fd = open(name.constData(), O_WRONLY);  // blocks until someone reads
            if (fd >= 0)
                close(fd);
        });
        return;
    }
    case folder:
        if (QDir().mkpath(where + QStringLiteral("/folder.orv")))
            m_path = where + QStringLiteral("/folder.orv");
        return;
    case device:
        m_path = QStringLiteral("/dev/null");
        return;
    }
}

SpecialFile::~SpecialFile()
{
    if (!m_pipe)
        return;
    // A reader of our own releases a writer that no one met.
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK);
    m_writer.join();
    if (fd >= 0)
        close(fd);
    unlink(name.constData());
}
