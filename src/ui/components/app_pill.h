#pragma once
// Pills and editable chips: one stadium-shaped label with an optional leading dot or icon.
//
// AppPillFrame draws the pill from explicit colours. AppPill picks its colours by tone (from the
// theme at paint time, so it follows a theme change) and, with an action, becomes a button inside a
// 48 × 48 tap target, announced as selected when its tone is `selected`. AppEditableChip is a pill
// that opens an editor: always a button, always bordered.

#include "ui/components/component_rules.h"

#include <QWidget>

class QPainter;

#include <functional>
#include <optional>

namespace fc::ui {

class AppMinTapTarget;

struct AppPillLook {
    QString label;
    quint32 foreground = 0;
    quint32 background = 0;
    std::optional<quint32> border;
    std::optional<char16_t> icon;
    std::optional<int> iconSize;
    bool dot = false;
    bool dense = false;
    std::optional<int> maxLabelWidth;
};

// The label font of a pill, dense or not, at a text scale.
QFont pillLabelFont(const AppTheme& theme, double textScale, bool dense);
// The size a pill of `look` asks for with that label font (`naturalLabelWidth`: its label's width as
// naturalLabelWidth() gives it, when the caller has it already).
QSize pillSize(const AppPillLook& look, const QFont& labelFont, std::optional<double> naturalLabelWidth = std::nullopt);
// A pill of `look` drawn into `box` as AppPillFrame draws itself (`overlay` over its fill: hover,
// press and focus), for rows that paint their pills instead of holding a widget per pill.
void paintPill(QPainter& painter, const QRectF& box, const AppPillLook& look, const AppPillColors& colors, const QFont& labelFont,
               std::optional<quint32> overlay = std::nullopt, std::optional<double> naturalLabelWidth = std::nullopt);

class AppPillFrame final : public QWidget {
    Q_OBJECT
public:
    explicit AppPillFrame(AppPillLook look, QWidget* parent = nullptr);

    const AppPillLook& look() const { return m_look; }
    PillMetrics metrics() const;
    // The colours painted now: the resolver's when one is set, else the look's.
    AppPillColors colors() const;
    // Colours taken from the theme at each paint (pills by tone follow theme changes).
    void setColorResolver(std::function<AppPillColors(const AppTheme&)> resolve);

    // Makes the pill a button: pointer, hover and press feedback inside the stadium, Space and Enter.
    void setOnTap(std::function<void()> onTap);
    bool isButton() const { return bool(m_onTap); }
    void tap();
    // Announced to accessibility as selected (only for buttons of the `selected` tone).
    void setAnnouncedSelected(bool selected) { m_announcedSelected = selected; }
    bool announcedSelected() const { return m_announcedSelected; }
    // Announced as one choice of a one-of group (a radio button), checked while `chosen`; the chosen
    // one offers nothing to press.
    void setAnnouncedChoice(bool chosen);
    bool isAnnouncedChoice() const { return m_oneOf; }

    // The label as painted at the current width: one line, cut with an ellipsis.
    QString shownLabel() const;
    // Shows another label in the same pill (its name follows).
    void setLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QFont labelFont() const;
    double labelWidthFor(double frameWidth) const;
    double naturalLabelWidth() const;

    AppPillLook m_look;
    std::function<AppPillColors(const AppTheme&)> m_resolve;
    std::function<void()> m_onTap;
    bool m_announcedSelected = false;
    bool m_oneOf = false;
    bool m_hovered = false;
    bool m_pressed = false;
    // The label's width as last shaped, and the font and text it was shaped in.
    mutable QFont m_naturalFont;
    mutable QString m_naturalLabel;
    mutable double m_natural = -1;
};

struct AppPillConfig {
    QString label;
    std::optional<char16_t> icon;
    AppPillTone tone = AppPillTone::neutral;
    std::optional<quint32> color;
    std::function<void()> onTap;
    std::optional<QString> tooltip;
    bool dense = false;
    bool dot = false;
};

class AppPill final : public QWidget {
    Q_OBJECT
public:
    explicit AppPill(AppPillConfig config, QWidget* parent = nullptr);

    AppPillFrame* frame() const { return m_frame; }
    // Shows another label where the pill stands.
    void setLabel(const QString& label);
    // The 48 × 48 tap target around a pill with an action, else null.
    AppMinTapTarget* tapTarget() const { return m_tapTarget; }

private:
    AppPillFrame* m_frame;
    AppMinTapTarget* m_tapTarget = nullptr;
};

struct AppEditableChipConfig {
    QString label;
    std::function<void()> onTap;
    std::optional<char16_t> icon;
    int iconSize = 16;
    bool selected = false;
    std::optional<QString> tooltip;
    std::optional<int> maxLabelWidth;
};

class AppEditableChip final : public QWidget {
    Q_OBJECT
public:
    explicit AppEditableChip(AppEditableChipConfig config, QWidget* parent = nullptr);

    AppPillFrame* frame() const { return m_frame; }
    AppMinTapTarget* tapTarget() const { return m_tapTarget; }

private:
    AppPillFrame* m_frame;
    AppMinTapTarget* m_tapTarget;
};

} // namespace fc::ui
