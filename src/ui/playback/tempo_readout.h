#pragma once
// TempoReadout: the current tempo or speed as a large readout with a way back to normal speed.
// At normal speed a small caption (the label) sits under the readout; off normal (|speed − 1| ≥
// 0.005) the caption shows the off label, or, when a reset action is given, a reset chip (object
// name "tempo-reset-chip") sits 8 px right of the readout instead. A double click on the readout
// runs its double-tap action. Everything is centred in a 48 px high box and scaled down, never up,
// to fit the width it gets.

#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace fc::ui {

class TempoResetChip final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TempoResetChip(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setScale(double scale);
    // The chip's own width and height at scale 1 (the tap target is at least 48 × 48).
    QSizeF naturalSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_label;
    double m_scale = 1;
};

class TempoReadout final : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        double speed = 1.0;
        QString text;
        TextStyle textStyle;          // its line height is taken as 1.0
        QString label;                // caption at normal speed
        QString offLabel;             // caption, or the chip's text, off normal
        QString resetLabel;           // tooltip and accessible name of the chip
        std::function<void()> onReset;     // the chip's action, or none
        std::function<void()> onDoubleTap; // or none
        std::optional<QString> semanticsLabel;
        std::optional<QString> semanticsHint;
        QString doubleTapTooltip;
    };

    explicit TempoReadout(QWidget* parent = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }

    // What shows: the chip when off normal with a reset action, else the caption text.
    bool showsChip() const;
    QString caption() const;
    // The scale the content is drawn at (≤ 1).
    double contentScale() const { return m_scale; }
    TempoResetChip* chip() const { return m_chip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont readoutFont() const;
    QFont captionFont() const;
    QSizeF naturalSize() const;
    void relayout();

    Fields m_fields;
    TempoResetChip* m_chip;
    double m_scale = 1;
    QRectF m_readoutRect;
};

} // namespace fc::ui
