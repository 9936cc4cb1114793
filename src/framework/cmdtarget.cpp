/*
 * Finds the handler for a command id in tables owned by each object, and either runs it or settles
 * whether the command is available. The Map functions fill the tables, and OnCmdMsg consults them
 * through DispatchOwn. An exact id is preferred to a range that also covers it.
 */
#include "framework/cmdtarget.h"

#include "framework/cmdui.h"
#include "framework/waitcursor.h"

// Looks no further than this object; a target that routes to others overrides it.
BOOL CCmdTarget::OnCmdMsg(UINT id, CCmdUI* ui)
{
    return DispatchOwn(id, ui);
}

void CCmdTarget::BeginWaitCursor()
{
    AfxBeginWaitCursor();
}

void CCmdTarget::EndWaitCursor()
{
    AfxEndWaitCursor();
}

// Mapping the same id again replaces the earlier handler.
void CCmdTarget::MapCommand(UINT id, std::function<void()> handler)
{
    m_commands.insert(id, std::move(handler));
}

void CCmdTarget::MapUpdate(UINT id, std::function<void(CCmdUI*)> handler)
{
    m_updates.insert(id, std::move(handler));
}

// Both bounds are included. Ranges are searched in the order added, so where two overlap the
// earlier one wins.
void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    m_ranges.append({first, last, std::move(handler)});
}

void CCmdTarget::MapUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    m_updateRanges.append({first, last, std::move(handler)});
}

BOOL CCmdTarget::DispatchOwn(UINT id, CCmdUI* ui)
{
    // Copies: a handler may change this target's map (or destroy nothing we hold).
    const auto command = m_commands.constFind(id);
    const Range* range = nullptr;
    for (const Range& r : m_ranges) {
        if (id >= r.first && id <= r.last) {
            range = &r;
            break;
        }
    }
    const bool hasCommand = command != m_commands.constEnd() || range != nullptr;

    if (ui == nullptr) {
        if (command != m_commands.constEnd()) {
            const std::function<void()> handler = command.value();
            handler();
            return TRUE;
        }
        if (range != nullptr) {
            const std::function<void(UINT)> handler = range->handler;
            handler(id);
            return TRUE;
        }
        return FALSE;
    }

    // Answered before the update tables are read, so an id with only an update handler gives FALSE
    // here.
    if (ui->m_bProbe)
        return hasCommand ? TRUE : FALSE;

    if (const auto update = m_updates.constFind(id); update != m_updates.constEnd()) {
        const std::function<void(CCmdUI*)> handler = update.value();
        handler(ui);
        return TRUE;
    }
    for (const UpdateRange& r : m_updateRanges) {
        if (id >= r.first && id <= r.last) {
            const std::function<void(CCmdUI*)> handler = r.handler;
            handler(ui);
            return TRUE;
        }
    }
    if (hasCommand) {
        ui->Enable(TRUE);
        return TRUE;
    }
    return FALSE;
}
