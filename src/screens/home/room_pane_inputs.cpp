#include "screens/home/room_pane_inputs.h"

#include "util/detached_task.h"

namespace fc::screens {

std::optional<QString> knownLanOrigin(const AsyncValue<std::optional<QString>>& origin)
{
    // The LAN origin counts only once known: none while it loads or after a failure.
    return origin.isLoading() ? std::nullopt : origin.value().value_or(std::nullopt);
}

void askForLanOrigin(AsyncValue<std::optional<QString>>& origin)
{
    if (origin.hasStarted())
        return;
    startDetached([](QCoro::Task<std::optional<QString>> asking) -> QCoro::Task<> { co_await std::move(asking); }(origin.future()),
                  QStringLiteral("lan origin"));
}

std::optional<QString> joinCodeOf(const protocol::Room& room)
{
    if (!room.joinCode())
        return std::nullopt;
    return QString::fromStdString(*room.joinCode());
}

} // namespace fc::screens
