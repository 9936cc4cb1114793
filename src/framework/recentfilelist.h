#pragma once

#include "framework/afx.h"

#include <QString>
#include <QStringList>

// The most-recently-used file list kept in the profile section "Recent File List"
// as "File1" ... "FileN".
class CRecentFileList final {
public:
    explicit CRecentFileList(int size = 4);

    void Add(const QString& pathName);
    void Remove(int index);
    int GetSize() const { return m_nSize; }
    const QStringList& Files() const { return m_files; }
    void ReadList();
    void WriteList() const;

private:
    int m_nSize;
    QStringList m_files;
};
