/*
 * Keeps a line edit and the screen's search text in step, with the screen as the owner of the
 * text. Typing goes out through setSearchText, and refresh brings the screen's text back into the
 * edit, so refresh has to run after the screen changes it. The clear button and Escape both ask
 * the screen to clear instead of emptying the edit themselves. Focus is steered by two signals of
 * the screen, and the rounded box around the edit is painted here from the edit's focus state.
 */
#include "screens/library/bars/library_search_field.h"

#include "l10n/library_bar_texts.h"
#include "screens/library/library_screen.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace fc::screens {

using l10n::LibraryBarTexts;

namespace {
// Half of this is also the corner radius, so the ends are full half circles: 40 gives a radius of
// 20. The edit inside is 6 lower, 34, which leaves the painted outline uncovered.
constexpr int kFieldHeight = 40;
} // namespace

LibrarySearchField::LibrarySearchField(LibraryScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("librarySearchField"));
    setFixedHeight(kFieldHeight);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 0, 4, 0);
    line->setSpacing(6);
    auto* icon = new ui::GlyphView(ui::icons::kSearch, 20, 0, this);
    ui::followTheme(icon, [icon] { icon->setColor(ui::themeOf(icon).colors.onSurfaceVariant); });
    line->addWidget(icon);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("librarySearchEdit"));
    m_edit->setFrame(false);
    m_edit->setFixedHeight(kFieldHeight - 6);
    m_edit->setPlaceholderText(LibraryBarTexts::searchHint());
    m_edit->setAccessibleName(LibraryBarTexts::searchHint());
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The field draws its own rounded box; the edit stays clear inside it.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit, QLineEdit:focus { background: transparent; border: none; padding: 0px; margin: 0px; }"));
    // Keys and focus changes reach the edit and not this widget, so the filter is how the field
    // learns of Escape and of when to repaint its outline.
    m_edit->installEventFilter(this);
    m_edit->setText(screen.searchText());
    ui::followTheme(m_edit, [edit = m_edit] {
        edit->setFont(ui::themeOf(edit).text.bodyMedium.font(ui::textScaleOf(edit)));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(palette);
    });
    line->addWidget(m_edit, 1);
    m_clear = new ui::GlyphButton(ui::icons::kClose, LibraryBarTexts::clearSearch(), 18, this);
    m_clear->setObjectName(QStringLiteral("librarySearchClear"));
    line->addWidget(m_clear);
    m_keyHint = new QLabel(LibraryBarTexts::searchKeyHint(), this);
    m_keyHint->setObjectName(QStringLiteral("librarySearchKeyHint"));
    m_keyHint->setContentsMargins(6, 1, 6, 1);
    ui::followTheme(m_keyHint, [hint = m_keyHint] {
        const ui::AppTheme& theme = ui::themeOf(hint);
        ui::TextStyle style = theme.text.labelSmall;
        style.family = ui::kMonoFamily;
        hint->setFont(style.font(ui::textScaleOf(hint)));
        hint->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: 4px; }")
                                .arg(QColor::fromRgba(theme.colors.onSurfaceVariant).name(QColor::HexArgb),
                                     QColor::fromRgba(theme.colors.outlineVariant).name(QColor::HexArgb)));
    });
    line->addWidget(m_keyHint);
    line->addSpacing(6);

    // The connections below end with this field, their context object; the QPointer covers the
    // other side, a screen destroyed before the field.
    const QPointer<LibraryScreen> guard(&screen);
    // textEdited fires for the user's edits but not for setText, so the text that refresh writes
    // is not sent back to the screen as a new search.
    connect(m_edit, &QLineEdit::textEdited, this, [guard](const QString& text) {
        if (guard)
            guard->setSearchText(text);
    });
    connect(m_clear, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            guard->clearSearch();
    });
    connect(&screen, &LibraryScreen::searchFocusRequested, this, [this] {
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        // The field may only now be shown: the focus goes once it is laid out.
        QTimer::singleShot(0, this, &LibrarySearchField::takeFocus);
    });
    connect(&screen, &LibraryScreen::searchFocusReleased, this, [this] {
        if (m_edit->hasFocus())
            m_edit->clearFocus();
    });
    // Gives the clear button and the key hint their first visibility, from the text the screen
    // already holds.
    refresh();
}

void LibrarySearchField::takeFocus()
{
    // This runs one turn after the request, when the field may be hidden. Qt remembers focus given
    // to a hidden widget and hands it over once that shows, so without this check a dropped
    // request could still take the focus later.
    if (isVisible())
        m_edit->setFocus(Qt::ShortcutFocusReason);
}

void LibrarySearchField::refresh()
{
    // setText moves the caret to the end. Typing x between a and b sends "axb" to the screen; when
    // refresh then finds the same "axb" there, the edit is left alone and the caret stays after
    // the x.
    if (m_edit->text() != m_screen.searchText())
        m_edit->setText(m_screen.searchText());
    // The clear button and the key hint share the end of the field, and exactly one of them is
    // visible at a time.
    const bool hasText = !m_edit->text().isEmpty();
    m_clear->setVisible(hasText);
    m_keyHint->setVisible(!hasText);
    update();
}

bool LibrarySearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Held down too: every repeat clears again.
        m_screen.clearSearch();
        // Consumes the key, so neither the edit nor the widgets around it see this Escape.
        return true;
    }
    // The event still goes on to the edit. update() merely schedules the paint, which therefore
    // runs when hasFocus() already has its new value.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void LibrarySearchField::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& c = ui::themeOf(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half a pixel of inset keeps a 1 pixel outline inside the
    // widget: at a width of 200 the path runs from 0.5 to 199.5 and the line covers 0 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(QColor::fromRgba(c.surfaceContainerHigh));
    p.setPen(QPen(QColor::fromRgba(m_edit->hasFocus() ? c.primary : c.outlineVariant), m_edit->hasFocus() ? 1.5 : 1));
    p.drawRoundedRect(box, kFieldHeight / 2.0, kFieldHeight / 2.0);
}

} // namespace fc::screens
