#pragma once
// The pressable row of the library's playlist and streaming tabs: a horizontal line of parts that
// press as one (a click, Return, Enter or Space opens), a light rounded background while the pointer
// is over it (faded in and out through the animation driver) and a wash while it has the focus.
// A row may also answer a long press (a held left button or touch), a right click and the
// context-menu key with one action of its own.

#include "ui/theme/app_theme.h"
#include "util/time/clock.h"

#include <QAbstractButton>

#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace fc {
class Scheduler;
}
namespace fc::ui {
class Animation;
class AnimationDriver;
class ElidedLabel;
} // namespace fc::ui

namespace fc::screens {

// Gives a label of the tabs its own text colour (the application's style sheet would otherwise
// paint every label in the on-surface colour).
void setTabLabelColor(QLabel* label, quint32 argb);

// A text style of the theme, picked when the theme is at hand.
using TabTextStyle = ui::TextStyle ui::AppTextTheme::*;

// Gives a label of the tabs its theme text style at the theme's text scale and its colour; a
// one-line label also gets the style's line height at that scale, so a larger text is never cut.
void styleTabText(QLabel* label, TabTextStyle style, quint32 argb);
void styleTabLine(ui::ElidedLabel* label, TabTextStyle style, quint32 argb);

// Keeps a button's glyph icon in a theme colour through theme changes.
void followTabButtonIcon(QPushButton* button, char16_t glyph, int size, quint32 ui::ColorScheme::*color);

// A 1 px divider between rows in the theme's outline-variant colour, through theme changes.
QWidget* tabDivider(QWidget* parent);

// Puts the rows of a list anew at the top of `column`: rows of `old` not in `next` leave (deleted
// later), the dividers are made anew, one between each two rows of `next`, which keep their order.
void placeTabRowWidgets(QBoxLayout* column, const std::vector<QWidget*>& old, const std::vector<QWidget*>& next,
                        std::vector<QWidget*>& dividers);
template <class Row>
void placeTabRows(QBoxLayout* column, std::vector<Row*>& rows, std::vector<Row*> next, std::vector<QWidget*>& dividers)
{
    placeTabRowWidgets(column, std::vector<QWidget*>(rows.begin(), rows.end()), std::vector<QWidget*>(next.begin(), next.end()),
                       dividers);
    rows = std::move(next);
}

class LibraryTabRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr Millis kLongPressDelay{500};
    static constexpr Millis kHoverFade{120};

    explicit LibraryTabRow(QWidget* parent = nullptr);
    ~LibraryTabRow() override;

    // The line the row's parts go into.
    QHBoxLayout* line() const { return m_line; }
    bool hovered() const { return m_hovered; }
    // 0 at rest, 1 while hovered, between the two while the hover fades.
    double hoverProgress() const { return m_hoverProgress; }
    // The hover fades through `driver` (none: it changes at once).
    void setAnimations(ui::AnimationDriver* driver) { m_animations = driver; }
    // What a long press (timed by `scheduler`), a right click or the context-menu key runs.
    void setOnLongPress(Scheduler* scheduler, std::function<void()> onLongPress);
    // Where the row's rounded background is drawn, in row coordinates.
    void setBackgroundMargins(const QMargins& margins) { m_backgroundMargins = margins; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoverChanged(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHovered(bool hovered);
    void longPress();

    QHBoxLayout* m_line;
    bool m_hovered = false;
    double m_hoverProgress = 0;
    ui::AnimationDriver* m_animations = nullptr;
    std::unique_ptr<ui::Animation> m_fade;
    Scheduler* m_scheduler = nullptr;
    std::function<void()> m_onLongPress;
    std::unique_ptr<Timer> m_pressTimer;
    QPoint m_pressAt;
    QMargins m_backgroundMargins{4, 2, 4, 2};
};

} // namespace fc::screens
