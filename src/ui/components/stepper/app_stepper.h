#pragma once
// The minus / value / plus control. A tap steps once and commits; holding a button repeats the step
// faster and faster (StepHold) and commits once at the end, so a long hold does not flood the
// server with changes.

#include "ui/components/component_rules.h"
#include "ui/components/stepper/step_hold.h"
#include "ui/components/stepper/stepper_range.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace fc::ui {

enum class AppStepperSize { regular };
enum class AppStepperTone { filled, ghost };

// One round 40 × 40 step button in a 48 × 48 tap target. Disabled without `onPressed`.
class AppStepButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kLongPressDelay{500};

    AppStepButton(Scheduler& scheduler, char16_t icon, AppStepperTone tone, QWidget* parent = nullptr);
    ~AppStepButton() override;

    void setOnPressed(std::function<void()> onPressed);
    void setOnCommit(std::function<void()> onCommit) { m_hold.setCommit(std::move(onCommit)); }
    void setTooltip(const std::optional<QString>& tooltip);
    bool isStepEnabled() const { return m_hold.enabled(); }
    bool holding() const { return m_hold.holding(); }
    // One step and its commit, as a tap, a key (Space, Return) or assistive technology's press does.
    void press();

    QSize sizeHint() const override { return {kMinTapTarget, kMinTapTarget}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Scheduler& m_scheduler;
    char16_t m_icon;
    AppStepperTone m_tone;
    StepHold m_hold;
    std::unique_ptr<Timer> m_longPress;
    bool m_pressed = false;
};

struct AppStepperConfig {
    std::function<void()> onDecrement;
    std::function<void()> onIncrement;
    std::optional<QString> decrementTooltip, incrementTooltip;
    std::function<void()> onCommit;
    QString semanticLabel;
    QString semanticValue;
    std::optional<QString> increasedValue, decreasedValue;
    std::optional<AppStepperRange> range;
    AppStepperSize size = AppStepperSize::regular;
    AppStepperTone tone = AppStepperTone::filled;
    std::optional<double> valueWidth, minValueWidth;
    double gap = 4;
};

class AppStepper final : public QWidget {
    Q_OBJECT
public:
    AppStepper(Scheduler& scheduler, QWidget* value, AppStepperConfig config, QWidget* parent = nullptr);

    // Makes the minus and plus Tab stops of their own (Space or Return steps once), where the value
    // has no other keyboard control; off by default.
    void setButtonsTakeFocus(bool on);
    // Rebuilds with new actions and texts (a removed action disables its button, ending a hold).
    void setConfig(AppStepperConfig config);
    AppStepButton* minusButton() const { return m_minus; }
    AppStepButton* plusButton() const { return m_plus; }
    StepperSemantics semantics() const;
    const AppStepperConfig& config() const { return m_config; }

    // The accessibility increase and decrease actions: one step, then the commit.
    void accessibleIncrease();
    void accessibleDecrease();

private:
    void apply();

    AppStepperConfig m_config;
    AppStepButton* m_minus;
    AppStepButton* m_plus;
    QWidget* m_value;
};

} // namespace fc::ui
