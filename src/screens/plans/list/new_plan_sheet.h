#pragma once
// A new plan: the sheet that asks what kind to make (a round, a round from one of the competition
// presets, a heat or a social), and the preset chips it shares with the plan list's preset strip.

#include "screens/plans/round_presets.h"

#include <QAbstractButton>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace fc::screens {

// What the sheet answers.
struct NewPlanChoice {
    enum class Kind { round, presetRound, heat, social };
    Kind kind = Kind::round;
    std::optional<RoundPreset> preset; // presetRound only
};

// "What kind of plan?" over `view`; nothing when the sheet is dismissed.
QCoro::Task<std::optional<NewPlanChoice>> showNewPlanSheet(QWidget* view);

// An action chip with a sparkle and the preset's name; its tooltip lists the preset's dances joined
// by " · ".
QWidget* makePresetChip(const RoundPreset& preset, std::function<void()> onTap, QWidget* parent);
QString presetChipTooltip(const RoundPreset& preset);

// One choice of the sheet: an icon tile, the title over the description, a chevron; one button.
class NewPlanKindOption final : public QAbstractButton {
    Q_OBJECT
public:
    NewPlanKindOption(char16_t icon, const QString& title, const QString& description, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF textRect(double width) const;
    int descriptionHeight(double width) const;

    char16_t m_icon;
    QString m_description;
    bool m_hovered = false;
};

} // namespace fc::screens
