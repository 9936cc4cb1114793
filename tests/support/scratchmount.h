#pragma once

#include <QString>

// A small tmpfs of the test's own on a folder, for as long as the object lives: a disk
// that can be filled, or a folder that no one, root included, may write into.
class ScratchMount final {
public:
    ScratchMount() = default;
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    // Mounts `sizeKb` KiB on `folder` (made if missing). False where mounting is refused,
    // with the reason in `why`.
    bool Mount(const QString& folder, int sizeKb, QString& why);
    // The same file system, read-only from now on.
    bool MakeReadOnly(QString& why);
    // Fills the disk with the file "fill", then gives `leaveBytes` back (whole blocks).
    bool Fill(qint64 leaveBytes, QString& why);
    QString Folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_mounted = false;
};
