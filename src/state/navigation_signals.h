#pragma once
// Signals that live only while the application runs: which room destination is shown (and the
// phone tab and desktop pane that follow from it), library search mode and focus requests, requests
// to open a folder in the library screen, and the queue panel that other screens aim animations at. They start afresh with every run.

#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QPointer>

#include <optional>
#include <string>

namespace fc {

enum class RoomDestination { now, queue, music, practice, room };

// The destination of a phone tab, the index clamped to the five tabs.
RoomDestination roomDestinationFromPhoneIndex(int index);
int phoneIndex(RoomDestination destination);
// The desktop pane that shows the destination: 0 for now, queue and music; 1 practice; 2 room.
int desktopIndex(RoomDestination destination);

using RoomDestinationNotifier = SettableHolder<RoomDestination>;

// The phone tab of the current destination; setting it sets the destination.
class RoomTabIndex final : public DerivedValue<int> {
public:
    explicit RoomTabIndex(RoomDestinationNotifier& destination, QObject* parent = nullptr);
    void set(int index);

private:
    RoomDestinationNotifier& m_destination;
};

// The desktop pane of the current destination; setting a pane shows music (pane 0), practice
// (pane 1) or the room (pane 2).
class DesktopPaneIndex final : public DerivedValue<int> {
public:
    explicit DesktopPaneIndex(RoomDestinationNotifier& destination, QObject* parent = nullptr);
    void set(int pane);

private:
    RoomDestinationNotifier& m_destination;
};

// Library search mode, with the library screen that turned it on (compared by identity only), so a
// closing screen cannot switch off another screen's search. A screen releases it after it is gone,
// so the identity is kept as a plain address and never followed.
class LibrarySearchActive final : public ValueHolder<bool> {
public:
    explicit LibrarySearchActive(QObject* parent = nullptr);

    void set(bool active, const QObject* screen);
    void release(const QObject* screen);
    const QObject* screen() const { return m_screen; }

private:
    const QObject* m_screen = nullptr;
};

// Requests to focus the library search field (the search shortcut). Every request notifies.
class LibrarySearchFocusSignal final : public StateHolder {
public:
    static constexpr Millis freshFor{1000};

    explicit LibrarySearchFocusSignal(const Clock& clock, QObject* parent = nullptr);

    void request();
    // True for less than 1 s after the last request: a search field shown just then takes focus.
    bool hasFreshRequest() const;

private:
    const Clock& m_clock;
    std::optional<Millis> m_lastRequest;
};

// A request to open a folder of a library in the library screen.
struct LibraryFolderJump {
    std::string folderId;
    // The member whose shared library holds the folder; none for the user's own library.
    std::optional<std::string> ownerId;

    friend bool operator==(const LibraryFolderJump&, const LibraryFolderJump&) = default;
};

// Requests to open a folder in the library screen. A request replaces an earlier one and always
// notifies; the library screen, when shown, takes it (switching to that owner's library first).
class LibraryFolderJumpSignal final : public ValueHolder<std::optional<LibraryFolderJump>, NeverEqual> {
public:
    explicit LibraryFolderJumpSignal(QObject* parent = nullptr);

    void request(std::string folderId, std::optional<std::string> ownerId);
    // The request waiting to be taken, which is then gone; none when there is none.
    std::optional<LibraryFolderJump> take();
};

// The queue panel on screen, so other screens can find it (the library aims its fly-to-queue
// animation at it). The panel attaches itself while shown.
class QueuePanelAnchor final : public ValueHolder<QPointer<QObject>> {
public:
    explicit QueuePanelAnchor(QObject* parent = nullptr);

    void attach(QObject* panel);
    // Only the panel that is attached can detach itself.
    void detach(QObject* panel);
    QObject* panel() const { return value().data(); }
};

} // namespace fc
