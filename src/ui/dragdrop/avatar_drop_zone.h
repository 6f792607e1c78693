#pragma once
// The member avatars of the library rail that accept dropped songs (copying them to that member's
// library). Each avatar registers under its member's user id; the library's drag code walks the
// entries to find the avatar under the pointer. The registry also carries two values the drag code
// sets for observers: whether a library drag is under way and which avatar is armed.

#include "protocol/enums.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>
#include <utility>

namespace fc::ui {

struct AvatarDropEntry {
    QPointer<QWidget> key; // the avatar on screen; also the entry's identity
    protocol::MemberLibraryShareLevel level = protocol::MemberLibraryShareLevel::none;
    bool isSelf = false;
    // Own avatars and members sharing with write access take drops.
    bool acceptsDrop() const { return isSelf || level == protocol::MemberLibraryShareLevel::write; }
};

class LibraryAvatarDropRegistry final : public QObject {
    Q_OBJECT
public:
    explicit LibraryAvatarDropRegistry(QObject* parent = nullptr);

    // Sets the entry of `userId` (the last registration wins).
    void registerEntry(const QString& userId, const AvatarDropEntry& entry);
    // Removes the entry of `userId` only when it carries `key`, so a zone replaced under the same id
    // does not remove its successor's entry.
    void unregisterEntry(const QString& userId, const QWidget* key);
    // (user id, entry) pairs in registration order.
    const QVector<std::pair<QString, AvatarDropEntry>>& entries() const { return m_entries; }

    bool dragActive() const { return m_dragActive; }
    void setDragActive(bool active);
    const std::optional<QString>& armedUserId() const { return m_armed; }
    void setArmedUserId(const std::optional<QString>& userId);

    // The user id of the first accepting avatar whose rectangle (window coordinates, right and
    // bottom edges outside) contains `position`.
    std::optional<QString> dropTargetAt(QPointF position) const;

signals:
    void dragActiveChanged(bool active);
    void armedUserIdChanged();

private:
    QVector<std::pair<QString, AvatarDropEntry>> m_entries;
    bool m_dragActive = false;
    std::optional<QString> m_armed;
};

// An avatar that accepts drops: it shows `avatar` and registers itself (as the key) while it exists.
class AvatarDropZone final : public QWidget {
public:
    AvatarDropZone(LibraryAvatarDropRegistry* registry, const QString& userId, protocol::MemberLibraryShareLevel level,
                   bool isSelf, QWidget* avatar, QWidget* parent = nullptr);
    ~AvatarDropZone() override;

    // Registers again with the new values (the old id leaves the old registry first).
    void setTarget(LibraryAvatarDropRegistry* registry, const QString& userId, protocol::MemberLibraryShareLevel level, bool isSelf);

private:
    void registerSelf();

    QPointer<LibraryAvatarDropRegistry> m_registry;
    QString m_userId;
    protocol::MemberLibraryShareLevel m_level;
    bool m_isSelf;
};

} // namespace fc::ui
