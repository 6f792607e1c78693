// The in-window prompt and alert dialogs: a title, a text field or a body text, and their actions,
// each completing with its answer.
#include "ui/overlays/app_sheet.h"

#include "l10n/app_localizations.h"
#include "l10n/message_format.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/overlay_metrics.h"
#include "ui/theme/theme_tokens.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace fc::ui {

using l10n::AppLocalizations;

namespace {

// Gives the colour in the #AARRGGBB form that Qt style sheets read, so 0x80FF0000 becomes
// "#80ff0000". It goes through fromRgba because the plain QColor constructor for a packed value
// drops the alpha and would make a see-through colour solid.
QString cssOf(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

} // namespace

// ---- promptText ----

namespace {

// The content of the prompt's overlay. It keeps no answer itself: Save and Return close the
// overlay with the field's text, Cancel dismisses it, and promptText, waiting on the overlay,
// turns either into its own result.
class PromptTextDialog final : public QWidget {
public:
    PromptTextDialog(ModalOverlay& route, const QString& title, const PromptOptions& options)
        : m_route(route)
    {
        setObjectName(QStringLiteral("promptDialog"));
        // The theme is looked up from the overlay, since this widget is built without a parent and
        // has no place in the window yet.
        const AppTheme& theme = themeOf(&route);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 0, 24, 0);
        column->setSpacing(16);
        auto* heading = new QLabel(layoutText(title), this);
        // Titles may hold text a user typed. A QLabel left to detect the format would render
        // something like "<b>x</b>" as markup instead of showing it letter for letter.
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        heading->setFont(theme.text.headlineSmall.font());
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssOf(theme.colors.onSurface)));
        column->addWidget(heading);
        // A name the field cannot edit whole at the speed of typing is not put in it: its head would
        // be saved as the name, cut. The field starts empty and the dialog says why; what is saved
        // is then only what the user typed (an empty field keeps the name).
        const bool whole = editsWhole(options.initial);
        if (!whole) {
            auto* note = new QLabel(AppLocalizations::nameTooLongToEdit(), this);
            note->setObjectName(QStringLiteral("promptTooLong"));
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            note->setFont(theme.text.bodyMedium.font());
            note->setStyleSheet(QStringLiteral("color: %1;").arg(cssOf(theme.colors.onSurfaceVariant)));
            column->addWidget(note);
        }
        m_field = new QLineEdit(whole ? options.initial : QString(), this);
        m_field->setObjectName(QStringLiteral("promptField"));
        // The field is named by its prompt, as a screen reader announces it on entering it.
        m_field->setAccessibleName(title);
        if (!whole)
            m_field->setAccessibleDescription(AppLocalizations::nameTooLongToEdit());
        // A hint leaves the field's look as it is. Without one the field gets a sheet of its own
        // that takes away its border, background and padding.
        if (options.hint)
            m_field->setPlaceholderText(*options.hint);
        else
            m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
        column->addWidget(m_field);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // The stretch comes before the buttons, so spare width gathers there and both buttons sit
        // at the trailing end of the row.
        buttons->addStretch(1);
        auto* cancel = new QPushButton(AppLocalizations::cancelButton(), this);
        cancel->setObjectName(QStringLiteral("promptCancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        auto* submit = new QPushButton(options.submitLabel.value_or(AppLocalizations::saveButton()), this);
        submit->setObjectName(QStringLiteral("promptSubmit"));
        buttons->addWidget(cancel);
        buttons->addWidget(submit);
        column->addLayout(buttons);
        // Cancel does not pass the field's text on, so whatever was typed is dropped.
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { m_route.dismiss(); });
        QObject::connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
        QObject::connect(m_field, &QLineEdit::returnPressed, this, [this] { this->submit(); });
        // The dialog is not on screen yet, so this marks the field as the one to have the keyboard
        // once it is shown.
        m_field->setFocus();
    }

private:
    // Closes with a value even when the field is empty, which keeps an empty answer apart from a
    // cancelled prompt.
    void submit() { m_route.close(QVariant(promptResult(m_field->text()))); }

    // Held by reference and used on every click, so the overlay has to live at least as long as
    // this dialog can receive input.
    ModalOverlay& m_route;
    QLineEdit* m_field;
};

} // namespace

// Completes with the text, or with nothing when the prompt is closed without an answer. The
// coroutine keeps its own copy of `options` but only a reference to `title`, so `title` must not
// be read after the co_await, when the caller's string may be gone.
QCoro::Task<std::optional<QString>> promptText(QWidget* context, const QString& title, PromptOptions options)
{
    if (!context || !context->window())
        co_return std::nullopt;
    auto* overlay = new ModalOverlay(context->window(), ModalOverlay::Kind::dialog, kDialogMaxWidth);
    overlay->setContent(new PromptTextDialog(*overlay, title, options));
    const std::optional<QVariant> value = co_await overlay->closed();
    if (!value)
        co_return std::nullopt;
    // The dialog closes with a string wrapped in a QVariant, so toString() gives it back
    // unchanged.
    co_return value->toString();
}

// ---- showAppAlert ----

namespace {

// The alert's body: as tall as its text at the dialog's width, and scrolling when the window is too
// short for all of it, so the actions stay in view.
class AlertBodyArea final : public QScrollArea {
public:
    explicit AlertBodyArea(QWidget* text, QWidget* parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("appAlertBodyArea"));
        setFrameShape(QFrame::NoFrame);
        // The label follows the width of the viewport and wraps there. With the horizontal bar
        // switched off, a wider label would have an end nobody could scroll to.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Keeps the area itself out of the Tab order, so the keyboard moves between the actions.
        setFocusPolicy(Qt::NoFocus);
        setWidget(text);
        viewport()->setAutoFillBackground(false);
        // Has to come after setWidget(), which turns this flag on for the widget it is given. Set
        // earlier, it would be undone and the text would paint a background over the dialog.
        text->setAutoFillBackground(false);
    }

    // The area has no layout to answer this for it. Without the override the dialog's column would
    // never call heightForWidth() and would size the body from its hint alone.
    bool hasHeightForWidth() const override { return true; }
    // Asks the label how tall its wrapped text is at `width` and adds the frame on both sides.
    // With no frame that adds 0: text 60 px tall at the given width makes the area ask for 60.
    int heightForWidth(int width) const override
    {
        const QWidget* text = widget();
        const int inner = text->hasHeightForWidth() ? text->heightForWidth(width) : text->sizeHint().height();
        return inner + 2 * frameWidth();
    }
    // Takes the label's preferred width and derives the height from it through heightForWidth(),
    // so the hint and the column's later question give matching answers.
    QSize sizeHint() const override
    {
        const int width = widget()->sizeHint().width();
        return {width, heightForWidth(width)};
    }
};

// The content of an alert's overlay: each button closes the overlay with the value of its action,
// and the button added last starts with the focus.
class AlertDialog final : public QWidget {
public:
    AlertDialog(ModalOverlay& route, const QString& title, const QString& body, const QList<AlertAction>& actions)
    {
        setObjectName(QStringLiteral("appAlert"));
        const AppTheme& theme = themeOf(&route);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 0, 24, 0);
        column->setSpacing(16);
        auto* heading = new QLabel(layoutText(title), this);
        heading->setObjectName(QStringLiteral("appAlertTitle"));
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        heading->setFont(theme.text.headlineSmall.font());
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssOf(theme.colors.onSurface)));
        column->addWidget(heading);
        // An empty body adds no widget at all, so the column does not spend a second 16 px gap on
        // a blank row.
        if (!body.isEmpty()) {
            auto* text = new QLabel(layoutText(body), this);
            text->setObjectName(QStringLiteral("appAlertBody"));
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            text->setFont(theme.text.bodyMedium.font());
            text->setStyleSheet(QStringLiteral("color: %1;").arg(cssOf(theme.colors.onSurfaceVariant)));
            // Stretch 1 against 0 for the title and the buttons: height left over in the column
            // goes to the body.
            column->addWidget(new AlertBodyArea(text, this), 1);
        }
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        // Stays null when `actions` is empty, and then no button is given the focus.
        QPushButton* last = nullptr;
        for (const AlertAction& action : actions) {
            auto* button = new QPushButton(action.label, this);
            button->setObjectName(QStringLiteral("appAlertAction"));
            button->setAccessibleName(action.label);
            switch (action.style) {
            case AlertAction::Style::text: button->setProperty("variant", QStringLiteral("text")); break;
            // Filled is the button's plain look, so it needs neither a property nor a sheet.
            case AlertAction::Style::filled: break;
            case AlertAction::Style::tonal:
                button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                          .arg(cssOf(theme.colors.secondaryContainer), cssOf(theme.colors.onSecondaryContainer)));
                break;
            case AlertAction::Style::destructive:
                button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                          .arg(cssOf(theme.colors.errorContainer), cssOf(theme.colors.onErrorContainer)));
                break;
            case AlertAction::Style::errorText:
                button->setProperty("variant", QStringLiteral("text"));
                button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssOf(theme.colors.error)));
                break;
            }
            // The click comes after the loop has ended, so the handler captures a copy of the
            // value and not the loop's reference to the action.
            const QVariant value = action.value;
            QObject::connect(button, &QPushButton::clicked, this, [&route, value] { route.close(value); });
            buttons->addWidget(button);
            last = button;
        }
        column->addLayout(buttons);
        if (last)
            last->setFocus();
    }
};

} // namespace

// Completes with the pressed action's value, or with nothing when the alert closes without one. As
// in promptText, `title` and `body` are references and are read only before the co_await.
QCoro::Task<std::optional<QVariant>> showAppAlert(QWidget* context, const QString& title, const QString& body,
                                                  QList<AlertAction> actions)
{
    if (!context || !context->window())
        co_return std::nullopt;
    auto* overlay = new ModalOverlay(context->window(), ModalOverlay::Kind::dialog, kDialogMaxWidth);
    overlay->setContent(new AlertDialog(*overlay, title, body, actions));
    co_return co_await overlay->closed();
}

// A yes-or-no alert built on showAppAlert. Confirm is appended last, so it stands at the end of
// the row and is the button that starts with the focus.
QCoro::Task<bool> confirmAppAlert(QWidget* context, const QString& title, const QString& body, const QString& cancelLabel,
                                  const QString& confirmLabel, AlertAction::Style confirmStyle)
{
    QList<AlertAction> actions;
    actions.append(AlertAction{.label = cancelLabel, .value = QVariant(false), .style = AlertAction::Style::text});
    actions.append(AlertAction{.label = confirmLabel, .value = QVariant(true), .style = confirmStyle});
    const std::optional<QVariant> answer = co_await showAppAlert(context, title, body, std::move(actions));
    // Closing without a choice counts as a refusal: no answer gives false, Cancel carries false,
    // and only Confirm gives true.
    co_return answer && answer->toBool();
}

} // namespace fc::ui
