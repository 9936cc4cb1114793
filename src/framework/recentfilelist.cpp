/*
 * Keeps a bounded list of absolute paths in memory and moves it to and from the application's
 * profile. Each change ends in Changed, which runs the callbacks in the order they were
 * registered. Nothing is saved on a change; WriteList has to be called for that.
 */
#include "framework/recentfilelist.h"

#include "framework/winapp.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString EntryName(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

}  // namespace

CRecentFileList::CRecentFileList(int size) : m_nSize(qMax(0, size)) {}

void CRecentFileList::Add(const QString& pathName)
{
    if (pathName.isEmpty() || m_nSize == 0)
        return;
    // Cleaned before comparing, so that /a/x/../b.orv and /a/b.orv are one entry.
    const QString path = QDir::cleanPath(QFileInfo(pathName).absoluteFilePath());
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > m_nSize)
        m_files.removeLast();
    Changed();
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_files.size())
        return;
    m_files.removeAt(index);
    Changed();
}

QString CRecentFileList::GetMenuText(int index) const
{
    if (index < 0 || index >= m_files.size())
        return QString();
    QString path = m_files.at(index);
    // A single '&' in menu text marks the shortcut key, here the number in front.
    path.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    m_files.clear();
    const QString section = QString::fromLatin1(kSection);
    for (int i = 0; i < m_nSize; ++i) {
        const QString path = app->GetProfileString(section, EntryName(i));
        // Gaps close up: if only File1 and File3 are filled, they become entries 0 and 1.
        if (!path.isEmpty() && !m_files.contains(path))
            m_files.append(path);
    }
    Changed();
}

void CRecentFileList::WriteList() const
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    const QString section = QString::fromLatin1(kSection);
    // The section holds exactly the entries in use.
    app->WriteProfileString(section, QString(), QString());
    for (int i = 0; i < m_files.size() && i < m_nSize; ++i)
        app->WriteProfileString(section, EntryName(i), m_files.at(i));
}

void CRecentFileList::OnChanged(std::function<void()> callback)
{
    m_callbacks.append(std::move(callback));
}

void CRecentFileList::Changed()
{
    // The loop runs over a copy, so a callback may register another one without disturbing it.
    const QList<std::function<void()>> callbacks = m_callbacks;
    for (const auto& callback : callbacks)
        callback();
}
