#pragma once

#include "framework/afx.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The most-recently-used file list kept in the profile section "Recent File List"
// as "File1" ... "FileN" (most recent first). Paths compare case-sensitively; adding a
// path already listed moves it to the front.
class CRecentFileList final {
public:
    explicit CRecentFileList(int size = 4);

    void Add(const QString& pathName);
    void Remove(int index);
    int GetSize() const { return m_nSize; }
    const QStringList& Files() const { return m_files; }
    // The menu text of entry `index`: "&1 /path/file.orv" (an '&' in the path doubled).
    QString GetMenuText(int index) const;
    // Reads and writes the profile of the application object (AfxGetApp()).
    void ReadList();
    void WriteList() const;

    // Called after every change of the list (Add, Remove, ReadList), e.g. to rebuild a menu.
    void OnChanged(std::function<void()> callback);

    static constexpr const char* kSection = "Recent File List";

private:
    void Changed();

    int m_nSize;
    QStringList m_files;
    QList<std::function<void()>> m_callbacks;
};
