#pragma once
// The room's items in the home screen's app bar: the room actions menu (behind the room's title in
// medium and larger windows, behind a vertical-dots icon on phones), the presence stack of the
// members online, and the stage view buttons.

#include "screens/home/room_view.h"

#include <QAbstractButton>

#include <memory>

namespace fc::ui {
class CoverPicture;
}

namespace fc::screens {

// The room's name with an expand-more arrow: the title form of the room actions.
class RoomTitle final : public QAbstractButton {
    Q_OBJECT
public:
    RoomTitle(const QString& name, QWidget* parent = nullptr);
    void setName(const QString& name);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens the room's actions: play audio here, room info or the invitation, members, the stage view,
// leave, close. Each entry hands off to the hand-off and the room dialogs.
class RoomActionsMenu final : public QWidget {
    Q_OBJECT
public:
    RoomActionsMenu(const RoomViewInputs& inputs, bool asTitle, QWidget* parent = nullptr);

    bool asTitle() const { return m_asTitle; }
    QAbstractButton* button() const { return m_button; }
    // The entries the menu would offer now.
    std::vector<RoomActionEntry> entries() const;
    // Opens the menu and runs the chosen entry.
    void open();
    // Runs one entry as if chosen.
    void run(RoomAction action);

private:
    void sync();

    const RoomViewInputs& m_in;
    bool m_asTitle;
    QAbstractButton* m_button;
};

// One member's round avatar: a tinted circle with their initials, or their picture.
class PresenceAvatar final : public QWidget {
    Q_OBJECT
public:
    PresenceAvatar(protocol::Ptr<protocol::Member> member, int size, quint32 ringColor, QWidget* parent = nullptr);
    ~PresenceAvatar() override;
    bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    protocol::Ptr<protocol::Member> m_member;
    int m_size;
    quint32 m_ring;
    std::unique_ptr<ui::CoverPicture> m_picture;
};

// Up to three overlapping avatars of the members online and "+n" for the rest; one button for
// screen readers ("Members (n)"), opening the members dialog.
class PresenceStack final : public QAbstractButton {
    Q_OBJECT
public:
    PresenceStack(const RoomViewInputs& inputs, QWidget* parent = nullptr);

    const PresenceModel& model() const { return m_model; }
    QString moreText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    const RoomViewInputs& m_in;
    PresenceModel m_model;
    QStringList m_shownKey;
    QList<PresenceAvatar*> m_avatars;
};

// The stage view in the app bar: an icon button in medium windows, a text button in split ones.
class StageViewButton final : public QAbstractButton {
    Q_OBJECT
public:
    StageViewButton(const RoomViewInputs& inputs, bool withLabel, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_withLabel;
};

} // namespace fc::screens
