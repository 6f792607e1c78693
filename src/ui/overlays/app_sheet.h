#pragma once
// Sheets and prompts: in-window overlays above the current page that complete a task with their
// result when they close — never a nested event loop.
//
// showAppSheet opens a modal bottom sheet (drag handle, top corners rounded, at most `maxWidth`
// wide and centred, as tall as its content allows up to the window's height) and completes with the
// value the content closes it with, or with nothing when the user taps outside it, drags it down or
// presses Escape. promptText asks for one line of text in a dialog and completes with the text
// trimmed (an empty field gives an empty text) or with nothing when cancelled or dismissed.

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QVariant>
#include <QScrollArea>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace fc::ui {

class Route;

// The overlay that covers the window while a sheet, a dialog or a menu is open. The content closes
// it with close(value); dismissing closes it with nothing. It deletes itself once closed.
//
// While open it is a route of the window's route stack (a sheet as a sheet, a dialog or a menu as a
// dialog), so the stack's top is the overlay, and a pop of the stack closes it with the pop's value.
// In a window without a route stack it works alone.
//
// A sheet and a dialog dim the window under a scrim; a menu leaves it as it is and floats its panel,
// with a shadow, where its placement puts it.
class ModalOverlay final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { sheet, dialog, menu };

    // Where the panel goes, given the overlay's rectangle and the panel's preferred size; asked again
    // whenever the window changes size.
    using Placement = std::function<QRect(const QRect& area, const QSize& panel)>;

    ModalOverlay(QWidget* window, Kind kind, int maxWidth);
    ~ModalOverlay() override;

    void setContent(QWidget* content);
    // Replaces the kind's own place (a sheet at the bottom, a dialog in the middle).
    void setPlacement(Placement placement);
    // A sheet whose height the user drags: moves of a drag that starts on the handle go to `drag`
    // (pixels, down positive), which answers whether it took them; releasing after at least the
    // dismiss distance the handler did not take closes the sheet, as a plain sheet does.
    using HandleDrag = std::function<bool(double dy)>;
    void setHandleDrag(HandleDrag drag) { m_handleDrag = std::move(drag); }
    // The widget that gets the keyboard focus back when the overlay closes (not when its window is
    // torn down under it), so a keyboard user carries on where they were. By default the widget that
    // had the focus when the overlay opened (the control that opened it).
    void setReturnFocus(QWidget* widget) { m_returnFocus = widget; }
    QWidget* content() const { return m_content; }
    QWidget* panel() const { return m_panel; }
    // Its route on the window's route stack while open; null when closed or without a stack.
    Route* route() const;

    void close(std::optional<QVariant> value);
    void dismiss() { close(std::nullopt); }
    bool isClosed() const { return m_closed; }
    const std::optional<QVariant>& result() const { return m_result; }

    // Completes with the result once the overlay closes (also when its window goes away first).
    QCoro::Task<std::optional<QVariant>> closed();

signals:
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go round the overlay's own controls: the window behind is out of reach.
    bool focusNextPrevChild(bool next) override;

private:
    class ClosedAwaiter;
    // The focus left the overlay while it is the top of the window (a control inside went away or
    // was hidden): it goes back to the last control inside that had it, else to the first one.
    void keepFocus(QWidget* now);
    // The open overlay above every other one of its window.
    bool isTopmost() const;
    void layoutPanel();
    // Hands the result to every task waiting in closed() and wakes them from the event loop.
    void wakeWaiters();
    // Leaves the route stack (once).
    void leaveRouteStack();

    Kind m_kind;
    int m_maxWidth;
    QWidget* m_panel;
    QWidget* m_handle = nullptr; // a sheet's Close control over its drag handle
    QPointer<QWidget> m_content;
    Placement m_placement;
    QPointer<QWidget> m_returnFocus;
    QPointer<QWidget> m_lastFocus;
    bool m_keepingFocus = false;
    bool m_closed = false;
    std::optional<QVariant> m_result;
    std::optional<double> m_dragStartY;
    HandleDrag m_handleDrag;
    double m_lastDragY = 0;
    double m_untakenDrag = 0;
    std::vector<ClosedAwaiter*> m_waiters;
    QPointer<Route> m_route;
};

// The modal layer of `widget`'s window: the open sheet, dialog or menu on top of it; null while none
// is open.
ModalOverlay* modalLayerOf(const QWidget* widget);
// Whether `widget` lies under its window's modal layer. The overlay on top takes every input, and
// what it covers is neither offered to assistive technology nor acts through it (a screen reader
// walks the window's tree without it and its actions are refused); a notice shown above the overlay
// is not covered.
bool isBehindModalLayer(const QWidget* widget);

// The route a sheet's builder receives: close the sheet with a value.
using SheetRoute = ModalOverlay;

inline constexpr int kSheetMaxWidth = 560;

// The untyped core of showAppSheet.
QCoro::Task<std::optional<QVariant>> showAppSheetValue(QWidget* context, std::function<QWidget*(SheetRoute&)> builder,
                                                     int maxWidth = kSheetMaxWidth);

template <class T>
QCoro::Task<std::optional<T>> showAppSheet(QWidget* context, std::function<QWidget*(SheetRoute&)> builder,
                                           int maxWidth = kSheetMaxWidth)
{
    const std::optional<QVariant> value = co_await showAppSheetValue(context, std::move(builder), maxWidth);
    if (!value || !value->canConvert<T>())
        co_return std::nullopt;
    co_return value->value<T>();
}

// A scrolling area that asks for its content's own size (height for width included): a sheet's or
// dialog's content in it takes the height it needs while the window has it, and scrolls once the
// window is shorter.
class FittedScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit FittedScrollArea(QWidget* parent = nullptr);
    // Takes `content` (and turns off the background QScrollArea::setWidget turns on).
    void setContent(QWidget* content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the vertical bar only when the content does not fit at the area's full width.
    void fitScrollBar();
};

// The standard content of a sheet: a header (icon tile, title, optional subtitle), the body in a
// scrolling area, and the actions right-aligned at the bottom (stacked when they do not fit). It is
// never taller than 85 % of the window; a taller body scrolls while header and actions stay.
class AppSheetFrame final : public QWidget {
    Q_OBJECT
public:
    AppSheetFrame(const QString& title, const std::optional<QString>& subtitle, char16_t icon, QWidget* body,
                  QList<QWidget*> actions = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QScrollArea* bodyArea() const { return m_bodyArea; }
    // A new glyph in the header's icon tile (a sheet whose subject changes kind while open).
    void setIcon(char16_t icon);

private:
    QLabel* m_tile;
    QScrollArea* m_bodyArea;
    QWidget* m_body;
    QWidget* m_header;
    QWidget* m_actions;
};

struct PromptOptions {
    std::optional<QString> hint;
    QString initial;
    std::optional<QString> submitLabel; // "Save" when absent
};

QCoro::Task<std::optional<QString>> promptText(QWidget* context, const QString& title, PromptOptions options = {});

// One button of an alert, and what the alert completes with when it is pressed.
struct AlertAction {
    enum class Style {
        text,        // a plain text button (the usual "Cancel")
        filled,      // the primary answer
        tonal,       // a quieter filled button
        destructive, // filled in the error-container colours
        errorText,   // a text button whose label is in the error colour (a quiet irreversible answer)
    };
    QString label;
    QVariant value;
    Style style = Style::text;
};

// An in-window alert dialog: a title, a body text (plain, never markup; it scrolls when the window is
// too short for it) and the actions right-aligned in the order given (the last one takes the focus). Completes with the pressed action's value, or
// with nothing when the user dismisses it (Escape, a tap outside, the window going away).
QCoro::Task<std::optional<QVariant>> showAppAlert(QWidget* context, const QString& title, const QString& body,
                                                  QList<AlertAction> actions);
// The usual yes/no question: true only when the confirming action was pressed.
QCoro::Task<bool> confirmAppAlert(QWidget* context, const QString& title, const QString& body, const QString& cancelLabel,
                                  const QString& confirmLabel, AlertAction::Style confirmStyle = AlertAction::Style::filled);

} // namespace fc::ui
