#pragma once
// The library sharing page: who may see and edit the own library. The profile default (nothing,
// everything with an allow-edit switch, or chosen folders with a level each) and, while the user is
// in a room, that room's override below it. Every change goes to the server at once and the page
// shows what the server stored after it (share_settings_model.h holds the rules).

#include "protocol/room.h"
#include "protocol/track.h"
#include "screens/sharing/share_settings_model.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "ui/layout/focus_carry.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace fc::screens {

struct LibraryShareSettingsInputs {
    const ServiceHolder<SharingApi>& sharingApi;
    const LibraryNotifier& library;
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
};

// One choice of a single-choice group: a radio mark, an icon and the title on one line, the subtitle
// indented under the title. Checked only when its owner says so: a click is only reported.
class ShareOptionButton final : public QAbstractButton {
    Q_OBJECT
public:
    ShareOptionButton(char16_t icon, const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    char16_t m_icon;
};

// The folders of a library, flattened with their own levels, one row each: indent, folder icon,
// name, and Off / View / Edit. Reports a row's new level; shows what it is given.
class FolderGrantList final : public QWidget {
    Q_OBJECT
public:
    using Choose = std::function<void(const QString& folderId, FolderShareLevel level)>;
    FolderGrantList(const protocol::Library& library, const FolderGrantIndex& grants, bool busy, Choose choose,
                    QWidget* parent = nullptr);
};

// The card shown instead of the folder list when there are no folders.
QWidget* makeEmptyFoldersCard(QWidget* parent);

// The room's override of the profile default; its own model, keyed by the room's id.
class RoomOverrideSection final : public QWidget {
    Q_OBJECT
public:
    RoomOverrideSection(const LibraryShareSettingsInputs& inputs, const protocol::Room& room, ShareScope profileScope,
                        QWidget* parent = nullptr);

    // Another room (a new id reloads at once) or a new name for the heading.
    void setRoom(const protocol::Room& room);
    // The own library changed: the folder list follows without a reload.
    void refresh();
    RoomShareModel& model() { return *m_model; }

private:
    const LibraryShareSettingsInputs& m_in;
    QString m_roomName;
    ShareScope m_profileScope;
    RoomShareModel* m_model;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_content;
    ui::FocusCarry m_focus;
};

class LibraryShareSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit LibraryShareSettingsScreen(const LibraryShareSettingsInputs& inputs, QWidget* parent = nullptr);

    ProfileShareModel& model() { return *m_model; }
    // The room section on screen, or null.
    RoomOverrideSection* roomSection() const { return m_roomSection; }

private:
    void refresh();
    void followRoom();

    const LibraryShareSettingsInputs m_in;
    ProfileShareModel* m_model;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_profile;
    QPointer<RoomOverrideSection> m_roomSection;
    ui::FocusCarry m_focus;
};

} // namespace fc::screens
