#pragma once
// One dance of a round as a row of the round editor: its number, label, a summary of where its
// songs come from and how it plays, a warning when its source cannot give a song, and its actions
// (settings, change songs, rename, remove).
//
// The row keeps the dance's play time and break as last set in its settings sheet, so the summary
// shows a change at once; each stays until the server sends a different value for the dance, which
// then wins (an unchanged "rounds_state" never undoes the local value). A send that fails says
// "Couldn't update the dance. <reason>" and the row goes back to the server's values.

#include "protocol/plan_templates.h"
#include "protocol/track.h"
#include "screens/plans/plan_inputs.h"
#include "ui/components/access/painted_texts_access.h"
#include "ui/pickers/library_source_picker.h"

#include <qcoro/qcorotask.h>

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace fc::ui {
class GlyphButton;
}

namespace fc::screens {

// ---- the summary, without widgets ----

// One piece of the summary line; pieces are joined by " · ".
struct SlotSummaryPiece {
    QString text{};
    bool emphasized = false;      // semi-bold in the full text colour: the dance's own value
    std::optional<char16_t> icon{}; // drawn before the text, muted
    bool operator==(const SlotSummaryPiece&) const = default;
};

struct CompactSource {
    char16_t icon = 0;
    QString text{};
    bool operator==(const CompactSource&) const = default;
};
CompactSource compactSource(const protocol::RoundSlot& slot, const protocol::Library* library,
                            const protocol::PtrList<protocol::Playlist>& playlists);

// The source, then the play piece ("Full song" or "Play for m:ss"), the break piece and the tempo
// piece; the last three keep their words together with no-break spaces.
std::vector<SlotSummaryPiece> slotSummary(std::int64_t localBreakMs, std::optional<std::int64_t> localPlayMs,
                                          const protocol::Library* library, const protocol::PtrList<protocol::Playlist>& playlists,
                                          const protocol::RoundTemplate& round, const protocol::RoundSlot& slot);

// The row's own copy of the dance's play time override and break.
struct SlotRowLocals {
    std::optional<std::int64_t> playMs{};
    std::int64_t breakMs = 0;

    static SlotRowLocals of(const protocol::RoundSlot& slot) { return {slot.durationMs(), slot.breakAfterMs()}; }
    // Each value follows the dance only where the dance's value changed from `before` to `now`.
    SlotRowLocals followed(const protocol::RoundSlot& before, const protocol::RoundSlot& now) const;
    bool operator==(const SlotRowLocals&) const = default;
};

// ---- the row ----

// What the rows and the sheets they open read and command.
struct RoundDanceInputs {
    PlanInputs plan;
    ui::LibrarySourcePickerInputs picker;
};

enum class SlotAction { changeSongs, rename, remove };

// The row paints its number and name where labels stood (a label each was styled, measured and
// painted apart for every row made), and presents them to assistive technology as those labels
// read: static texts before its summary and buttons.
class SlotRow final : public QWidget, public ui::PaintedTexts {
    Q_OBJECT
public:
    SlotRow(RoundDanceInputs inputs, protocol::Ptr<protocol::RoundTemplate> round, protocol::Ptr<protocol::RoundSlot> slot,
            int index, QWidget* parent = nullptr);

    // The round as the server now holds it (the row keeps its dance by id).
    void setInputs(protocol::Ptr<protocol::RoundTemplate> round, protocol::Ptr<protocol::RoundSlot> slot, int index);

    const SlotRowLocals& locals() const { return m_locals; }
    const protocol::RoundSlot& slot() const { return *m_slot; }
    std::vector<SlotSummaryPiece> summary() const;
    bool cannotPlay() const { return m_cannotPlay; }
    QLabel* summaryLabel() const { return m_summary; }
    // The name as it is painted now, cut to the room it has, and where; the whole name is read out.
    QString shownName() const;
    const QFont& nameFont() const { return m_nameFont; }
    QRect nameRect() const;
    QRect numberRect() const;
    QList<Text> paintedTexts() const override;
    // Why the dance cannot play; made the first time it cannot (most dances never need it).
    QLabel* reasonLabel() const { return m_reason; }
    ui::GlyphButton* settingsButton() const { return m_settings; }
    ui::GlyphButton* menuButton() const { return m_menu; }

    QCoro::Task<> openSettings();
    QCoro::Task<> onAction(SlotAction action);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void redraw();
    QCoro::Task<> openMenu();
    QCoro::Task<> rename();
    QCoro::Task<> changeSongs();
    // Runs one request for the dance; a failure says so over the row (while it is shown).
    QCoro::Task<> patch(std::function<QCoro::Task<>(const RoundsApi&)> operation);
    // A send of the settings sheet failed: the row shows the server's values again.
    void dropLocals();

    RoundDanceInputs m_inputs;
    protocol::Ptr<protocol::RoundTemplate> m_round;
    protocol::Ptr<protocol::RoundSlot> m_slot;
    int m_index = 0;
    SlotRowLocals m_locals;
    bool m_cannotPlay = false;
    QString m_number;
    QFont m_numberFont;
    QString m_name;
    QFont m_nameFont;
    QSpacerItem* m_numberRoom;
    QSpacerItem* m_nameRoom;
    mutable int m_shownWidth = -1; // the width m_shown was cut to
    mutable QString m_shown;
    QLabel* m_summary;
    QLabel* m_reason = nullptr;
    QVBoxLayout* m_column;
    ui::GlyphButton* m_settings;
    ui::GlyphButton* m_menu;
};

} // namespace fc::screens
