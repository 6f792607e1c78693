#pragma once
// DanceChipRow: a one-line strip of chips, one per dance of the library in view. A tap on a chip
// queues a random song of that dance to play next (and starts it when the room is idle); its "more"
// button or a long press opens a small sheet: play one now, keep the dance going (in another
// member's library: queue three of it), open its folder in the library. In its `next` form the
// strip starts with a Break chip that puts a break after the current song. The empty queue shows the
// `start` form; the Now tab picks the form from what plays.
//
// A large library's choices are made on a worker while the row goes on showing what it showed; the
// chips are then brought up to date in place (a chip whose dance shows the same keeps its widget and
// its place). A library of thousands of top-level folders has a choice for each: the row makes the
// chips of the first choices, and the next ones, in order, whenever the strip is scrolled (by
// wheel, drag or Tab) to less than its width before the last chip made.
//
// Each chip shows how its tap lands: a spinner while the action runs, then a check mark for 1.2 s
// after a success; a tap while pending is ignored. Failures show a notice while the row is still
// there. All queue work goes through DanceQueueActions; the row keeps nothing beyond its chips'
// landing marks and rebuilds when the user, the viewed member or either library changes.
//
// Accessible: each chip's tappable part is a button "Play a <label> next" whose value says
// "Adding…" or "Added" (announced when it changes), with "More for <label>" as its hint; the more
// button is "More for <label>"; the Break chip is "Add a break next". The tappable parts carry the
// object names "dance-chip-<folder id>" and "break-chip".

#include "actions/dance_queue_actions.h"
#include "screens/dances/dance_chips.h"
#include "screens/dances/fading_strip.h"
#include "screens/dances/dance_row_rules.h"
#include "session/connection_state.h"
#include "session/viewed_library.h"
#include "state/navigation_signals.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class QLabel;

namespace fc::screens {

// What the row reads and drives; every reference must outlive the row and the actions it starts.
struct DanceRowInputs {
    const ValueHolder<ConnectionState>& connection;
    // The member whose library the library screen shows (none: the own).
    const ValueHolder<std::optional<std::string>>& viewedOwner;
    const ViewedLibraryNotifier& viewedLibrary;
    const LibraryNotifier& library;
    // The dance actions' inputs; their scheduler also times the chips' check marks.
    DanceQueueInputs dances;
    LibraryFolderJumpSignal& folderJump;
    RoomDestinationNotifier& destination;
};

// The library whose dances the row offers and its owner, read from the holders now.
DanceLibrary watchDanceLibrary(const DanceRowInputs& inputs);

class DanceChipRow final : public QWidget {
    Q_OBJECT
public:
    DanceChipRow(DanceRowInputs inputs, DanceChipMode mode, QWidget* parent = nullptr);

    DanceChipMode mode() const { return m_mode; }
    const DanceLibrary& shownLibrary() const { return m_shown; }
    FadingStrip* strip() const { return m_strip; }
    // The Break chip (next mode only) and the dance chips in their order.
    BreakChip* breakChip() const { return m_breakChip; }
    QList<DanceChip*> danceChips() const;

    // The choices of a large library are being made on a worker; the row shows the library it
    // showed until they are there.
    bool preparing() const { return m_preparing.has_value(); }

private:
    void sync();
    void show(DanceLibrary library, DanceChoices choices);
    void placeChips();
    void makeMoreLater();
    DanceChip* makeChip(const DanceChoice& choice);

    DanceRowInputs m_in;
    DanceChipMode m_mode;
    DanceLibrary m_shown;
    DanceChoices m_choices;
    bool m_built = false;
    // The library whose choices the worker makes, and the count of libraries asked for: only the
    // newest one's choices are shown.
    std::optional<DanceLibrary> m_preparing;
    std::uint64_t m_asked = 0;
    // How many of the first choices have their chips; whether more are to be made on the next turn.
    std::size_t m_made = 0;
    bool m_moreLater = false;
    QWidget* m_body;
    QLabel* m_header;
    FadingStrip* m_strip;
    BreakChip* m_breakChip = nullptr;
    std::unordered_map<std::string, QPointer<DanceChip>> m_chips;
};

} // namespace fc::screens
