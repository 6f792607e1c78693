/*
 * Binds a row's group actions to one frame of its plan, so that a header can fire its toggle and
 * buttons without knowing which group it heads.
 */
#include "screens/queue/queue_row_view.h"

#include "screens/queue/groups/group_frame_view.h"

namespace fc::screens {

GroupHeaderHandlers groupHeaderHandlers(const QueueRowInput& input, std::size_t frame)
{
    GroupHeaderHandlers handlers;
    if (frame >= input.plan.frames.size())
        return handlers;
    const GroupKind kind = input.plan.frames[frame].kind;
    // Copied, as the handlers may be called after `input` is gone.
    const std::string id = input.plan.frames[frame].id;
    if (auto toggle = input.actions.onToggleGroup)
        handlers.onToggle = [toggle, kind, id] { toggle(kind, id); };
    if (auto action = input.actions.onGroupAction)
        handlers.onAction = [action, kind, id](GroupHeaderActionKind which) { action(kind, id, which); };
    return handlers;
}

} // namespace fc::screens
