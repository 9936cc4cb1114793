#pragma once

#include "framework/afx.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>

class CCmdUI;

// A command target with its own command map: a handler per command id and an
// optional update (enabling) handler.
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // With `ui` null: runs the handler of `id` if this target (or what it routes to)
    // has one. With `ui`: runs the update handler, or enables the command when only a
    // command handler exists. Returns whether the command was handled. With a probing
    // `ui` (m_bProbe): runs nothing, answers whether a command handler exists.
    virtual BOOL OnCmdMsg(UINT id, CCmdUI* ui);

    void BeginWaitCursor();
    void EndWaitCursor();

    // Automation (framework/ole/): an object that enabled it may be offered on the session
    // bus, answering for the interface ids of its interface map.
    void EnableAutomation() { m_bAutomationEnabled = true; }
    bool IsAutomationEnabled() const { return m_bAutomationEnabled; }
    virtual QList<QUuid> GetInterfaceMap() const { return {}; }

protected:
    void MapCommand(UINT id, std::function<void()> handler);
    void MapUpdate(UINT id, std::function<void(CCmdUI*)> handler);
    void MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void MapUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);
    // This target's own map only.
    BOOL DispatchOwn(UINT id, CCmdUI* ui);

private:
    QHash<UINT, std::function<void()>> m_commands;
    QHash<UINT, std::function<void(CCmdUI*)>> m_updates;
    struct Range { UINT first; UINT last; std::function<void(UINT)> handler; };
    QList<Range> m_ranges;
    struct UpdateRange { UINT first; UINT last; std::function<void(CCmdUI*)> handler; };
    QList<UpdateRange> m_updateRanges;
    bool m_bAutomationEnabled = false;
};
