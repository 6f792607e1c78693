/*
 * Avatars that can take a drop announce themselves to a shared registry, which answers which user
 * lies under a drag position. An AvatarDropZone wraps the avatar widget, registers itself under
 * its user id and withdraws when it is retargeted or destroyed. The registry also holds the drag
 * state and the armed user, set by callers, and signals when either changes.
 */
#include "ui/dragdrop/avatar_drop_zone.h"

#include <QVBoxLayout>

namespace fc::ui {

LibraryAvatarDropRegistry::LibraryAvatarDropRegistry(QObject* parent)
    : QObject(parent)
{
}

void LibraryAvatarDropRegistry::registerEntry(const QString& userId, const AvatarDropEntry& entry)
{
    // A user id has at most one entry: a second registration replaces the first in place, so the
    // newest zone wins and the search order stays the same.
    for (auto& [id, existing] : m_entries) {
        if (id == userId) {
            existing = entry;
            return;
        }
    }
    m_entries.append({userId, entry});
}

void LibraryAvatarDropRegistry::unregisterEntry(const QString& userId, const QWidget* key)
{
    // The key must match as well as the id. If a newer zone has taken over the same user, the
    // older one's withdrawal then leaves the newer entry alone.
    m_entries.removeIf([&](const auto& pair) { return pair.first == userId && pair.second.key.data() == key; });
}

void LibraryAvatarDropRegistry::setDragActive(bool active)
{
    if (active == m_dragActive)
        return;
    m_dragActive = active;
    emit dragActiveChanged(active);
}

void LibraryAvatarDropRegistry::setArmedUserId(const std::optional<QString>& userId)
{
    if (userId == m_armed)
        return;
    // Stored before the signal, so a slot that reads the armed user sees the new value.
    m_armed = userId;
    emit armedUserIdChanged();
}

std::optional<QString> LibraryAvatarDropRegistry::dropTargetAt(QPointF position) const
{
    for (const auto& [id, entry] : m_entries) {
        const QWidget* avatar = entry.key.data();
        // Entries that refuse drops, whose widget is gone or which are not visible are passed
        // over, so another entry at the same place can still match.
        if (!entry.acceptsDrop() || !avatar || !avatar->isVisible())
            continue;
        // The rectangle is in the coordinates of the avatar's own window, and the position must be
        // given in the same ones.
        const QRectF rect(avatar->mapTo(avatar->window(), QPoint(0, 0)), avatar->size());
        // Left and top edges count, right and bottom do not: an avatar 40 wide at x 100 takes 100
        // up to just below 140, so neighbours that touch never both match.
        if (rect.left() <= position.x() && position.x() < rect.right() && rect.top() <= position.y() && position.y() < rect.bottom())
            return id;
    }
    return std::nullopt;
}

AvatarDropZone::AvatarDropZone(LibraryAvatarDropRegistry* registry, const QString& userId, protocol::MemberLibraryShareLevel level,
                               bool isSelf, QWidget* avatar, QWidget* parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_userId(userId)
    , m_level(level)
    , m_isSelf(isSelf)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (avatar)
        layout->addWidget(avatar);
    registerSelf();
}

AvatarDropZone::~AvatarDropZone()
{
    if (m_registry)
        m_registry->unregisterEntry(m_userId, this);
}

void AvatarDropZone::setTarget(LibraryAvatarDropRegistry* registry, const QString& userId, protocol::MemberLibraryShareLevel level,
                               bool isSelf)
{
    if (registry == m_registry && userId == m_userId && level == m_level && isSelf == m_isSelf)
        return;
    // This must come before the members change, because the old entry is found by the old registry
    // and user id. When just the level or self flag differs, registering again overwrites the
    // entry in place.
    if (m_registry && (userId != m_userId || registry != m_registry))
        m_registry->unregisterEntry(m_userId, this);
    m_registry = registry;
    m_userId = userId;
    m_level = level;
    m_isSelf = isSelf;
    registerSelf();
}

void AvatarDropZone::registerSelf()
{
    // Without a registry the zone still shows its avatar but cannot be found as a drop target.
    if (m_registry)
        m_registry->registerEntry(m_userId, AvatarDropEntry{this, m_level, m_isSelf});
}

} // namespace fc::ui
