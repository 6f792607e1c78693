/*
 * Turns one tap into a chain of room commands and service calls, each step waiting for the room to
 * show the result of the one before. playDance and keepPlaying first settle whether to start
 * playback, then cause songs to be queued, then poll the held room until a matching entry arrives,
 * and only then select and play it. Both are coroutines that work on a local copy of the inputs,
 * because the instance may be gone after a suspension. Room values read before a wait are
 * snapshots, so keepPlaying reads the room again before it starts the social.
 */
#include "actions/dance_queue_actions.h"

#include "actions/queue_placement.h"
#include "services/rest/api_errors.h"
#include "util/time/pause.h"

#include <QPointer>

#include <algorithm>

namespace fc {

namespace {

using protocol::QueueItem;
using protocol::Room;

// 52 checks have 51 pauses between them: 80 ms * 51 = 4,080 ms. This is the waiting time named in
// the timeout exception.
constexpr Millis kGiveUpAfter = DanceQueueActions::kPollPause * (DanceQueueActions::kPollChecks - 1);
constexpr ArrivalPoll kArrival{DanceQueueActions::kPollPause, DanceQueueActions::kPollChecks};

bool idleForDance(const Room& room, const DancePlayerSnapshot& player)
{
    return roomIsIdleForDance(room.activeItemId(), player.durationMs, player.loading, player.playing, player.positionMs,
                              room.queue());
}

// Runs `check` up to kPollChecks times with a pause after each miss but the last; true as soon as
// it holds. Gives false at once when the room holder is gone (the application is closing).
QCoro::Task<bool> until(Scheduler& scheduler, QPointer<RoomNotifier> room, std::function<bool()> check)
{
    // The loop has no condition of its own: it ends by one of the three returns, the last of them
    // after check number 52, so no pause follows a final miss.
    for (int attempt = 1;; ++attempt) {
        // Tested again on every round, since the holder can be destroyed during a pause. It comes
        // before the check because a check may dereference the holder.
        if (!room)
            co_return false;
        if (check())
            co_return true;
        if (attempt == DanceQueueActions::kPollChecks)
            co_return false;
        Pause pause(scheduler, DanceQueueActions::kPollPause);
        co_await pause;
    }
}

// Selects before it plays, so that the play command is meant for this entry and not for the one
// that was active before.
void startItem(ConnectionController& commands, const std::string& itemId)
{
    commands.selectQueueItem(itemId);
    commands.setPlaying(true);
}

} // namespace

// The base class is built first, so the name is read for the message before it is moved into the
// member.
KeepPlayingBlockedException::KeepPlayingBlockedException(QString socialName)
    : std::runtime_error("another social is running: " + socialName.toStdString())
    , m_socialName(std::move(socialName))
{
}

DanceQueueActions::DanceQueueActions(DanceQueueInputs inputs)
    : m_in(std::move(inputs))
{
}

QCoro::Task<bool> DanceQueueActions::addBreakNext() const
{
    // The qualified name picks the shared function; unqualified, the call would find this method
    // itself.
    return fc::addBreakNext({m_in.room, m_in.connection, m_in.commands, m_in.scheduler});
}

QCoro::Task<bool> DanceQueueActions::playDance(DanceChoice choice, std::optional<std::string> ownerId, bool playNow) const
{
    // Copied into the coroutine's frame, because the instance may be gone after the first
    // suspension; nothing below may touch m_in.
    const DanceQueueInputs in = m_in;
    const auto room = in.room.value();
    if (!room || !choice.folder)
        co_return false;
    // Decided before anything is sent: the song that arrives later must not find the room changed
    // by its own arrival.
    const bool start = playNow || idleForDance(*room, in.player ? in.player() : DancePlayerSnapshot{});
    const std::string folderId = choice.folder->id();
    const std::string label = choice.folder->name();
    ConnectionController* commands = &in.commands;
    std::function<bool(std::optional<std::string>)> send = [commands, folderId, label, ownerId](std::optional<std::string> after) {
        return commands->addRandomFromFolder(folderId, label, ownerId, std::move(after));
    };
    // Accepts only an entry drawn at random from this folder, so a song that someone adds from
    // elsewhere during the wait is not taken for ours.
    std::function<bool(const QueueItem&)> fromFolder = [folderId](const QueueItem& item) {
        const auto& source = item.randomSource();
        return source && source->folderId() == folderId;
    };
    QCoro::Task<std::optional<std::string>> place
        = addAndPlaceNext({in.room, in.connection, in.commands, in.scheduler}, std::move(send), std::move(fromFolder), kArrival);
    const std::optional<std::string> arrived = co_await std::move(place);
    // Without an entry id there is nothing to start, so a wanted start is dropped too.
    if (!arrived)
        co_return false;
    if (start)
        startItem(in.commands, *arrived);
    co_return true;
}

QCoro::Task<> DanceQueueActions::keepPlaying(DanceChoice choice, KeepPlayingName keepPlayingName) const
{
    const DanceQueueInputs in = m_in;
    // The shared pointer keeps the service alive through all the calls below, even when the holder
    // drops it in the meantime.
    const std::shared_ptr<SocialsApi> api = in.socialsApi.value();
    const auto room = in.room.value();
    if (!api || !room || !choice.folder)
        throw std::runtime_error("not in a room");
    const protocol::Folder folder = *choice.folder;
    const auto socials = in.socials.value();
    QPointer<RoomNotifier> holder(&in.room);

    // The first social that matches both the name and this folder is reused; when none does, it
    // stays null and one is made further down.
    protocol::Ptr<protocol::SocialTemplate> social;
    for (const auto& candidate : *socials) {
        if (isKeepPlayingSocial(*candidate, keepPlayingName, folder.id())) {
            social = candidate;
            break;
        }
    }

    // Read from the snapshot taken at the start. A running social that is already the wanted one
    // needs no command at all.
    if (const auto& running = room->activeSocial()) {
        if (social && running->templateId() == social->id())
            co_return;
        const auto template_ = std::find_if(socials->begin(), socials->end(),
                                            [&](const auto& t) { return t->id() == running->templateId(); });
        // Asked without a folder, so a kept-going dance of any folder may be replaced. A running
        // social whose template is not among the user's own blocks as well.
        if (template_ == socials->end() || !isKeepPlayingSocial(**template_, keepPlayingName))
            throw KeepPlayingBlockedException(QString::fromStdString(running->name()));
        // Another dance is being kept going: it gives way, with the songs it queued.
        in.commands.stopSocial(true);
        // The captures by reference hold because the check is awaited inside this same frame.
        // Having no room counts as stopped here; that case ends at the later test of the room.
        std::function<bool()> stoppedCheck = [&] {
            const auto current = holder->value();
            return !current || !current->activeSocial();
        };
        const bool stopped = co_await until(in.scheduler, holder, std::move(stoppedCheck));
        if (!stopped)
            throw ApiTimeoutException(QStringLiteral("social_stop"), kGiveUpAfter);
    }

    const QString danceName = QString::fromStdString(folder.name());
    // A new social starts without songs, so one slot that draws from the folder is added at once.
    // The value returned by addSlot is the one used from here on.
    if (!social) {
        const auto created = co_await api->createSocial(keepPlayingName(danceName));
        protocol::Ptr<protocol::RoundSlotSource> source = std::make_shared<const protocol::RoundSlotSourceFolder>(
            protocol::RoundSlotSourceFolder::Fields{.folderId = folder.id()});
        social = co_await api->addSlot(QString::fromStdString(created->id()), danceName, std::move(source), folder.targetBpm());
    }

    // The social's songs play as long as the room's: in full when the room fades nothing.
    const auto& defaults = room->queueDefaults();
    // With a fade of 5,000 ms that starts at 90,000 ms the wanted length is 90,000; with a fade of
    // 0, or without defaults, it is none.
    const std::optional<std::int64_t> wanted
        = defaults && defaults->fadeDurationMs() > 0 ? std::optional(defaults->fadeStartAtMs()) : std::nullopt;
    // Compared first, so a reused social that already has the right length costs no request.
    if (social->defaultDurationMs() != wanted) {
        SocialChanges changes;
        changes.defaultDurationMs = wanted;
        // An unset length alone would read as no change, so removing it takes this flag.
        changes.clearDefaultDuration = !wanted;
        social = co_await api->updateSocial(QString::fromStdString(social->id()), changes);
    }

    // Read afresh after the waits above: the user may have left or changed rooms, and the social
    // must start in the room held now.
    const auto now = holder ? holder->value() : nullptr;
    if (!now)
        throw std::runtime_error("left the room");
    // Decided before playInRoom, whose songs would change the queue that the idle rule reads.
    const bool start = idleForDance(*now, in.player ? in.player() : DancePlayerSnapshot{});
    const SocialStartResult started
        = co_await api->playInRoom(QString::fromStdString(social->id()), QString::fromStdString(now->id()));
    if (!start)
        co_return;
    const std::string instanceId = started.socialInstanceId;
    // Each start has its own instance id, so entries left from an earlier run of the same social
    // are not matched.
    std::function<bool(const QueueItem&)> accepts = [instanceId](const QueueItem& item) {
        return item.socialInstanceId() == instanceId;
    };
    QCoro::Task<std::optional<std::string>> wait = awaitQueueArrival(in.scheduler, holder, {}, std::move(accepts), kArrival);
    const auto arrived = co_await std::move(wait);
    // When no entry arrives in time the call still finishes normally: the social was started, and
    // only the play command is left out.
    if (arrived)
        startItem(in.commands, *arrived);
}

} // namespace fc
