/*
 * Builds the themed pieces that the library's dialogs share. openLibraryDialog creates the overlay
 * first and passes it to the caller's factory, so the content, usually a DialogColumn, can keep it
 * as its route and close it later. Colours and fonts are read from the theme while a widget is
 * being built, and nothing here reapplies them afterwards.
 */
#include "screens/library/dialogs/library_dialog_parts.h"

#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QLabel>

namespace fc::screens {

// Keeps the alpha channel, giving the #AARRGGBB form that Qt style sheets accept: 0xff336699
// becomes "#ff336699".
QString dialogCss(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

ui::SnackBarOptions errorNotice()
{
    ui::SnackBarOptions options;
    options.tone = ui::AppToast::error;
    return options;
}

QPushButton* dialogButton(const QString& label, const QString& objectName, DialogButtonStyle style, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* button = new QPushButton(label, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(label);
    switch (style) {
    case DialogButtonStyle::text: button->setProperty("variant", QStringLiteral("text")); break;
    // Sets no variant, so the button keeps the default push button look.
    case DialogButtonStyle::filled: break;
    case DialogButtonStyle::tonal: button->setProperty("variant", QStringLiteral("tonal")); break;
    case DialogButtonStyle::destructive:
        // The first rule matches the disabled state too, so without the second a disabled button
        // would keep the error colours.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; } QPushButton:disabled { background: %3; color: %4; }")
                                  .arg(dialogCss(theme.colors.error), dialogCss(theme.colors.onError),
                                       dialogCss(theme.colors.surfaceContainerHighest), dialogCss(theme.colors.onSurfaceVariant)));
        break;
    }
    return button;
}

DialogColumn::DialogColumn(ui::ModalOverlay& route, const QString& title, const QString& name)
    : m_route(route)
{
    setObjectName(name);
    // Read from the route because the column has no parent yet at this point.
    const ui::AppTheme& theme = ui::themeOf(&route);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(16);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    // Shows the text literally, so markup characters in it are not interpreted.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(theme.text.headlineSmall.font());
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurface)));
    column->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    column->addLayout(m_body, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The leading stretch pushes the actions to the right edge.
    m_actions->addStretch(1);
    column->addLayout(m_actions);
}

// Actions appear left to right in call order, so the one added last sits at the right edge. The
// name hides QWidget's own addAction overloads for callers of this class.
void DialogColumn::addAction(QWidget* action)
{
    action->setParent(this);
    m_actions->addWidget(action);
}

QLabel* DialogColumn::addText(const QString& text, const QString& objectName, bool muted)
{
    const ui::AppTheme& theme = ui::themeOf(&m_route);
    auto* label = new QLabel(text, this);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme.text.bodyMedium.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(muted ? theme.colors.onSurfaceVariant : theme.colors.onSurface)));
    m_body->addWidget(label);
    return label;
}

// Returns null without a context, so callers must check before awaiting closed(). `make` runs
// before this returns, which lets it capture the caller's locals by reference.
ui::ModalOverlay* openLibraryDialog(QWidget* context, const std::function<QWidget*(ui::ModalOverlay&)>& make, int maxWidth)
{
    if (!context || !context->window())
        return nullptr;
    auto* overlay = new ui::ModalOverlay(context->window(), ui::ModalOverlay::Kind::dialog, maxWidth);
    overlay->setContent(make(*overlay));
    return overlay;
}

} // namespace fc::screens
