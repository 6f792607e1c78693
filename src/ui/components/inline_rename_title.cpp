#include "ui/components/inline_rename_title.h"

#include "l10n/app_localizations.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QtMath>

namespace fc::ui {

namespace {
constexpr int kPencilSize = 16;
constexpr int kPencilGap = 8;
QString css(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }
} // namespace

InlineRenameTitle::InlineRenameTitle(const QString& title, std::optional<TextStyle> style,
                                     std::function<void(const QString&)> onRename, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_onRename(std::move(onRename))
{
    const AppTheme& theme = themeOf(parent);
    const TextStyle textStyle = style.value_or(theme.text.titleLarge);
    m_stack = new QStackedLayout(this);
    m_display = new QWidget(this);
    auto* row = new QHBoxLayout(m_display);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPencilGap);
    m_label = new QLabel(m_display);
    m_label->setObjectName(QStringLiteral("renameTitle"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(textStyle.font());
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(css(textStyle.color ? textStyle.color : theme.colors.onSurface)));
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(24);
    m_label->installEventFilter(this);
    row->addWidget(m_label, 1);
    m_pencil = new QLabel(QString(QChar(icons::kEdit)), m_display);
    m_pencil->setObjectName(QStringLiteral("renamePencil"));
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(kPencilSize);
    m_pencil->setFont(iconFont);
    m_pencil->setVisible(bool(m_onRename));
    row->addWidget(m_pencil);
    // Space beyond the title's own width stays after the pencil, so the pencil follows the text.
    row->addStretch(0);
    m_stack->addWidget(m_display);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("renameField"));
    m_field->setFont(textStyle.font());
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; border-bottom: 1px solid %1;"
                                          " border-radius: 0; padding: 0 0 2px 0; color: %3; }"
                                          "QLineEdit:focus { border-bottom: 1.6px solid %2; }")
                               .arg(css(theme.colors.outline), css(theme.colors.onSurface), css(theme.colors.onSurface)));
    m_field->installEventFilter(this);
    // The field passes Return on to its parents after committing; that press must not open the
    // editor again on the title it leaves the focus on.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        m_returnCommitted = true;
        commit();
    });
    m_stack->addWidget(m_field);

    if (m_onRename) {
        setCursor(Qt::IBeamCursor);
        setFocusPolicy(Qt::StrongFocus);
        // A button named by the title whose press starts the rename, as Return does.
        setAccessibleDescription(l10n::AppLocalizations::inlineRenameHint());
        setAccessiblePressable(this, QAccessible::Button);
    }
    setTitle(title);
    showDisplay();
    followTheme(this, [this] { refreshPencil(); });
}

void InlineRenameTitle::setTitle(const QString& title)
{
    m_title = title;
    // Read out whole, on one line: a NUL in a name would end it on its way to a screen reader.
    setAccessibleName(l10n::oneLine(title));
    m_label->setToolTip(title);
    m_label->setMaximumWidth(qMax(24, qCeil(m_label->fontMetrics().horizontalAdvance(layoutLine(title))) + 2));
    elide();
}

int InlineRenameTitle::wholeTitleWidth() const
{
    const int pencil = m_pencil->isVisibleTo(m_display) ? kPencilGap + m_pencil->sizeHint().width() : 0;
    return m_label->maximumWidth() + pencil;
}

void InlineRenameTitle::elide()
{
    // One line, cut with an ellipsis when the space runs out.
    m_label->setText(elidedLine(m_label->fontMetrics(), m_title, qMax(m_label->width(), 24)));
    m_label->setAccessibleName(accessibleName()); // whole, however it is cut on screen
}

void InlineRenameTitle::refreshPencil()
{
    const AppTheme& theme = themeOf(this);
    // The pencil reads as a control at rest (muted, yet at 3:1 on every dark surface), stands out
    // under the pointer, and takes the readable accent while the title has the keyboard focus.
    const quint32 pencil = hasFocus() ? theme.accent.accentText : m_hovering ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    const QString sheet = QStringLiteral("color: %1;").arg(css(pencil));
    if (m_pencil->styleSheet() != sheet)
        m_pencil->setStyleSheet(sheet);
}

void InlineRenameTitle::showDisplay()
{
    refreshPencil();
    const bool fieldFocused = m_field->hasFocus();
    m_stack->setCurrentWidget(m_display);
    if (fieldFocused)
        setFocus(Qt::OtherFocusReason);
    elide();
}

void InlineRenameTitle::begin()
{
    if (!m_onRename)
        return;
    // A title the field cannot edit whole at the speed of typing is not put in it (its head would
    // be saved as the name, cut): the field starts empty, says so, and takes a new name typed in
    // full; left empty, it renames nothing.
    const bool whole = editsWhole(m_title);
    m_field->setText(whole ? m_title : QString());
    m_field->setPlaceholderText(whole ? QString() : l10n::AppLocalizations::nameTooLongToEditHint());
    m_field->setAccessibleDescription(whole ? QString() : l10n::AppLocalizations::nameTooLongToEdit());
    m_editing = true;
    m_stack->setCurrentWidget(m_field);
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // Focus once the field is on screen, if still editing by then.
    QTimer::singleShot(0, m_field, [this] {
        if (!m_editing)
            return;
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->selectAll();
    });
}

void InlineRenameTitle::commit()
{
    if (!m_editing)
        return;
    const std::optional<QString> name = renameTarget(m_field->text(), m_title);
    m_editing = false;
    showDisplay();
    if (name)
        m_onRename(*name);
}

void InlineRenameTitle::cancel()
{
    if (!m_editing)
        return;
    m_editing = false;
    showDisplay();
}

bool InlineRenameTitle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        elide();
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (event->type() == QEvent::FocusOut && m_editing)
            commit();
    }
    return QWidget::eventFilter(watched, event);
}

void InlineRenameTitle::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    if (!m_editing)
        showDisplay();
}

void InlineRenameTitle::leaveEvent(QEvent*)
{
    m_hovering = false;
    if (!m_editing)
        showDisplay();
}

void InlineRenameTitle::mousePressEvent(QMouseEvent*)
{
    if (!m_editing)
        begin();
}

void InlineRenameTitle::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_returnCommitted && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        m_returnCommitted = false;
        event->accept();
        return;
    }
    m_returnCommitted = false;
    if (!m_editing && m_onRename && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F2)) {
        begin();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InlineRenameTitle::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!m_editing)
        showDisplay();
}

void InlineRenameTitle::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (!m_editing)
        showDisplay();
}

} // namespace fc::ui
