/*
 * Holds small pieces of navigation state that screens write and others watch. The room destination
 * is the one source for the phone tab and desktop pane: their setters write only to it, and the
 * indexes are computed back from it. Search mode and the queue panel remember who set them, so a
 * late goodbye from an earlier screen changes nothing.
 */
#include "state/navigation_signals.h"

#include <algorithm>
#include <array>

namespace fc {

namespace {

constexpr std::array phoneTabs{RoomDestination::now, RoomDestination::queue, RoomDestination::music,
                               RoomDestination::practice, RoomDestination::room};

} // namespace

RoomDestination roomDestinationFromPhoneIndex(int index)
{
    // The size is cast to int before 1 is taken off so that clamp compares signed values: -1 gives
    // now, 9 gives room.
    return phoneTabs[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(phoneTabs.size()) - 1))];
}

int phoneIndex(RoomDestination destination)
{
    // A destination absent from the table would give 5, one past the last tab, so a new one needs
    // a place there.
    return static_cast<int>(std::find(phoneTabs.begin(), phoneTabs.end(), destination) - phoneTabs.begin());
}

int desktopIndex(RoomDestination destination)
{
    switch (destination) {
    case RoomDestination::practice:
        return 1;
    case RoomDestination::room:
        return 2;
    case RoomDestination::now:
    case RoomDestination::queue:
    case RoomDestination::music:
        break;
    }
    return 0;
}

RoomTabIndex::RoomTabIndex(RoomDestinationNotifier& destination, QObject* parent)
    : DerivedValue([&destination] { return phoneIndex(destination.value()); }, {&destination}, parent)
    , m_destination(destination)
{
}

void RoomTabIndex::set(int index)
{
    m_destination.set(roomDestinationFromPhoneIndex(index));
}

DesktopPaneIndex::DesktopPaneIndex(RoomDestinationNotifier& destination, QObject* parent)
    : DerivedValue([&destination] { return desktopIndex(destination.value()); }, {&destination}, parent)
    , m_destination(destination)
{
}

void DesktopPaneIndex::set(int pane)
{
    static constexpr std::array paneDestinations{RoomDestination::music, RoomDestination::practice, RoomDestination::room};
    // Panes and destinations do not map one to one: with queue shown the pane is 0, yet setting
    // pane 0 moves to music.
    m_destination.set(paneDestinations[static_cast<std::size_t>(std::clamp(pane, 0, 2))]);
}

LibrarySearchActive::LibrarySearchActive(QObject* parent)
    : ValueHolder(false, parent)
{
}

void LibrarySearchActive::set(bool active, const QObject* screen)
{
    // Stored before replace, so a listener that replace notifies finds the matching screen.
    m_screen = screen;
    replace(active);
}

void LibrarySearchActive::release(const QObject* screen)
{
    if (!m_screen || m_screen != screen)
        return;
    m_screen = nullptr;
    replace(false);
}

LibrarySearchFocusSignal::LibrarySearchFocusSignal(const Clock& clock, QObject* parent)
    : StateHolder(parent)
    , m_clock(clock)
{
}

void LibrarySearchFocusSignal::request()
{
    m_lastRequest = m_clock.now();
    emit changed();
}

bool LibrarySearchFocusSignal::hasFreshRequest() const
{
    return m_lastRequest && m_clock.now() - *m_lastRequest < freshFor;
}

QueuePanelAnchor::QueuePanelAnchor(QObject* parent)
    : ValueHolder(nullptr, parent)
{
}

void QueuePanelAnchor::attach(QObject* panel)
{
    replace(panel);
}

void QueuePanelAnchor::detach(QObject* panel)
{
    // When a new panel attaches before the old one detaches, the old one no longer matches and the
    // new one stays.
    if (value() == panel)
        replace(nullptr);
}

LibraryFolderJumpSignal::LibraryFolderJumpSignal(QObject* parent)
    : ValueHolder(std::nullopt, parent)
{
}

void LibraryFolderJumpSignal::request(std::string folderId, std::optional<std::string> ownerId)
{
    replace(LibraryFolderJump{std::move(folderId), std::move(ownerId)});
}

std::optional<LibraryFolderJump> LibraryFolderJumpSignal::take()
{
    std::optional<LibraryFolderJump> request = value();
    // Each replace here notifies, so clearing only a real request lets a listener call take again
    // on that notification without going round forever.
    if (request)
        replace(std::nullopt);
    return request;
}

} // namespace fc
