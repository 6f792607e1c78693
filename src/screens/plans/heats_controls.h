#pragma once
// What the heat editor is made of: a round on the shelf (tap or Enter adds it; a press held 500 ms
// lifts it into a drag inside the window), the chip the pointer carries while a round is dragged,
// one round reference of the heat as a row, and a row's override pill.
//
// The shelf's drag never leaves the window: the card keeps the pointer (the press grabbed it) and
// reports where it moves and where it is released; the editor decides what lies under it.

#include "protocol/plan_templates.h"
#include "ui/components/access/painted_texts_access.h"
#include "util/time/clock.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class QHBoxLayout;
class QSpacerItem;

namespace fc::ui {
class AppPill;
class GlyphButton;
} // namespace fc::ui

namespace fc::screens {

// A press held this long on a round card starts its drag.
inline constexpr Millis kHeatCardLongPress{500};
// A dragged card stays on the shelf this faint.
inline constexpr double kHeatCardDraggedOpacity = 0.38;

// What a round card tells the editor.
struct HeatCardActions {
    std::function<void(const std::string& roundId)> add;
    // The drag began at `grab` (the point inside the card it was grabbed at), moved to, ended at
    // a point of the window (global coordinates).
    std::function<void(const protocol::RoundTemplate&, QPoint grab, QPoint global)> dragStarted;
    std::function<void(QPoint global)> dragMoved;
    std::function<void(QPoint global)> dragEnded;
};

// A round on the shelf, painted whole (its tile, name, dance count and handle): a shelf shows a
// dozen at once. The card itself is the control: named by the round, described by its dance count.
class HeatRoundCard final : public QFrame {
    Q_OBJECT
public:
    HeatRoundCard(Scheduler& scheduler, protocol::Ptr<protocol::RoundTemplate> round, std::shared_ptr<const HeatCardActions> actions,
                  QWidget* parent = nullptr);

    const protocol::Ptr<protocol::RoundTemplate>& round() const { return m_round; }
    bool dragging() const { return m_dragging; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDragging(bool dragging);

    Scheduler& m_scheduler;
    protocol::Ptr<protocol::RoundTemplate> m_round;
    QString m_name;
    QString m_dances;
    mutable QSize m_hint;
    std::shared_ptr<const HeatCardActions> m_actions;
    std::unique_ptr<Timer> m_longPress;
    QPoint m_pressAt;
    QPoint m_lastGlobal;
    bool m_dragging = false;
};

// The raised chip under the pointer while a round is dragged: the round-list icon and its name.
class HeatDragFeedback final : public QFrame {
    Q_OBJECT
public:
    HeatDragFeedback(const QString& roundName, QWidget* parent);
    // Keeps the grab point under the pointer at `windowPoint` (the parent's coordinates).
    void follow(QPoint parentPoint);
    void setGrab(QPoint grab) { m_grab = grab; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_grab;
};

// What a reference row does.
struct HeatRefRowActions {
    std::function<void(const protocol::Ptr<protocol::HeatRoundRef>&)> openSettings;
    std::function<void(const protocol::Ptr<protocol::HeatRoundRef>&)> remove;
};

// One round of the heat: the handle (the list starts the move there), its place, the round's name
// ("(round deleted)" once it is gone), its dances and override pills, settings and remove. The
// handle, the place, the name and the dance count are painted (a heat shows a dozen rows at once);
// the override pills, settings and remove are controls of their own.
// Read by assistive technology as the frame it is, whose first children are the texts it paints
// where labels stood (its place, the round's name, the dance count), then its controls.
class HeatRefRow final : public QFrame, public ui::PaintedTexts {
    Q_OBJECT
public:
    HeatRefRow(HeatRefRowActions actions, QWidget* parent = nullptr);
    void setRef(int index, protocol::Ptr<protocol::HeatRoundRef> ref, protocol::Ptr<protocol::RoundTemplate> round);

    const protocol::Ptr<protocol::HeatRoundRef>& ref() const { return m_ref; }
    // The round's name as the row shows it before cutting it to its width.
    const QString& name() const { return m_name; }
    // The place in the heat the row shows ("1" for the first round).
    const QString& place() const { return m_place; }
    // The dance count pill's label; empty when the row shows none (the round is gone).
    const QString& dancesLabel() const { return m_dances; }
    ui::GlyphButton* settingsButton() const { return m_settings; }
    ui::GlyphButton* removeButton() const { return m_remove; }

    // Where the painted parts stand, in the row's coordinates (empty for a part not shown).
    QRect handleRect() const;
    QRect placeRect() const;
    QRect nameRect() const;
    QRect dancesRect() const;
    QList<Text> paintedTexts() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize dancesPillSize() const;

    HeatRefRowActions m_actions;
    protocol::Ptr<protocol::HeatRoundRef> m_ref;
    protocol::Ptr<protocol::RoundTemplate> m_round;
    QString m_place;
    quint32 m_boundOnSurface = 0; // the theme's colour the settings button was given
    QString m_name;
    QString m_dances;
    // Room the row's layout keeps for the painted parts, so the real controls stand where they did.
    QSpacerItem* m_handleSpace;
    QSpacerItem* m_placeSpace;
    QSpacerItem* m_nameSpace;
    QSpacerItem* m_dancesSpace = nullptr;
    mutable QSize m_pillSize;
    mutable double m_pillScale = 0;
    QWidget* m_chipsBox;
    QHBoxLayout* m_chips;
    ui::GlyphButton* m_settings;
    ui::GlyphButton* m_remove;
};

// A row's fade or break override as a selected pill; a tap opens the settings (nothing without an
// action).
ui::AppPill* heatRefOverridePill(char16_t icon, const QString& label, std::function<void()> onTap, QWidget* parent);

} // namespace fc::screens
