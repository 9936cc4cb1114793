/*
 * Mounts a tmpfs, can make it read-only or fill it, and detaches it on destruction. Mount must
 * succeed first, since the other calls work on the folder it stores. Failures return false with
 * the system's error text.
 */
#include "support/scratchmount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString Reason(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

ScratchMount::~ScratchMount()
{
    // MNT_DETACH unmounts even while files there are still open.
    if (m_mounted)
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool ScratchMount::Mount(const QString& folder, int sizeKb, QString& why)
{
    if (!QDir().mkpath(folder)) {
        why = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k,mode=0755";
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        why = Reason("mount -t tmpfs");
        return false;
    }
    m_folder = folder;
    m_mounted = true;
    return true;
}

bool ScratchMount::MakeReadOnly(QString& why)
{
    // A remount replaces the flags, so nosuid and nodev are given again to keep them.
    if (mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr)
        != 0) {
        why = Reason("mount -o remount,ro");
        return false;
    }
    return true;
}

bool ScratchMount::Fill(qint64 leaveBytes, QString& why)
{
    const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/fill"));
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        why = Reason("open fill");
        return false;
    }
    const QByteArray block(4096, '\0');
    qint64 size = 0;
    for (;;) {
        const ssize_t n = write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            break;
        size += n;
    }
    // Read before other calls can change errno; running out of space is the expected end of the
    // loop.
    const bool full = errno == ENOSPC;
    if (!full)
        why = Reason("write fill");
    // Freed space comes in whole blocks: with 65536 bytes written and 5000 to leave, the file
    // shrinks to 60536, which still takes 15 blocks of 4096, so one block is freed.
    const bool given = full && ftruncate(fd, qMax<qint64>(0, size - leaveBytes)) == 0;
    if (full && !given)
        why = Reason("ftruncate fill");
    close(fd);
    return given;
}
