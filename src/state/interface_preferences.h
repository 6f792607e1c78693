#pragma once
// Interface preferences that survive a restart, one secure-store entry each. Every holder starts
// with a fixed value, starts reading its entry at construction without waiting, and takes the
// stored value when one that can be read arrives. Changes are written in the background; store
// failures are dropped and an unreadable entry counts as absent.

#include "state/value_holder.h"
#include "util/time/clock.h"
#include "util/store/secure_store.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fc {

// Library grid tile size in logical pixels, clamped to 96..320 and snapped to stops on commit.
class LibraryTileSizeNotifier final : public ValueHolder<double> {
public:
    static constexpr double initialSize = 168;
    static constexpr double minSize = 96;
    static constexpr double maxSize = 320;
    static constexpr double stops[] = {120, 168, 220, 280};

    explicit LibraryTileSizeNotifier(SecureStore& store, QObject* parent = nullptr);

    // Live change during a pinch or drag; nothing is stored.
    void setContinuous(double size);
    // Snaps to the nearest stop and stores it.
    void commit();
    // Stores the current value as it is.
    void persist();
    // Moves by whole stops (negative for smaller) and stores.
    void step(int delta);

    // Position of the stop nearest to `size`; a size exactly between two stops goes to the smaller.
    static std::size_t nearestStopIndex(double size);

private:
    SecureStore& m_store;
};

struct RecentFolder {
    std::string ownerId;
    std::string folderId;

    bool operator==(const RecentFolder&) const = default;
    QString debugText() const;
};

std::size_t qHash(const RecentFolder& folder, std::size_t seed = 0);

// Folders the user worked in lately, newest first, at most 8, no repeats.
class RecentFoldersNotifier final : public ValueHolder<std::vector<RecentFolder>> {
public:
    static constexpr std::size_t maxEntries = 8;

    explicit RecentFoldersNotifier(SecureStore& store, QObject* parent = nullptr);

    // Puts the folder first and stores the list; empty ids, or the folder already first, do nothing.
    void record(const std::string& folderId, const std::string& ownerId);

private:
    void applyLoaded(const QString& text);

    SecureStore& m_store;
};

// Width of the desktop right pane. Changes are stored 400 ms after the last one.
class RightPaneWidthNotifier final : public ValueHolder<double> {
public:
    static constexpr double initialWidth = 460;
    static constexpr Millis saveDelay{400};

    RightPaneWidthNotifier(SecureStore& store, Scheduler& scheduler, QObject* parent = nullptr);

    void set(double width);
    // Whether the width was chosen (a drag, a key or the stored value) rather than the initial one.
    bool widthChosen() const { return m_widthChosen; }
    // Back to the initial width (watchers are told even when it already is) and the entry removed.
    void reset();

private:
    SecureStore& m_store;
    Scheduler& m_scheduler;
    bool m_widthChosen = false;
    std::unique_ptr<Timer> m_saveTimer;
};

// Playlist ids the user hid, in the order they were hidden. One instance per kind of playlist,
// each under its own store key.
class HiddenPlaylistIdsNotifier final : public ValueHolder<std::vector<std::string>> {
public:
    HiddenPlaylistIdsNotifier(SecureStore& store, QString storeKey, QObject* parent = nullptr);

    void hide(const std::string& id);
    void show(const std::string& id);
    bool contains(const std::string& id) const;

private:
    void save();

    SecureStore& m_store;
    QString m_key;
};

enum class LibraryRowDensity { compact, comfortable };
QString densityName(LibraryRowDensity density);

// Library row density; none until the user chooses (the library screen then picks by width).
class LibraryRowDensityNotifier final : public ValueHolder<std::optional<LibraryRowDensity>> {
public:
    explicit LibraryRowDensityNotifier(SecureStore& store, QObject* parent = nullptr);

    void set(LibraryRowDensity density);

private:
    SecureStore& m_store;
};

// A hint or tip the user dismissed for good: false until dismiss(), never back.
class DismissedFlagNotifier final : public ValueHolder<bool> {
public:
    DismissedFlagNotifier(SecureStore& store, QString storeKey, QObject* parent = nullptr);

    void dismiss();

private:
    SecureStore& m_store;
    QString m_key;
};

using NowPlayingHintDismissedNotifier = DismissedFlagNotifier;
using QueueGestureTipDismissedNotifier = DismissedFlagNotifier;

namespace prefkey {
inline const QString libraryTileSize = QStringLiteral("library_tile_size");
inline const QString libraryRecentFolders = QStringLiteral("library_recent_folders");
inline const QString rightPaneWidth = QStringLiteral("right_pane_width");
inline const QString hiddenAppleMusicPlaylists = QStringLiteral("hidden_applemusic_playlists");
inline const QString libraryRowDensity = QStringLiteral("library_row_density");
inline const QString nowPlayingHintDismissed = QStringLiteral("now_playing_hint_dismissed");
inline const QString queueGestureTipDismissed = QStringLiteral("queue_gesture_tip_dismissed");
} // namespace prefkey

} // namespace fc
