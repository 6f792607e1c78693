#pragma once
// Small controls the break sheets and the Playback sheet share: a slider over evenly spaced stops
// that reports real values, a labelled slider field with its readout, a group of choice chips, and a
// section heading. Each shows what its owner gives it and reports what the user does; the owner
// keeps the values.

#include "ui/components/settings/settling_slider.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace fc::screens {

// A horizontal slider from `min` to `max` in `divisions` equal stops (continuous below 1). Moves
// report each new value; the end of a change reports the final one (a drag's release, or the rest
// after wheel notches and keys: ui::SettlingSlider).
class StopSlider final : public QWidget {
    Q_OBJECT
public:
    StopSlider(Scheduler& scheduler, double min, double max, int divisions, QWidget* parent = nullptr);

    // Shows `value` (clamped) without reporting it; `readout` is what assistive technology reads.
    void setValue(double value, const QString& readout);
    double value() const;
    ui::SettlingSlider* slider() const { return m_slider; }

    std::function<void(double)> onChanged;
    std::function<void(double)> onReleased;

private:
    double valueAt(int position) const;
    int positionOf(double value) const;

    double m_min, m_max;
    int m_stops;
    bool m_applying = false;
    ui::SettlingSlider* m_slider;
};

// A row of the label (heading style, filling the width) and the readout (bold, monospaced) over a
// slider from 0 to `max`. The value is clamped to 0…max before it shows.
class SheetSliderField final : public QWidget {
    Q_OBJECT
public:
    SheetSliderField(Scheduler& scheduler, const QString& label, double max, int divisions, std::function<QString(double)> format,
                     std::function<void(double)> onChanged, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(double value);
    QString readout() const;
    QLabel* label() const { return m_label; }
    StopSlider* slider() const { return m_slider; }

private:
    double m_max;
    std::function<QString(double)> m_format;
    QLabel* m_label;
    QLabel* m_readout;
    StopSlider* m_slider;
};

// One choice chip: a stadium with its label, filled while selected, dimmed while inert. Pressing it
// only reports; the owner decides what is selected.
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
