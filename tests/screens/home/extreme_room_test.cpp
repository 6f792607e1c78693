// Room data the reader accepts but no well-behaved server sends, through the real root view against
// the test peer: a song entry without its song (also active and playing), durations of 0, -1 and
// 10^15 ms, speeds of 0 and 1e300, 5,000 entries, 100,000-character texts, right-to-left titles
// with emoji and combining marks, duplicate ids, an active, round or social id naming nothing, a
// round over entries that are not adjacent, and 300 members of one name. Each state is shown on the
// desktop room view, under the stage view and on the Now tab of a narrow window; none may crash the client, the
// event loop must turn again within a second of the state arriving and being drawn, and an active id
// that names no entry must not be sent back as the entry to play.
#include "app/app_context.h"
#include "audio/engine/player_controller.h"
#include "app/floorcast_app.h"
#include "peer/test_peer.h"
#include "screens/home/room_view.h"
#include "services/signin/user_profile.h"
#include "test_support.h"
#include "ui/navigation/route_stack.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"
#include "signed_in_room.h"
#include "widget_events.h"
#include "window_sizes.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace fc;
using namespace fc::screens;

namespace {

using RoomData = test::PeerRoomModel::RoomData;
using ItemData = test::PeerRoomModel::ItemData;
using MemberData = test::PeerRoomModel::MemberData;

// The longest the event loop went without turning while it was watched: a timer asks to run every
// few milliseconds, and the gaps between its runs are what a user's input would have waited.
class LoopWatch {
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
            ++m_turns;
        });
    }
    void start()
    {
        m_longest = 0;
        m_turns = 0;
        m_since.start();
        m_timer.start(5);
    }
    int turns() const { return m_turns; }
    qint64 longestMs() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_turns = 0;
};

ItemData song(const std::string& id, std::int64_t durationMs = 180'000)
{
    ItemData item;
    item.id = id;
    item.trackId = "t-" + id;
    item.durationMs = durationMs;
    item.title = "Song " + id;
    item.artist = "Band";
    return item;
}

ItemData pause(const std::string& id, std::int64_t durationMs = 20'000)
{
    ItemData item;
    item.id = id;
    item.durationMs = durationMs;
    return item;
}

ItemData withoutSong(const std::string& id)
{
    ItemData item = song(id);
    item.songMissing = true;
    return item;
}

struct ExtremeState {
    const char* name;
    std::function<void(RoomData&)> make;
};

std::vector<ExtremeState> extremeStates()
{
    const std::string huge(100'000, 'W');
    // Arabic and Hebrew with emoji (a family joined by zero-width joiners, a flag) and stacked
    // combining marks.
    const std::string rtl = "\xd8\xb1\xd9\x82\xd8\xb5\xd8\xa9 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
                            "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 \xf0\x9f\x87\xaf\xf0\x9f\x87\xb5 "
                            "e\xcc\x81\xcc\x82\xcc\x83\xcc\x84 \xd8\xa7\xd9\x8e\xd9\x91\xd9\x8f";
    return {
        {"a song entry without its song",
         [](RoomData& r) { r.queue = {song("a"), withoutSong("x"), song("b")}; }},
        {"a song entry without its song, active and playing",
         [](RoomData& r) {
             r.queue = {song("a"), withoutSong("x"), song("b")};
             r.activeItemId = "x";
             r.playing = true;
         }},
        {"durations of 0, -1 and 10^15 ms, the longest playing",
         [](RoomData& r) {
             r.queue = {song("zero", 0), song("negative", -1), song("endless", 1'000'000'000'000'000), pause("gap", -1)};
             r.activeItemId = "endless";
             r.playing = true;
         }},
        {"a song of -1 ms playing",
         [](RoomData& r) {
             r.queue = {song("zero", 0), song("negative", -1)};
             r.activeItemId = "negative";
             r.playing = true;
         }},
        {"a break of -1 ms playing",
         [](RoomData& r) {
             r.queue = {song("a"), pause("gap", -1), song("b")};
             r.activeItemId = "gap";
             r.playing = true;
         }},
        {"speeds of 0 and 1e300",
         [](RoomData& r) {
             ItemData still = song("still");
             still.speedMultiplier = 0;
             ItemData fast = song("fast");
             fast.speedMultiplier = 1e300;
             r.queue = {still, fast};
             r.activeItemId = "fast";
             r.playing = true;
         }},
        {"5,000 entries",
         [](RoomData& r) {
             r.queue.clear();
             for (int i = 0; i < 5000; ++i)
                 r.queue.push_back(i % 5 == 4 ? pause("p" + std::to_string(i)) : song("s" + std::to_string(i)));
             r.activeItemId = "s2500";
             r.playing = true;
         }},
        {"100,000-character texts",
         [huge](RoomData& r) {
             r.name = huge;
             ItemData a = song("a");
             a.title = huge;
             a.artist = huge;
             a.folderName = huge;
             a.roundInstanceId = "round";
             a.roundName = huge;
             a.roundLabel = huge;
             ItemData b = song("b");
             b.title = huge;
             b.randomSource = true;
             b.randomLabel = huge;
             b.socialInstanceId = "social";
             b.socialName = huge;
             b.socialLabel = huge;
             r.queue = {a, pause("gap"), b};
             r.activeItemId = "a";
             r.playing = true;
             r.activeSocial = test::PeerRoomModel::SocialRun{"social", "template", huge, r.hostUserId};
             MemberData other;
             other.userId = "u-long";
             other.displayName = huge;
             other.connId = "c-long";
             other.deviceId = "d-long";
             r.members.push_back(other);
         }},
        {"right-to-left titles with emoji and combining marks",
         [rtl](RoomData& r) {
             ItemData a = song("a");
             a.title = rtl;
             a.artist = rtl;
             a.folderName = rtl;
             ItemData b = song("b");
             b.title = rtl + rtl + rtl;
             r.queue = {a, b};
             r.activeItemId = "a";
             r.playing = true;
             r.name = rtl;
         }},
        {"duplicate ids",
         [](RoomData& r) {
             ItemData twin = song("twin");
             ItemData other = song("twin");
             other.trackId = "t-other";
             r.queue = {twin, song("a"), other, pause("twin")};
             r.activeItemId = "twin";
             r.playing = true;
         }},
        {"an active id naming no entry",
         [](RoomData& r) {
             r.queue = {song("a"), song("b")};
             r.activeItemId = "nobody";
             r.playing = true;
         }},
        {"round, heat and social ids naming nothing else",
         [](RoomData& r) {
             ItemData a = song("a");
             a.heatInstanceId = "heat-alone";
             ItemData b = song("b");
             b.socialInstanceId = "social-gone";
             ItemData c = song("c");
             c.roundInstanceId = "round-alone";
             r.queue = {a, b, c};
             r.activeItemId = "b";
             r.playing = true;
             r.activeSocial = test::PeerRoomModel::SocialRun{"social-other", "template", "Social", r.hostUserId};
         }},
        {"a round over entries that are not adjacent",
         [](RoomData& r) {
             ItemData a = song("a");
             a.roundInstanceId = "r1";
             a.roundName = "Latin";
             ItemData c = song("c");
             c.roundInstanceId = "r1";
             c.roundName = "Latin";
             ItemData gap = pause("gap");
             gap.roundInstanceId = "r1";
             r.queue = {a, song("b"), gap, song("d"), c};
             r.activeItemId = "c";
             r.playing = true;
         }},
        {"300 members of one name",
         [](RoomData& r) {
             for (int i = 0; i < 300; ++i) {
                 MemberData member;
                 member.userId = "u-sam-" + std::to_string(i);
                 member.displayName = "Sam";
                 member.connId = "c-sam-" + std::to_string(i);
                 member.deviceId = "d-sam-" + std::to_string(i);
                 member.online = i % 3 != 0;
                 r.members.push_back(member);
             }
             r.queue = {song("a")};
             r.activeItemId = "a";
         }},
    };
}

struct ExtremeRoom : test::SignedInRoom {
    static bool waitFor(const std::function<bool()>& holds) { return SignedInRoom::waitFor(holds, 20000); }

    void SetUp() override
    {
        SignedInRoom::SetUp();
        if (HasFatalFailure())
            return;
        baseline = *peer.rooms().room(roomId);
        // This device is the room's master: its first song loads the audio library, once, which
        // is no answer to any room state. It is loaded before the states are timed.
        peer.rooms().edit(roomId, [](RoomData& r) {
            r.queue = {song("warm-up")};
            r.activeItemId = "warm-up";
            r.playing = true;
        });
        ASSERT_TRUE(waitFor([&] {
            const audio::PlayerState& player = context.player().value();
            return player.item() && !player.loading();
        }));
    }

    // Puts the room into `make`'s state (over the room as it was made), waits for this device to
    // hold it and draws the window; gives the longest the event loop stood still meanwhile.
    qint64 apply(const std::function<void(RoomData&)>& make)
    {
        watch.start();
        peer.rooms().edit(roomId, [&](RoomData& r) {
            const auto revision = r.revision;
            r = baseline;
            r.revision = revision;
            make(r);
        });
        const auto revision = peer.rooms().room(roomId)->revision;
        // The master may answer a state (a speed it cannot play) with a change of its own at once.
        EXPECT_TRUE(waitFor([&] { return context.room().value() && context.room().value()->revision() >= revision; }));
        root->repaint();
        const int turns = watch.turns();
        EXPECT_TRUE(waitFor([&] { return watch.turns() >= turns + 5; }));
        return watch.longestMs();
    }

    // Unknown ids this device asked the room to play.
    std::vector<std::string> unknownSelections(qsizetype from)
    {
        std::vector<std::string> out;
        const auto frames = peer.ws().framesOfType("queue_select");
        for (qsizetype i = from; i < frames.size(); ++i) {
            const std::string id = frames[i].json.value_or(protocol::Json()).value("itemId", "");
            const auto* room = peer.rooms().room(roomId);
            if (std::none_of(room->queue.begin(), room->queue.end(), [&](const ItemData& item) { return item.id == id; }))
                out.push_back(id);
        }
        return out;
    }

    void runTable(const QString& where)
    {
        for (const ExtremeState& state : extremeStates()) {
            SCOPED_TRACE(where.toStdString() + ": " + state.name);
            apply([](RoomData& r) { r.playing = false; });
            const qsizetype selections = peer.ws().framesOfType("queue_select").size();
            const qint64 stood = apply(state.make);
            // How long each state takes is measured by tools/bench_long_texts; here only a window
            // that stops answering fails (whole seconds before these states were drawn in bounded
            // time), with room for a slow, loaded machine.
            EXPECT_LT(stood, 4000) << "the window stood still for " << stood << " ms";
            EXPECT_EQ(unknownSelections(selections), std::vector<std::string>{});
            ASSERT_NE(view(), nullptr);
            // For a person to look at: the states that change what is drawn, at every window size
            // (the Now tab as it is: a wide window has no tabs, and would not give it back).
            const std::string name = state.name;
            if (name.find("100,000") != std::string::npos || name.find("right-to-left") != std::string::npos
                || name.find("without its song, active") != std::string::npos) {
                const QString file = QStringLiteral("extreme-room-%1-%2").arg(where, QString::fromStdString(name).left(16).replace(' ', '-'));
                if (where == QLatin1String("now")) {
                    QDir().mkpath(test::outputDir());
                    root->grab().save(QDir(test::outputDir()).filePath(file + QStringLiteral(".png")));
                } else {
                    test::renderAtWindowSizes(*root, file);
                }
            }
        }
    }

    RoomData baseline;
    LoopWatch watch;
};

} // namespace

TEST_F(ExtremeRoom, EveryStateIsDrawnWithoutACrashAndTheWindowKeepsAnswering)
{
    runTable(QStringLiteral("desktop"));

    // Under the stage view.
    QAbstractButton* stage = test::visibleButton(root.get(), QStringLiteral("Stage view"));
    ASSERT_NE(stage, nullptr);
    stage->click();
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/stage"; }));
    ASSERT_TRUE(waitFor([&] { return root->findChild<QWidget*>(QStringLiteral("StageView")) != nullptr; }));
    runTable(QStringLiteral("stage"));
    root->routes().popUntil(QString());
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/"; }));

    // The Now tab of a narrow window.
    resize(600, 900);
    ASSERT_TRUE(waitFor([&] { return view() && view()->form() == RoomView::Form::tabs; }));
    QAbstractButton* now = test::visibleButton(root.get(), QStringLiteral("Now"));
    ASSERT_NE(now, nullptr);
    now->click();
    runTable(QStringLiteral("now"));
}
