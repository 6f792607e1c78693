#pragma once
// The working copies of the two break sheets, without widgets: one break (its type, length, own
// music and volume, count-in beeps) and the room's break defaults (the length of a new break, the
// room's music and volume), each opened from the room as it is when the sheet opens and saved as one
// command that carries only what the user changed in the sheet.
//
// Break music is stored as ids. Ids that the user's own library and playlists cannot resolve name
// music another member chose: the sheets say so ("Music chosen by another member") and keep those
// ids unless the user picks other music, clears it or falls back to the room's music; changing
// anything else never touches them.

#include "protocol/enums.h"
#include "protocol/track.h"
#include "session/connection_controller.h"
#include "ui/plan/filler_pick.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>

namespace fc::protocol {
class QueueDefaults;
class QueueItem;
} // namespace fc::protocol

namespace fc::screens {

inline constexpr std::int64_t kBreakMaxMs = 300'000;
inline constexpr int kBeepsMax = 8;

// The user's own library and playlists, which break music ids are looked up in.
struct FillerSources {
    protocol::Ptr<protocol::Library> library;
    protocol::PtrList<protocol::Playlist> playlists;
};

// Stored music as the sheets hold it: the pick the ids resolve to, and whether ids that name music
// resolved to nothing here (another member's music).
struct StoredFiller {
    ui::FillerPick pick = ui::FillerNone{};
    bool othersMusic = false;
};
StoredFiller resolveStoredFiller(const FillerSources& sources, const std::optional<std::string>& folderId,
                                 const std::optional<std::string>& playlistId, const std::optional<std::string>& trackId,
                                 bool sameSong);

// The room's music as the break sheet names it: "silence", the song's title, "from <playlist>",
// "a random song from <folder>", or "music chosen by another member".
QString roomFillerPhrase(const protocol::QueueDefaults* defaults, const FillerSources& sources);
// The room's filler volume: the defaults' value, else 100, clamped to 0…100.
int roomFillerVolume(const protocol::QueueDefaults* defaults);

// The readout of a break's length: "until a clap" for a clap break of 0:00, else m:ss.
QString breakLengthReadout(protocol::SpacerMode mode, std::int64_t durationMs);

// The break sheet's working copy of one break.
class BreakItemDraft {
public:
    // From the break as it is now and the room's defaults as they are now (read once).
    static BreakItemDraft open(const protocol::QueueItem& item, const protocol::QueueDefaults* defaults, const FillerSources& sources);

    const std::string& itemId() const { return m_itemId; }
    std::int64_t durationMs() const { return m_durationMs; }
    protocol::SpacerMode mode() const { return m_mode; }
    int beeps() const { return m_beeps; }
    bool hasVolumeOverride() const { return m_hasVolumeOverride; }
    int fillerVolume() const { return m_fillerVolume; }
    bool hasItemFiller() const { return m_hasItemFiller; }
    const ui::FillerPick& itemFiller() const { return m_itemFiller; }
    // The break's own music names something this library does not hold, and the user left it.
    bool showsOthersMusic() const { return m_othersMusic; }

    void setDurationMs(std::int64_t ms) { m_durationMs = std::clamp<std::int64_t>(ms, 0, kBreakMaxMs); }
    void setMode(protocol::SpacerMode mode) { m_mode = mode; }
    bool canFewerBeeps() const { return m_beeps >= 1; }
    bool canMoreBeeps() const { return m_beeps <= kBeepsMax - 1; }
    void fewerBeeps();
    void moreBeeps();
    // The break's own volume (the slider moved).
    void setFillerVolume(int percent);
    // Back to the room's volume.
    void useRoomVolume(int roomVolume);
    // A pick from the picker: none falls back to the room's music.
    void pickFiller(const ui::FillerPick& pick);
    // The same-song switch of the break's own folder.
    void setFolder(const ui::FillerFolder& folder);
    void useRoomFiller();

    // The one "set_queue_item_spacer" of "Save": only what differs from the break as it opened.
    ConnectionController::SpacerChange save() const;

private:
    std::string m_itemId;
    std::int64_t m_initialMs = 0, m_durationMs = 0;
    protocol::SpacerMode m_initialMode = protocol::SpacerMode::silent, m_mode = protocol::SpacerMode::silent;
    int m_initialBeeps = 0, m_beeps = 0;
    bool m_initialHasVolumeOverride = false, m_hasVolumeOverride = false;
    int m_initialFillerVolume = 100, m_fillerVolume = 100;
    bool m_initialHasItemFiller = false, m_hasItemFiller = false;
    ui::FillerPick m_initialItemFiller = ui::FillerNone{}, m_itemFiller = ui::FillerNone{};
    bool m_initialOthersMusic = false, m_othersMusic = false;
};

// The break defaults sheet's working copy of the room's defaults.
class BreakDefaultsDraft {
public:
    // From the room's defaults as they are now (none: no room).
    static BreakDefaultsDraft open(const protocol::QueueDefaults* defaults, const FillerSources& sources);

    std::int64_t lengthMs() const { return m_lengthMs; }
    const ui::FillerPick& filler() const { return m_filler; }
    int fillerVolume() const { return m_fillerVolume; }
    bool showsOthersMusic() const { return m_othersMusic; }
    // Some music is chosen (the volume, "Change…" and "Clear" show).
    bool hasFiller() const { return m_othersMusic || !ui::isFillerNone(m_filler); }

    void setLengthMs(std::int64_t ms) { m_lengthMs = std::clamp<std::int64_t>(ms, 0, kBreakMaxMs); }
    void setFillerVolume(int percent);
    void pickFiller(const ui::FillerPick& pick);
    void setFolder(const ui::FillerFolder& folder) { pickFiller(folder); }
    void clearFiller() { pickFiller(ui::FillerNone{}); }

    // The one "set_queue_defaults" of "Save": only what differs from the defaults as they opened.
    ConnectionController::DefaultsChange save() const;

private:
    std::int64_t m_initialLengthMs = 0, m_lengthMs = 0;
    ui::FillerPick m_initialFiller = ui::FillerNone{}, m_filler = ui::FillerNone{};
    bool m_initialOthersMusic = false, m_othersMusic = false;
    int m_initialVolume = 100, m_fillerVolume = 100;
};

} // namespace fc::screens
