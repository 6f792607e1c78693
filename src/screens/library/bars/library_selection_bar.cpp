/*
 * Turns the screen's selection into a title and a row of buttons, and sends presses back to the
 * screen. The bar decides nothing itself: refresh gathers counts and flags from the screen, has
 * selectionBarState work out one state value, and copies that into the widgets. Presses do not
 * touch the bar's own state, so a change becomes visible with the next refresh. Move and delete
 * are started as detached tasks, while the other buttons call the screen directly.
 */
#include "screens/library/bars/library_selection_bar.h"

#include "l10n/library_bar_texts.h"
#include "screens/library/library_screen.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace fc::screens {

using l10n::LibraryBarTexts;

namespace {

// Used as the button side as well as for the bar, which adds 8 for its top and bottom margins of 4
// each: 52 in all.
constexpr int kSelectionBarHeight = 44;

// Makes one toolbar-style button with its side set to the bar's height. The object name is read as
// Latin-1, so plain ASCII names are expected.
ui::GlyphButton* barButton(char16_t glyph, const QString& tip, const char* name, QWidget* parent)
{
    ui::GlyphButtonLook look = ui::GlyphButtonLook::toolbar();
    look.side = kSelectionBarHeight;
    auto* button = new ui::GlyphButton(glyph, tip, look, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

LibrarySelectionBar::LibrarySelectionBar(LibraryScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("librarySelectionBar"));
    setFixedHeight(kSelectionBarHeight + 8);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 4, 8, 4);
    line->setSpacing(2);
    // Shared by the click handlers below, which do nothing once the screen is destroyed.
    const QPointer<LibraryScreen> guard(&screen);
    m_close = barButton(ui::icons::kClose, LibraryBarTexts::doneSelecting(), "selectionDone", this);
    connect(m_close, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            guard->exitSelection();
    });
    line->addWidget(m_close);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("selectionTitle"));
    // Keeps QLabel from guessing the format, so a title that looks like markup would be shown as
    // written.
    m_title->setTextFormat(Qt::PlainText);
    ui::followTheme(m_title, [label = m_title] {
        ui::TextStyle style = ui::themeOf(label).text.titleMedium;
        style.weight = 600;
        label->setFont(style.font(ui::textScaleOf(label)));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(ui::themeOf(label).colors.onSurface));
        label->setPalette(palette);
    });
    line->addWidget(m_title);
    line->addStretch(1);
    m_selectAll = barButton(ui::icons::kSelectAll, LibraryBarTexts::selectAllInFolder(), "selectionSelectAll", this);
    // The visible songs are read at the press and not when the bar is built, so the toggle works
    // on what the screen shows at that moment.
    connect(m_selectAll, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            guard->toggleSelectAllVisible(guard->visible().tracks);
    });
    line->addWidget(m_selectAll);
    m_addToQueue = barButton(ui::icons::kAddToQueue, LibraryBarTexts::addSelectedToQueue(), "selectionAddToQueue", this);
    connect(m_addToQueue, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            guard->bulkAddToQueue();
    });
    line->addWidget(m_addToQueue);
    m_move = barButton(ui::icons::kDriveFileMove, LibraryBarTexts::moveSelected(), "selectionMove", this);
    // bulkMoveSelected returns a task, and the click handler cannot wait for it. startDetached
    // takes it over together with a name for it, and the handler returns; delete below works the
    // same way.
    connect(m_move, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            startDetached(guard->bulkMoveSelected(), QStringLiteral("bulk move"));
    });
    line->addWidget(m_move);
    m_delete = barButton(ui::icons::kDelete, LibraryBarTexts::deleteSelected(), "selectionDelete", this);
    connect(m_delete, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            startDetached(guard->bulkDelete(), QStringLiteral("bulk delete"));
    });
    line->addWidget(m_delete);
    // Must come last, because refresh uses the title and every button made above.
    refresh();
}

void LibrarySelectionBar::refresh()
{
    // The two counts are both int and the four flags all bool, so a swapped argument would still
    // compile. The order is selected, visible, then busy, in a room, may write, own library.
    m_state = selectionBarState(static_cast<int>(m_screen.selectedTracks().size()), static_cast<int>(m_screen.visible().tracks.size()),
                                m_screen.busy(), m_screen.inRoom(), m_screen.canWrite(), m_screen.showsOwnLibrary());
    m_title->setText(m_state.title);
    m_selectAll->setEnabled(m_state.selectAllEnabled);
    // Visibility and enabling are separate: the showsAddToQueue, showsMove and showsDelete flags
    // decide which buttons exist for the user, while the one bulkEnabled flag turns the three on
    // and off together.
    m_addToQueue->setVisible(m_state.showsAddToQueue);
    m_addToQueue->setEnabled(m_state.bulkEnabled);
    m_move->setVisible(m_state.showsMove);
    m_move->setEnabled(m_state.bulkEnabled);
    m_delete->setVisible(m_state.showsDelete);
    m_delete->setEnabled(m_state.bulkEnabled);
    // The delete icon warns in the error colour while it can act.
    m_delete->setColor(m_state.bulkEnabled ? ui::themeOf(this).colors.error : 0u);
}

} // namespace fc::screens
