#pragma once
// WebViewHostEpoch: the generation of one hidden web-view host. Raising it changes the host's view
// key, which throws the dead view away and mounts a fresh one. Crashes can come in bursts (a renderer
// that dies while loading dies again), so a remount happens at most once per kMinInterval; a crash
// inside that window leaves the dead view until a later crash or the stall watchdog remounts it.
// Runs on the UI thread; the time is the playback clock.

#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QString>

#include <optional>

namespace fc::audio {

class WebViewHostEpoch final : public ValueHolder<int> {
public:
    static constexpr Millis kMinInterval{3'000};

    // `tag` names the host in the log ("yt-player", "yt-watch").
    WebViewHostEpoch(QString tag, const Clock& clock, QObject* parent = nullptr);

    // Raises the epoch unless the last remount is less than kMinInterval ago; true when it did.
    bool remount(const QString& reason);
    // Whether remount() would raise the epoch now.
    bool remountDue() const;

    // The host's web-view key: the tag, "-webview-" and the epoch ("yt-player-webview-2").
    QString viewKey() const;
    const QString& tag() const { return m_tag; }

private:
    QString m_tag;
    const Clock& m_clock;
    std::optional<Millis> m_lastRemount;
};

} // namespace fc::audio
