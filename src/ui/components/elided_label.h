#pragma once
// One line of plain text cut with an ellipsis to the width it gets. Titles and names from the room
// are often longer than a phone row: the label shows the head on one line (a line break or tab of
// the name as a space), keeps the whole text as its accessible name (on one line, l10n::oneLine)
// and, when cut, as its tooltip (shown as plain text, plain_tooltips.h).
// Labels that a screen builds as plain QLabels elide through keepElided instead.
//
// Cutting shapes the text, and a label that is made, styled and laid out before it shows would cut
// it at each step (a row of a long list: made at a default width, given its font, then its width).
// A hidden label therefore cuts once, when it shows or paints or its line or tooltip is asked for,
// at the width and font it has then; a label that shows cuts at once.

#include "ui/components/plain_tooltips.h"
#include "ui/theme/app_theme.h"

#include <QLabel>

namespace fc::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    // When the full text shows as tooltip.
    enum class ToolTip { whenCut, always, never };

    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    // In a text style and colour, one line of the style's height tall.
    ElidedLabel(const QString& text, const TextStyle& style, quint32 color, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }
    void setToolTipRule(ToolTip rule);
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // The line as shown and the tooltip, cut to the label's width if a cut waits (a hidden label).
    QString text() const;
    QString toolTip() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A new font (a theme's text scale) cuts the text again to the same width.
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What is shown no longer fits what the label holds: cut now if it shows, else once it does.
    void elide();
    // Cuts the text to the width and font the label has now, unless it was cut to them already.
    void cutNow();
    void cutIfPending() const;
    bool heldToOneHeight() const;

    QString m_full;
    ToolTip m_tipRule = ToolTip::whenCut;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    bool m_cutPending = false;
    int m_cutWidth = -1; // the width the shown line was cut to; -1 once it must be cut again
    mutable int m_fullAdvance = -1; // the whole line's width, measured once per text and font
    // The height a QLabel gives the shown line, and the line and font it was measured for.
    int lineHeightHint() const;
    mutable int m_lineHeight = -1;
    mutable QString m_lineHeightOf;
};

// Sets a plain QLabel's text to `full` cut to its current width, keeping `full` in its "fullText"
// property for later resizes.
void elideLabelTo(QLabel* label, const QString& full, Qt::TextElideMode mode = Qt::ElideRight);

// Cuts a plain QLabel's "fullText" property to its width each time it is resized; a label that
// wraps its words is left whole. With `full`, that becomes the property first.
void keepElided(QLabel* label);
void keepElided(QLabel* label, const QString& full);

} // namespace fc::ui
