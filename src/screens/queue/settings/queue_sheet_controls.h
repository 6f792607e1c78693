#pragma once
// Small controls the break sheets and the Playback sheet share: a group of choice chips and a section
// heading (their sliders are ui::LabeledSlider and ui::StopSlider). Each shows what its owner gives it
// and reports what the user does; the owner keeps the values.

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;

namespace fc::screens {

// One choice chip: a stadium with its label, filled while selected, dimmed while inert. Pressing it
// only reports; the owner decides what is selected. One of its group's choices: a radio button to
// screen readers, which offers nothing to press once chosen.
class ChoiceChip final : public QAbstractButton {
    Q_OBJECT
public:
    ChoiceChip(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};

// A wrapping group of choice chips (8 px apart, 4 px between lines), one per option.
class ChoiceChipGroup final : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;
    };
    ChoiceChipGroup(QList<Option> options, std::function<void(const QVariant&)> onChosen, QWidget* parent = nullptr);

    // The selected value and which values can be chosen.
    void setState(const QVariant& selected, const std::function<bool(const QVariant&)>& enabled);
    ChoiceChip* chip(const QVariant& value) const;

private:
    QList<Option> m_options;
    QList<ChoiceChip*> m_chips;
};

// A bold small section title.
QLabel* sheetHeading(const QString& text, QWidget* parent);
// A small secondary note that wraps.
QLabel* sheetNote(const QString& text, QWidget* parent);
// A 1 px divider in the middle of `height` px.
QWidget* sheetDivider(int height, QWidget* parent);

} // namespace fc::screens
