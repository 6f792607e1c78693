/*
 * Draws the library's action buttons, opens their menus and carries out the chosen action. The
 * toolbar and the narrow row both use LibraryActionControls, which sorts a flat action list into a
 * view, a maintain and an add menu and shows a button for each that is not empty. A press runs
 * openActionMenu as a detached coroutine, and the chosen id ends in runToolbarAction, the one
 * place where ids become calls on the screen. Since the menu stays open across event loop turns,
 * the screen and the anchor are held by QPointer and checked again.
 */
#include "screens/library/bars/library_toolbar.h"

#include "l10n/library_bar_texts.h"
#include "screens/library/bars/source_tiles_row.h"
#include "screens/library/browse/library_browse_rules.h"
#include "screens/library/dialogs/library_maintenance_dialogs.h"
#include "screens/library/dialogs/tempo_dialogs.h"
#include "screens/library/library_screen.h"
#include "screens/library/library_uploads.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/control_states.h"
#include "util/detached_task.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace fc::screens {

using l10n::LibraryBarTexts;

namespace {

// The pill is painted lower than the button is: 36 centred in 48 leaves 6 pixels above and below
// that still take clicks.
constexpr int kAddPillHeight = 36;
constexpr int kAddHitHeight = 48;

// The parameters are held by value because the coroutine outlives the click that started it; the
// action list then lives in the coroutine's own frame.
QCoro::Task<> openActionMenu(QPointer<LibraryScreen> screen, QPointer<QAbstractButton> anchor, std::vector<LibraryToolbarAction> actions)
{
    QList<ui::AppMenuItem> items;
    for (const LibraryMenuLine& line : actionMenuLines(actions)) {
        if (line.divider()) {
            items << ui::AppMenuItem::separator();
            continue;
        }
        const LibraryToolbarAction& action = *line.action;
        ui::AppMenuItem item;
        item.label = action.label;
        // The id travels through the menu as an int and is cast back once a line is chosen.
        item.value = static_cast<int>(action.id);
        item.icon = action.icon;
        item.enabled = action.enabled;
        item.destructive = action.destructive;
        item.emphasized = action.active;
        items << item;
    }
    // showAppMenu is handed a raw pointer, so the button has to be still there at this point.
    if (!anchor)
        co_return;
    QCoro::Task<std::optional<QVariant>> menu = ui::showAppMenu(anchor.data(), items);
    const std::optional<QVariant> chosen = co_await std::move(menu);
    // Time has passed while the menu was open. Nothing runs when it closed without a choice, when
    // the screen is gone, or when the screen answers that it cannot be used now.
    if (!chosen || !screen || !screen->canUseRef())
        co_return;
    runToolbarAction(*screen, static_cast<LibraryToolbarActionId>(chosen->toInt()));
}

} // namespace

// Shared entry for the toolbar actions. Longer work is started detached and not waited for, so a
// return from here does not mean that the action is done.
void runToolbarAction(LibraryScreen& screen, LibraryToolbarActionId id)
{
    using Id = LibraryToolbarActionId;
    const LibraryScreenInputs& in = screen.inputs();
    switch (id) {
    case Id::smallerTiles:
    case Id::biggerTiles:
        // One step down or up on the shared tile size; without a tile size in the inputs the
        // action does nothing.
        if (in.tileSize)
            in.tileSize->step(id == Id::smallerTiles ? -1 : 1);
        return;
    case Id::rowDensity:
        if (in.rowDensity) {
            // The switch starts from the density in effect and not from the stored value, so a
            // press changes what the user sees: if the stored value comes out as comfortable,
            // compact is set.
            const LibraryRowDensity shown = effectiveRowDensity(in.rowDensity->value());
            in.rowDensity->set(shown == LibraryRowDensity::comfortable ? LibraryRowDensity::compact : LibraryRowDensity::comfortable);
        }
        return;
    case Id::selectSongs:
        screen.enterSelection();
        return;
    case Id::folderTarget:
        // Looks the folder up at the time of the action; if the open folder is not found in the
        // library, nothing starts.
        if (auto folder = LibraryScreen::folderById(screen.library().get(), screen.folderId()))
            startDetached(setFolderTargetBpm(screen, folder), QStringLiteral("folder target bpm"));
        return;
    case Id::uploadFiles:
        startDetached(screen.uploads().pickAndUpload(), QStringLiteral("pick and upload"));
        return;
    case Id::importFolder:
        startDetached(screen.uploads().pickDirectoryAndUpload(), QStringLiteral("pick folder and upload"));
        return;
    case Id::importFromUrl:
        screen.importFromUrlDialog();
        return;
    case Id::newFolder:
        startDetached(screen.createFolderDialog(), QStringLiteral("new folder"));
        return;
    case Id::reanalyzeBpm:
        // The library-wide request always names the own library.
        if (screen.showsOwnLibrary())
            startDetached(screen.reanalyzeBpm(), QStringLiteral("reanalyze bpm"));
        return;
    case Id::eraseLibrary:
        // Tested when the action runs, as the library shown may have changed while the menu was
        // open. For a library other than the user's own this does nothing.
        if (screen.showsOwnLibrary())
            startDetached(eraseLibrary(screen), QStringLiteral("erase library"));
        return;
    }
}

// ---- the add button ----

LibraryAddButton::LibraryAddButton(bool compact, QWidget* parent)
    : QAbstractButton(parent)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("libraryAddButton"));
    setAccessibleName(LibraryBarTexts::addMusic());
    setToolTip(LibraryBarTexts::addMusicTip());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Used for measuring in sizeHint and for drawing in paintEvent, so both work with the same width.
// It follows the theme and the text scale.
QFont LibraryAddButton::labelFont() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    style.weight = 700;
    return style.font(ui::textScaleOf(this));
}

QSize LibraryAddButton::sizeHint() const
{
    // Left edge 10, plus icon 20, gap 2, arrow 20, right edge 8: 60 when compact. The label adds
    // its own width and a gap of 4, so a label 30 wide gives 94. The numbers must match the steps
    // of x in paintEvent.
    int width = 10 + 20 + 2 + 20 + 8;
    if (!m_compact)
        width += 4 + QFontMetrics(labelFont()).horizontalAdvance(LibraryBarTexts::add());
    return {std::max(width, kAddHitHeight), kAddHitHeight};
}

void LibraryAddButton::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& c = ui::themeOf(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At a height of 48 the pill starts at 6. The half pixel on the left and right leaves room for
    // the outline.
    const QRectF pill(0.5, (height() - kAddPillHeight) / 2.0, width() - 1.0, kAddPillHeight);
    QPainterPath shape;
    shape.addRoundedRect(pill, kAddPillHeight / 2.0, kAddPillHeight / 2.0);
    const bool enabled = isEnabled();
    p.fillPath(shape, QColor::fromRgba(enabled ? c.secondaryContainer : ui::withOpacity(c.onSurface, 0.12)));
    if (enabled) {
        // Focus is left out of the overlay because it is drawn as an outline below.
        if (const auto overlay = ui::neutralOverlay(c, {.pressed = isDown(), .hovered = underMouse(), .focused = false}))
            p.fillPath(shape, QColor::fromRgba(*overlay));
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(c.primary), 2));
        p.drawPath(shape);
    }
    const quint32 ink = enabled ? c.onSecondaryContainer : ui::withOpacity(c.onSurface, 0.38);
    // x walks from left to right through the widths that sizeHint adds up. With a label 30 wide
    // the plus is at 10, the label at 32 and the arrow at 66, ending at 86 with 8 left of 94.
    // Compact, the arrow is at 32 and ends at 52 of 60.
    double x = 10;
    ui::paintIcon(p, QRectF(x, 0, 20, height()), ui::icons::kAdd, 20, ink);
    x += 20 + 2;
    if (!m_compact) {
        p.setFont(labelFont());
        p.setPen(QColor::fromRgba(ink));
        const int w = QFontMetrics(labelFont()).horizontalAdvance(LibraryBarTexts::add());
        // The extra pixel gives the text some room beyond its rounded width, so its last glyph is
        // not cut.
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, LibraryBarTexts::add());
        x += w + 4;
    }
    ui::paintIcon(p, QRectF(x, 0, 20, height()), ui::icons::kArrowDropDown, 20, ink);
}

void LibraryAddButton::keyPressEvent(QKeyEvent* event)
{
    // QAbstractButton presses on Space by itself; Return and Enter are added here. click() does
    // nothing on a disabled button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- the action controls ----

LibraryActionControls::LibraryActionControls(LibraryScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
{
    m_line = new QHBoxLayout(this);
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->setSpacing(2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void LibraryActionControls::setActions(std::vector<LibraryToolbarAction> actions, bool busy, bool compact)
{
    // m_made lets the first call through even when its arguments equal the initial values. After
    // that an unchanged state costs nothing and leaves focus and buttons alone.
    if (m_made && actions == m_actions && busy == m_busy && compact == m_compact)
        return;
    // A control that is disabled or remade while it has the focus would pass it on to whatever
    // comes next in the window; this box holds it meanwhile, and it goes back to the control of that
    // name once that one can take it, unless the focus moved on in between.
    QWidget* focused = QApplication::focusWidget();
    // When the box itself already holds the focus, this is skipped and the name kept from an
    // earlier call stays valid.
    if (focused && focused != this && isAncestorOf(focused)) {
        // Kept by name and not by pointer, because remake replaces the button with a new one of
        // the same name.
        m_focusName = focused->objectName();
        setFocus(Qt::OtherFocusReason);
    }
    // Has to be worked out before the list is moved into m_actions below.
    LibraryToolbarMenus menus = libraryToolbarMenus(actions, compact);
    // The controls stay while the same ones are drawn; only what they open and whether they are
    // enabled change.
    const bool sameControls = m_made && compact == m_compact && menus.view.empty() == m_menus.view.empty()
                              && menus.maintain.empty() == m_menus.maintain.empty() && menus.add.empty() == m_menus.add.empty();
    // The old values are overwritten from here on, so the comparison with them above must stay
    // ahead of these lines.
    m_made = true;
    m_actions = std::move(actions);
    m_busy = busy;
    m_compact = compact;
    m_menus = std::move(menus);
    if (sameControls) {
        for (QAbstractButton* button : {m_view.data(), m_maintain.data(), m_add.data()})
            if (button)
                button->setEnabled(!m_busy);
    } else {
        remake();
    }
    // Take a focused add button: a call with busy set disables it, so the box keeps the focus and
    // the name. The next call without busy enables it, finds it by name and gives the focus back.
    // If the user has moved on meanwhile, the box has no focus and the name is dropped.
    if (hasFocus() && !m_focusName.isEmpty()) {
        for (QAbstractButton* button : {m_view.data(), m_maintain.data(), m_add.data()})
            if (button && button->objectName() == m_focusName && button->isEnabled()) {
                button->setFocus(Qt::OtherFocusReason);
                m_focusName.clear();
            }
    } else {
        m_focusName.clear();
    }
    // The size policy is fixed, so the parent layout has to be told to read the new size hint.
    updateGeometry();
}

// Empties the line and builds the buttons again from m_menus, in the order view, maintain, add.
// m_menus, m_busy and m_compact must be set before the call.
void LibraryActionControls::remake()
{
    while (QLayoutItem* item = m_line->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // The old button may be the one whose click led here, so it is hidden now and deleted
            // later from the event loop.
            old->hide();
            old->deleteLater();
        }
        // takeAt passes ownership of the layout item to the caller. The item does not own its
        // widget, which is why the two are removed separately.
        delete item;
    }
    // The old buttons live on for a moment; cleared here, they cannot be found by name when
    // setActions gives the focus back.
    m_view = m_maintain = m_add = nullptr;
    if (!m_menus.view.empty()) {
        auto* view = new ui::GlyphButton(ui::icons::kTune, LibraryBarTexts::viewOptionsTip(), ui::GlyphButtonLook::toolbar(), this);
        view->setObjectName(QStringLiteral("libraryViewOptions"));
        m_view = menuButton(&LibraryToolbarMenus::view, view);
    }
    if (!m_menus.maintain.empty()) {
        auto* more = new ui::GlyphButton(ui::icons::kMoreVert, LibraryBarTexts::libraryActionsTip(), ui::GlyphButtonLook::toolbar(), this);
        more->setObjectName(QStringLiteral("libraryActionsMenu"));
        m_maintain = menuButton(&LibraryToolbarMenus::maintain, more);
    }
    // The add button gets its compact form at construction, so setActions remakes the controls
    // when that flag changes.
    if (!m_menus.add.empty())
        m_add = menuButton(&LibraryToolbarMenus::add, new LibraryAddButton(m_compact, this));
}

// Takes the menu as a pointer to a member, so the click handler can read that list from the
// current m_menus at each press.
QAbstractButton* LibraryActionControls::menuButton(std::vector<LibraryToolbarAction> LibraryToolbarMenus::*menu, QAbstractButton* button)
{
    button->setEnabled(!m_busy);
    // The menu as it is when pressed: the controls outlive changes of their actions.
    connect(button, &QAbstractButton::clicked, this, [this, button, menu] { openMenu(button, m_menus.*menu); });
    m_line->addWidget(button);
    // A child added to a visible parent starts hidden. Showing it now lets it take the focus back
    // within the same setActions call.
    button->show();
    return button;
}

// The list is a copy, so an open menu is not affected when setActions replaces m_menus.
void LibraryActionControls::openMenu(QAbstractButton* anchor, std::vector<LibraryToolbarAction> actions)
{
    startDetached(openActionMenu(QPointer<LibraryScreen>(&m_screen), QPointer<QAbstractButton>(anchor), std::move(actions)),
                  QStringLiteral("library toolbar menu"));
}

LibraryNarrowActions::LibraryNarrowActions(LibraryScreen& screen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("libraryNarrowActions"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    m_controls = new LibraryActionControls(screen, this);
    line->addWidget(m_controls);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void LibraryNarrowActions::setActions(std::vector<LibraryToolbarAction> actions, bool busy)
{
    // The narrow row asks for the compact form in every state.
    m_controls->setActions(std::move(actions), busy, true);
}

// ---- the search toggle ----

ui::GlyphButton* makeSearchToggle(LibraryScreen& screen, QWidget* parent)
{
    ui::GlyphButtonLook look = ui::GlyphButtonLook::toolbar();
    look.side = 40;
    auto* toggle = new ui::GlyphButton(ui::icons::kSearch, LibraryBarTexts::search(), look, parent);
    toggle->setObjectName(QStringLiteral("librarySearchToggle"));
    // The toggle is its own context object, so the connection ends with it, and the QPointer
    // covers a screen that goes first.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [guard = QPointer<LibraryScreen>(&screen)] {
        if (guard)
            guard->toggleSearch();
    });
    return toggle;
}

void setSearchToggleActive(ui::GlyphButton* toggle, bool active)
{
    // The tip names what the next press does: while active it offers to hide the search. Both the
    // toolbar and the navigation header set their toggle through here.
    toggle->setTip(active ? LibraryBarTexts::hideSearch() : LibraryBarTexts::search());
    toggle->setColor(active ? ui::themeOf(toggle).colors.onSurface : 0u);
}

// ---- the toolbar ----

LibraryToolbar::LibraryToolbar(LibraryScreen& screen, std::function<void(const SourceTileSpec&)> onTile, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("libraryToolbar"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 6, 8, 6);
    line->setSpacing(6);
    m_tiles = new SourceTilesRow(std::move(onTile), this);
    // The tiles take the spare width, which keeps the box of controls at the right end.
    line->addWidget(m_tiles, 1);
    // The controls after the tiles, in one box so they read in their order.
    auto* trailing = new QWidget(this);
    auto* trailingLine = new QHBoxLayout(trailing);
    trailingLine->setContentsMargins(0, 0, 0, 0);
    trailingLine->setSpacing(6);
    line->addWidget(trailing);
    m_searchToggle = makeSearchToggle(screen, trailing);
    trailingLine->addWidget(m_searchToggle);
    m_controls = new LibraryActionControls(screen, trailing);
    trailingLine->addWidget(m_controls);
}

void LibraryToolbar::setState(const LibraryToolbarState& state)
{
    // The layout is settled first, as the visibility of the toggle and of the actions below
    // depends on it.
    m_layout = libraryToolbarLayout(state.widths, state.libraryTab);
    m_tiles->setTiles(state.tiles, state.widths.narrow);
    // New tiles would otherwise join the Tab chain at its end.
    m_screen.scheduleFocusOrder();
    const bool middle = m_layout == LibraryToolbarLayout::middleBand;
    m_searchToggle->setVisible(middle && state.searchToggle);
    setSearchToggleActive(m_searchToggle, state.searchToggleActive);
    const bool actions = m_layout != LibraryToolbarLayout::tabStripOnly;
    // With the tab strip alone an empty list goes in, so old buttons do not linger in the hidden
    // controls.
    m_controls->setActions(actions ? state.actions : std::vector<LibraryToolbarAction>{}, state.busy, state.widths.narrow);
    // Asked after setActions, so empty() speaks of the new list; controls without a button are
    // hidden and take no spacing.
    m_controls->setVisible(actions && !m_controls->empty());
}

} // namespace fc::screens
