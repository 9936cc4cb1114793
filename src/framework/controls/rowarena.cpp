#include "framework/controls/rowarena.h"

#include "framework/winapp.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

// A small list never touches the disk.
constexpr size_t kInMemoryBytes = size_t(8) << 20;
const char kSuffix[] = ".rows";

QByteArray CacheBase()
{
    // A relative XDG_CACHE_HOME is to be ignored.
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    const QByteArray home = qgetenv("HOME");
    return home.startsWith('/') ? home + "/.cache" : QByteArray();
}

// The cache folder, opened (O_PATH is not enough for openat of O_TMPFILE) after checking
// that it is a folder of ours and no link; its path in `path`. -1 if there is none such.
int OpenFolder(QByteArray* path)
{
    const QByteArray base = CacheBase();
    if (base.isEmpty() || !QDir().mkpath(QString::fromLocal8Bit(base)))
        return -1;
    const QByteArray folder = base + "/orrelin";
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        struct stat st {};
        if (lstat(folder.constData(), &st) != 0)
            return -1;
        if (S_ISLNK(st.st_mode)) {
            // Someone else's link in our place: ours replaces it.
            if (unlink(folder.constData()) != 0)
                return -1;
            continue;
        }
        const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Checked on what was opened, so nothing can be swapped in between.
        if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
            ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0)) {
            close(fd);
            return -1;
        }
        if (path != nullptr)
            *path = folder;
        return fd;
    }
    return -1;
}

// "<pid>-<number>.rows": the pid, or 0 for any other name.
pid_t PidOfName(const char* name)
{
    unsigned long pid = 0;
    unsigned long number = 0;
    int end = 0;
    if (std::sscanf(name, "%lu-%lu%n", &pid, &number, &end) != 2 || std::strcmp(name + end, kSuffix) != 0)
        return 0;
    return static_cast<pid_t>(pid);
}

std::atomic<unsigned> g_nNextFile{0};

}  // namespace

CRowArena::CRowArena(CRowArena&& other) noexcept
{
    Swap(other);
}

CRowArena& CRowArena::operator=(CRowArena&& other) noexcept
{
    if (this != &other) {
        Free();
        Swap(other);
    }
    return *this;
}

void CRowArena::Swap(CRowArena& other) noexcept
{
    m_maps.swap(other.m_maps);
    std::swap(m_nInMemory, other.m_nInMemory);
    std::swap(m_fd, other.m_fd);
    std::swap(m_bNoFile, other.m_bNoFile);
    std::swap(m_nFileSize, other.m_nFileSize);
    std::swap(m_nMinFree, other.m_nMinFree);
}

char* CRowArena::Map(size_t bytes, bool populate)
{
    if (!m_bNoFile && m_nInMemory + bytes > kInMemoryBytes) {
        if (m_fd < 0 && !OpenFile())
            m_bNoFile = true;
        if (char* p = m_fd >= 0 ? MapFile(bytes, populate) : nullptr)
            return p;
    }
    // Fresh anonymous pages: only the bytes written become resident, and freeing gives
    // them straight back to the system.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0),
                   -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    try {
        m_maps.push_back(Mapping{static_cast<char*>(p), bytes, false});
    } catch (...) {
        munmap(p, bytes);
        throw;
    }
    m_nInMemory += bytes;
    return static_cast<char*>(p);
}

bool CRowArena::OpenFile()
{
    const int folder = OpenFolder(nullptr);
    if (folder < 0)
        return false;
    // A file without a name where the file system allows it; otherwise one named after
    // this process and unlinked at once, so that only a crash in between leaves it behind
    // (for SweepLeftovers).
    int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const QByteArray name = QByteArray::number(getpid()) + '-' + QByteArray::number(++g_nNextFile) + kSuffix;
        fd = openat(folder, name.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            unlinkat(folder, name.constData(), 0);
        else if (errno != EEXIST)
            break;
    }
    close(folder);
    m_fd = fd;
    return fd >= 0;
}

char* CRowArena::MapFile(size_t bytes, bool populate)
{
    struct statvfs vfs {};
    if (fstatvfs(m_fd, &vfs) == 0) {
        const uint64_t room = uint64_t(vfs.f_bavail) * vfs.f_frsize;
        if (room < bytes || room - bytes < m_nMinFree)
            throw Full("the cache folder is nearly full");
    }
    // The blocks are reserved before the pages are written: a write through the mapping
    // has no way to fail but a signal.
    if (fallocate(m_fd, 0, static_cast<off_t>(m_nFileSize), static_cast<off_t>(bytes)) != 0) {
        if (errno == ENOSPC)
            throw Full("the cache folder is full");
        m_bNoFile = true;
        return nullptr;
    }
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, static_cast<off_t>(m_nFileSize));
    if (p == MAP_FAILED)
        return nullptr;
    try {
        m_maps.push_back(Mapping{static_cast<char*>(p), bytes, true});
    } catch (...) {
        munmap(p, bytes);
        throw;
    }
    m_nFileSize += bytes;
    if (populate)
        madvise(p, bytes, MADV_POPULATE_WRITE);
    return static_cast<char*>(p);
}

void CRowArena::Done(const char* data, size_t bytes)
{
    if (m_fd < 0)
        return;
    // Usually the last few mappings.
    for (auto it = m_maps.rbegin(); it != m_maps.rend(); ++it) {
        if (it->data == data) {
            if (it->spilled)
                madvise(it->data, std::min(bytes, it->size), MADV_DONTNEED);
            return;
        }
    }
}

void CRowArena::Trim() const
{
    for (const Mapping& m : m_maps) {
        if (m.spilled)
            madvise(m.data, m.size, MADV_DONTNEED);
    }
}

void CRowArena::Free()
{
    for (const Mapping& m : m_maps)
        munmap(m.data, m.size);
    std::vector<Mapping>().swap(m_maps);
    if (m_fd >= 0)
        close(m_fd);  // the file had no name left: its blocks go with it
    m_fd = -1;
    m_nInMemory = 0;
    m_nFileSize = 0;
    m_bNoFile = false;
}

uint64_t CRowArena::MinFreeBytesFromProfile()
{
    const CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return kDefaultMinFreeBytes;
    bool ok = false;
    const qlonglong mb = app->GetProfileString(QStringLiteral("Settings"), QStringLiteral("MinFreeCacheMB")).trimmed()
                             .toLongLong(&ok);
    if (!ok || mb < 0 || mb > (qlonglong(1) << 40))
        return kDefaultMinFreeBytes;
    return uint64_t(mb) << 20;
}

QString CRowArena::Folder()
{
    QByteArray path;
    const int fd = OpenFolder(&path);
    if (fd < 0)
        return {};
    close(fd);
    return QString::fromLocal8Bit(path);
}

int CRowArena::SweepLeftovers()
{
    const int folder = OpenFolder(nullptr);
    if (folder < 0)
        return 0;
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const pid_t pid = PidOfName(entry->d_name);
        if (pid <= 0 || pid == getpid())
            continue;
        if (kill(pid, 0) != 0 && errno == ESRCH && unlinkat(folder, entry->d_name, 0) == 0)
            ++removed;
    }
    closedir(dir);  // closes `folder` too
    return removed;
}
