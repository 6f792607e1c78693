/*
 * Builds the top-level page as a vertical stack of app bar, column of banners plus one body
 * widget, and a bottom bar that comes and goes on phones. State is not kept in the widgets: the
 * constructor builds them once, connects to the state holders, and each change runs one of the
 * sync methods, which read the holders again and set visibility, text and colour. sync() covers
 * everything and must settle the body first, because syncTitle() looks inside it; narrower signals
 * run only the part they affect. Clicks call the controllers or callbacks in m_in, and the result
 * comes back through those signals.
 */
#include "screens/home/home_screen.h"

#include "l10n/app_localizations.h"
#include "screens/home/app_update_prompt.h"
#include "screens/home/room_app_bar.h"
#include "ui/components/app_mark.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/loading/skeleton_list.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/app_layout.h"
#include "ui/layout/reading_order.h"
#include "ui/layout/retire_widget.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "util/detached_task.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

using ui::glyphIcon;
using ui::GlyphButton;

// Gives the colour as #AARRGGBB, a form Qt style sheets accept, so alpha is kept: 0xFF808080
// becomes "#ff808080".
QString css(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// QLabel guesses the format of its text by default, so a room name or message holding tags would
// be rendered as rich text. Fixing the format to plain text shows such characters as they are.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A glyph of the icon font.
class Glyph final : public QWidget {
public:
    Glyph(char16_t glyph, int size, quint32 argb, QWidget* parent)
        : QWidget(parent), m_glyph(glyph), m_size(size), m_argb(argb)
    {
        setFixedSize(size, size);
        // Clicks on the glyph pass through to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Changes symbol and colour in place and schedules a repaint; the size stays as constructed,
    // because the widget's fixed size was set from it.
    void set(char16_t glyph, quint32 argb)
    {
        m_glyph = glyph;
        m_argb = argb;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ui::paintIcon(p, QRectF(rect()), m_glyph, m_size, m_argb);
    }

private:
    char16_t m_glyph;
    int m_size;
    quint32 m_argb;
};

// A small circular progress indicator: an arc that turns while it is on screen and animations run.
class BusyIndicator final : public QWidget {
public:
    BusyIndicator(int size, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(size, size);
        setAccessibleName(QStringLiteral("Busy"));
    }

protected:
    // Starts the turning when the widget appears. Without a driver, or with reduced motion, no
    // clock is made and the arc is painted standing still. The !m_spin test keeps a second show
    // event from replacing a running clock.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        ui::AnimationDriver* driver = ui::animationDriverOf(this);
        if (driver && !m_spin && !ui::reduceMotionOf(this)) {
            // One turn a second; the frame clock runs only while the indicator is visible.
            m_spin = driver->frameClock([this](Millis elapsed) {
                // The remainder within the current second becomes a fraction of a turn: 2250 ms
                // gives 250 / 1000 = 0.25.
                m_phase = static_cast<double>(elapsed.count() % 1000) / 1000.0;
                update();
            });
        }
    }
    void hideEvent(QHideEvent* event) override
    {
        // Releasing the clock stops the repaints, and leaves m_spin null so that the next
        // showEvent can start a new one.
        m_spin.reset();
        QWidget::hideEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A tenth of the width, but at least 2 px: the 16 px indicator gets 2 (not 1.6), the 32 px
        // one gets 3.2.
        const double stroke = std::max(2.0, width() / 10.0);
        QPen pen(QColor::fromRgba(ui::themeOf(this).colors.primary), stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // The pen extends half its width beyond the path, so the box is pulled in by a full stroke
        // to keep the round caps from being cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // starts at twelve o'clock (90 degrees) and the phase is subtracted, so it turns
        // clockwise: at phase 0.25 it starts at 0 degrees. It spans 270 degrees, leaving a quarter
        // open.
        p.drawArc(box, 16 * 90 - static_cast<int>(16 * 360 * m_phase), 16 * 270);
    }

private:
    // Part of the current turn, from 0 up to but not including 1.
    double m_phase = 0.0;
    // Null while the indicator stands still; showEvent also uses it as the sign that a clock is
    // running.
    std::unique_ptr<ui::Animation> m_spin;
};

} // namespace

// A rounded strip above the body: the held room's banner, the session notice and the update offer
// share its frame (a tinted fill and border in the accent colour).
class HomeScreen::Banner final : public QWidget {
public:
    // Creates the text label but does not put it in the row: HomeScreen adds it between the
    // leading icon and the buttons, so the order of its addWidget calls is the order on screen.
    // The label's object name is the banner's name followed by "Text".
    explicit Banner(const QString& name, QWidget* parent)
        : QWidget(parent), m_row(new QHBoxLayout(this))
    {
        setObjectName(name);
        m_row->setContentsMargins(12, 8, 6, 8);
        m_row->setSpacing(8);
        m_text = plainLabel(QString(), this);
        m_text->setObjectName(name + QStringLiteral("Text"));
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QHBoxLayout* row() const { return m_row; }
    QLabel* text() const { return m_text; }
    void setAccent(quint32 accent) { m_accent = accent; update(); }
    // Schedules no repaint, unlike setAccent; HomeScreen calls it while building the banner.
    void setRadius(double radius) { m_radius = radius; }
    // The text changed: tell screen readers, as a live region would.
    void setMessage(const QString& message)
    {
        // syncBanners() passes the message again on every state change, so without this test a
        // screen reader would hear the same text each time.
        if (m_text->text() == message)
            return;
        m_text->setText(message);
        m_text->setAccessibleName(message);
        // A hidden banner is not announced. syncBanners() therefore calls setVisible(true) before
        // setMessage(), so that a banner that has just appeared is read out.
        if (isVisible()) {
            QAccessibleEvent event(m_text, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(ui::withOpacity(m_accent, 0.45)), 1));
        p.setBrush(QColor::fromRgba(ui::withOpacity(m_accent, 0.12)));
        // Insetting by half a pixel puts the 1 px border on pixel centres, inside the widget,
        // instead of half outside it.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QHBoxLayout* m_row;
    QLabel* m_text;
    // Grey stands in until the first setAccent call.
    quint32 m_accent = 0xFF808080;
    // The session notice keeps this radius; the other two banners set 12.
    double m_radius = 10;
};

// The order matters: all fixed widgets are created first, then the signals are connected, and the
// first sync comes last, since the sync methods use the banners, title labels and full-screen
// button without null tests. Widgets that depend on the workspace or on its callbacks are made
// only when those are present, and their pointers stay null otherwise.
HomeScreen::HomeScreen(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("HomeScreen"));
    const ui::AppTheme& theme = ui::themeOf(parent ? parent : this);
    auto* page = new QVBoxLayout(this);
    m_page = page;
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // ---- the app bar ----
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("homeAppBar"));
    m_appBar->setFixedHeight(64);
    auto* bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(16, 0, 4, 0);
    bar->setSpacing(0);
    m_titleArea = new QWidget(m_appBar);
    auto* title = new QHBoxLayout(m_titleArea);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(0);
    title->addWidget(new ui::AppMark(26, false, ui::AppMarkStyle::studio, m_titleArea));
    title->addSpacing(10);
    m_brand = plainLabel(AppLocalizations::appTitle(), m_titleArea);
    m_brand->setObjectName(QStringLiteral("homeBrand"));
    m_brand->setFont(theme.text.titleLarge.font());
    title->addWidget(m_brand);
    m_slash = plainLabel(QStringLiteral("/"), m_titleArea);
    m_slash->setStyleSheet(QStringLiteral("color: %1; padding-left: 10px; padding-right: 4px;").arg(css(theme.colors.outline)));
    m_slash->setFont(theme.text.titleLarge.font());
    title->addWidget(m_slash);
    m_roomTitle = new ui::ElidedLabel(m_titleArea);
    m_roomTitle->setTextFormat(Qt::PlainText);
    m_roomTitle->setObjectName(QStringLiteral("homeRoomTitle"));
    QFont roomFont = theme.text.titleLarge.font();
    roomFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    m_roomTitle->setFont(roomFont);
    m_roomTitle->setMinimumWidth(0);
    // With the size hint ignored and a minimum width of 0, a long room name cannot widen the bar;
    // the label takes what is left and elides.
    m_roomTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(m_roomTitle, 1);
    if (m_in.workspace) {
        // Medium and larger windows: the room's title opens its actions, the presence after it.
        auto* menu = new RoomActionsMenu(*m_in.workspace, true, m_titleArea);
        // The menu may shrink below its hint but never grows past it, so the presence stays right
        // behind the title. It starts hidden, and syncTitle() decides when it shows.
        menu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        menu->hide();
        m_titleMenu = menu;
        title->addWidget(menu, 0);
        title->addSpacing(8);
        auto* presence = new PresenceStack(*m_in.workspace, m_titleArea);
        presence->hide();
        m_presence = presence;
        title->addWidget(presence, 0);
        // Only takes what nothing else wants: on phones the room's name (stretch 1) gets the whole
        // rest of the bar before it is cut.
        title->addStretch(0);
    }
    // The title gives way before the actions: it asks for no width of its own (a phone's bar holds
    // every action at 390 px), and takes what the actions leave.
    m_titleArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_titleArea, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(0);
    // Every slot gets its layout here, even if nothing fills it, so actionSlot() can hand out any
    // of them once the screen exists. The array is indexed by the ActionSlot value, so its size
    // has to match the number of enumerators.
    for (QHBoxLayout*& slot : m_slots) {
        slot = new QHBoxLayout;
        slot->setSpacing(0);
    }
    // The order on screen comes from these calls, not from the enum. The profile slot is added
    // further down, after the full-screen button, which puts it last in the bar.
    actions->addLayout(m_slots[static_cast<int>(ActionSlot::library)]);
    actions->addLayout(m_slots[static_cast<int>(ActionSlot::voice)]);
    actions->addLayout(m_slots[static_cast<int>(ActionSlot::roomActions)]);
    actions->addLayout(m_slots[static_cast<int>(ActionSlot::stage)]);
    if (m_in.workspace) {
        const RoomViewInputs& workspace = *m_in.workspace;
        if (workspace.openLibrary) {
            auto* library = new GlyphButton(ui::icons::kLibraryMusic, AppLocalizations::homeLibraryTooltip(), 24, m_appBar);
            library->setObjectName(QStringLiteral("libraryButton"));
            // Goes through m_in, which lives as long as the screen, and not through the local
            // reference above. The callback was tested when the button was created, so the click
            // does not test it again.
            connect(library, &QAbstractButton::clicked, this, [this] { m_in.workspace->openLibrary(this); });
            m_slots[static_cast<int>(ActionSlot::library)]->addWidget(library);
            m_libraryButton = library;
        }
        auto* phoneActions = new RoomActionsMenu(workspace, false, m_appBar);
        m_slots[static_cast<int>(ActionSlot::roomActions)]->addWidget(phoneActions);
        m_phoneActions = phoneActions;
        // Both forms of the stage button are built up front; syncRoomChrome() shows the first on
        // medium windows and the second when the layout is split, so a resize only switches
        // visibility.
        if (workspace.openStageView) {
            auto* stageIcon = new StageViewButton(workspace, false, m_appBar);
            m_slots[static_cast<int>(ActionSlot::stage)]->addWidget(stageIcon);
            m_stageIcon = stageIcon;
            auto* stageText = new StageViewButton(workspace, true, m_appBar);
            m_slots[static_cast<int>(ActionSlot::stage)]->addWidget(stageText);
            m_stageText = stageText;
        }
    }
    auto* fullScreen = new GlyphButton(ui::icons::kFullscreen, AppLocalizations::homeFullScreen(), 24, m_appBar);
    fullScreen->setObjectName(QStringLiteral("fullScreenToggle"));
    connect(fullScreen, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a screen without a toggle ignores the click.
        if (m_in.toggleFullScreen)
            m_in.toggleFullScreen();
    });
    m_fullScreenButton = fullScreen;
    actions->addWidget(fullScreen);
    actions->addLayout(m_slots[static_cast<int>(ActionSlot::profile)]);
    actions->addSpacing(4);
    bar->addLayout(actions);
    page->addWidget(m_appBar);

    // ---- the banners and the body ----
    m_column = new QVBoxLayout;
    // The spacing applies between visible items only: a hidden banner takes neither height nor
    // gap, and the body moves up into its place.
    m_column->setSpacing(12);
    page->addLayout(m_column, 1);

    m_heldBanner = new Banner(QStringLiteral("room-held-banner"), this);
    m_heldBanner->setMinimumHeight(48);
    m_heldBanner->setRadius(12);
    m_heldBanner->row()->addWidget(new BusyIndicator(16, m_heldBanner));
    m_heldBanner->row()->addWidget(m_heldBanner->text(), 1);
    auto* heldRetry = new QPushButton(AppLocalizations::retryNowButton(), m_heldBanner);
    // syncBanners() finds the button by this name, so both strings must be changed together.
    heldRetry->setObjectName(QStringLiteral("heldRetryNow"));
    heldRetry->setProperty("variant", QStringLiteral("text"));
    connect(heldRetry, &QPushButton::clicked, this, [this] { m_in.connection.retryNow(); });
    m_heldBanner->row()->addWidget(heldRetry);
    m_column->addWidget(m_heldBanner);

    m_noticeBanner = new Banner(QStringLiteral("sessionNotice"), this);
    auto* noticeIcon = new Glyph(ui::icons::kErrorOutline, 18, theme.colors.error, m_noticeBanner);
    // syncBanners() looks the icon up by this name and casts the result to Glyph, so the name must
    // stay on a Glyph.
    noticeIcon->setObjectName(QStringLiteral("sessionNoticeIcon"));
    m_noticeBanner->row()->addWidget(noticeIcon);
    m_noticeBanner->row()->addWidget(m_noticeBanner->text(), 1);
    auto* noticeClose = new GlyphButton(ui::icons::kClose, AppLocalizations::dismissButton(), 18, m_noticeBanner);
    noticeClose->setObjectName(QStringLiteral("sessionNoticeDismiss"));
    connect(noticeClose, &QAbstractButton::clicked, this, [this] { m_in.connection.clearError(); });
    m_noticeBanner->row()->addWidget(noticeClose);
    m_column->addWidget(m_noticeBanner);

    m_updateBanner = new Banner(QStringLiteral("updateBanner"), this);
    m_updateBanner->setRadius(12);
    auto* updateIcon = new Glyph(ui::icons::kSystemUpdate, 18, theme.accent.accentText, m_updateBanner);
    m_updateBanner->row()->addWidget(updateIcon);
    // This banner's accent is set here, not in syncBanners(), which sets the accents of the other
    // two only.
    ui::followTheme(m_updateBanner, [this, updateIcon] {
        const ui::AppTheme& now = ui::themeOf(this);
        m_updateBanner->setAccent(now.colors.primary);
        updateIcon->set(ui::icons::kSystemUpdate, now.accent.accentText);
    });
    m_updateBanner->row()->addWidget(m_updateBanner->text(), 1);
    auto* update = new QPushButton(AppLocalizations::updateButton(), m_updateBanner);
    update->setObjectName(QStringLiteral("updateStart"));
    update->setProperty("variant", QStringLiteral("text"));
    connect(update, &QPushButton::clicked, this, [this] {
        // m_updateController is a QPointer and turns null when the controller is destroyed, so a
        // click after that does nothing.
        if (m_updateController)
            startDetached(startAppUpdate(this, *m_updateController), QStringLiteral("app update"));
    });
    m_updateBanner->row()->addWidget(update);
    auto* updateClose = new GlyphButton(ui::icons::kClose, AppLocalizations::dismissButton(), 18, m_updateBanner);
    updateClose->setObjectName(QStringLiteral("updateDismiss"));
    connect(updateClose, &QAbstractButton::clicked, this, [this] {
        if (m_updateController)
            startDetached(m_updateController->dismiss(), QStringLiteral("dismiss update"));
    });
    m_updateBanner->row()->addWidget(updateClose);
    m_column->addWidget(m_updateBanner);

    // The session and the room affect body, chrome, title and banners, so they run the full sync.
    // The room list can only supply a name, the master flag only changes the held banner's text,
    // and the full-screen flag only changes its button, so those run a single step.
    connect(&m_in.connection, &StateHolder::changed, this, &HomeScreen::sync);
    connect(&m_in.room, &StateHolder::changed, this, &HomeScreen::sync);
    connect(&m_in.roomList, &StateHolder::changed, this, &HomeScreen::syncTitle);
    connect(&m_in.isMaster, &StateHolder::changed, this, &HomeScreen::syncBanners);
    // The banners' accents are theme colours.
    connect(&ui::ThemeBroadcast::instance(), &ui::ThemeBroadcast::changed, this, &HomeScreen::syncBanners);
    connect(&m_in.fullScreen, &StateHolder::changed, this, &HomeScreen::syncActions);
    connect(&m_in.appUpdate, &StateHolder::changed, this, &HomeScreen::followUpdateController);
    // The placeholder, the padding and the choice of buttons depend on the window class, so a
    // layout change needs the full sync as well.
    if (ui::AppLayoutScope* scope = ui::AppLayoutScope::of(parent ? parent : this))
        connect(scope, &ui::AppLayoutScope::changed, this, &HomeScreen::sync);
    followUpdateController();
    sync();
}

HomeScreen::~HomeScreen() = default;

QHBoxLayout* HomeScreen::actionSlot(ActionSlot slot) const
{
    return m_slots[static_cast<int>(slot)];
}

// Moves the subscription to the controller the holder has now. The old link is cut first, or a
// replaced controller that is still alive would keep refreshing the banners; on the first call the
// link is empty and disconnecting it has no effect. The banners are refreshed even when there is
// no controller, which hides the offer.
void HomeScreen::followUpdateController()
{
    disconnect(m_updateLink);
    m_updateController = m_in.appUpdate.value().get();
    if (m_updateController)
        m_updateLink = connect(m_updateController, &AppUpdateController::changed, this, &HomeScreen::syncBanners);
    syncBanners();
}

// The brand and the presence depend on exact widths, so the title is checked on every resize, even
// when the window class stays the same.
void HomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncTitle();
}

// Brings the whole screen in line with the current state and can be called at any time: when
// nothing relevant has changed the body widget stays, along with whatever it holds, and the other
// steps set the same values again.
void HomeScreen::sync()
{
    const ConnectionState& state = m_in.connection.value();
    const bool roomShown = m_in.room.value() != nullptr;
    const HomeBody body = homeBodyOf(state, roomShown);
    // The cards show the attempt and the status; they are rebuilt when those change.
    const ui::WindowClass windowClass = ui::AppLayout::of(this).windowClass;
    // A body is replaced when there is none, when its kind changes, or when a value built into it
    // is out of date. Each value counts only for its own body: going from attempt 1 to 2 renews
    // the reconnect card, while the same change leaves a room on screen alone. The window class
    // counts only for the placeholder with a workspace, whose frame differs with and without rail
    // or split.
    const bool rebuild = !m_bodyWidget || body != m_body
                         || (body == HomeBody::rejoining && m_in.workspace && m_bodyClass != windowClass)
                         || (body == HomeBody::reconnect && state.reconnectAttempt() != m_bodyAttempt)
                         || (body == HomeBody::status && state.status() != m_bodyStatus);
    if (rebuild) {
        if (m_bodyWidget) {
            // Out of the screen at once (the change may come from inside the old body, so it is
            // deleted once control returns to the event loop).
            m_column->removeWidget(m_bodyWidget);
            ui::retireWidget(m_bodyWidget);
        }
        // These describe the body about to be built and are what the next call compares against,
        // so they are stored together whichever body it is.
        m_body = body;
        m_bodyAttempt = state.reconnectAttempt();
        m_bodyStatus = state.status();
        m_bodyClass = windowClass;
        m_bodyWidget = buildBody(body);
        // An empty widget takes the place of a body that has no builder. It holds the column's
        // stretch, and keeps m_bodyWidget set so that the next sync does not build again.
        if (!m_bodyWidget)
            m_bodyWidget = new QWidget(this);
        m_column->addWidget(m_bodyWidget, 1);
        m_bodyWidget->show();
    }
    syncPadding();
    syncRoomChrome();
    syncTitle();
    syncBanners();
    syncActions();
}

// The regions are collected afresh on each Tab press, because the body and the bottom navigation
// are replaced while the screen lives. A room contributes its own regions ahead of the body as a
// whole; for any other body the cast gives null and adds none. When focusAlong finds no place to
// go, Qt's own focus order decides.
bool HomeScreen::focusNextPrevChild(bool next)
{
    QList<ui::ReadingRegion> regions{{m_appBar, true}, {m_heldBanner, false}, {m_noticeBanner, false}, {m_updateBanner, false}};
    if (auto* room = qobject_cast<RoomView*>(m_bodyWidget.data())) {
        for (QWidget* region : room->readingRegions())
            regions.append({region, false});
    }
    regions.append({m_bodyWidget, false});
    regions.append({m_bottomNav, false});
    if (ui::focusAlong(ui::readingOrderOf(this, regions), next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void HomeScreen::syncRoomChrome()
{
    // m_phoneActions is used below without a test, which holds because the constructor creates it
    // whenever there is a workspace. The library and stage buttons need a callback as well, so
    // they are tested one by one.
    if (!m_in.workspace)
        return;
    const ConnectionState& state = m_in.connection.value();
    const bool roomShown = m_in.room.value() != nullptr;
    const ui::AppLayout layout = ui::AppLayout::of(this);
    const bool phone = layout.windowClass == ui::WindowClass::phone;
    const bool room = inRoom(state, roomShown);
    const bool isRejoining = rejoining(state, roomShown);
    if (m_libraryButton)
        m_libraryButton->setVisible(state.status() == Status::ready && !roomShown && !isRejoining);
    m_phoneActions->setVisible(room && phone);
    if (m_stageIcon)
        m_stageIcon->setVisible(room && layout.windowClass == ui::WindowClass::medium);
    if (m_stageText)
        m_stageText->setVisible(room && layout.split());
    // Phones choose the room's destinations in the bottom bar, also while the room is rejoined.
    const bool nav = phone && (room || isRejoining);
    // The bar is created on demand and removed when it no longer applies. If the wanted state
    // already holds, neither branch runs, so repeated syncs keep the same bar.
    if (nav && !m_bottomNav) {
        auto* bottom = new RoomNavigation(*m_in.workspace, RoomNavigation::Form::bottomBar, this);
        m_page->addWidget(bottom);
        m_bottomNav = bottom;
    } else if (!nav && m_bottomNav) {
        m_page->removeWidget(m_bottomNav);
        ui::retireWidget(m_bottomNav);
        // The retired widget may still exist for a moment, and a QPointer clears itself only on
        // destruction. Clearing it by hand lets the next phone layout build a new bar, and stops
        // this branch from retiring the old one twice.
        m_bottomNav = nullptr;
    }
}

// The phone class is tested first, so a phone window that is also short gets the 12 px sides, not
// 20. A short window of another class gives up only its vertical margins, from 20 down to 8.
void HomeScreen::syncPadding()
{
    const ui::AppLayout layout = ui::AppLayout::of(this);
    if (layout.windowClass == ui::WindowClass::phone)
        m_column->setContentsMargins(12, 8, 12, 8);
    else if (layout.isShort)
        m_column->setContentsMargins(20, 8, 20, 8);
    else
        m_column->setContentsMargins(20, 20, 20, 20);
}

// Chooses between brand, plain room name, and title menu with presence. A room that is present
// supplies the name; while rejoining, the room list does, which may not know it yet. With no name
// at all the slash and the name are both hidden.
void HomeScreen::syncTitle()
{
    const ConnectionState& state = m_in.connection.value();
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    const bool roomShown = room != nullptr;
    const bool isRejoining = rejoining(state, roomShown);
    const bool phone = ui::AppLayout::of(this).windowClass == ui::WindowClass::phone;
    const int windowWidth = window() ? window()->width() : width();
    const bool brand = brandShown(phone, roomShown, isRejoining, windowWidth);
    const std::optional<QString> rejoiningName = isRejoining ? roomNameIn(m_in.roomList.list(), state.rejoiningRoomId()) : std::nullopt;
    const std::optional<QString> name = room ? std::optional(QString::fromStdString(room->name())) : rejoiningName;
    if (m_body == HomeBody::rejoining && m_bodyWidget) {
        // The room list may name the room only after the placeholder went up.
        if (auto* text = m_bodyWidget->findChild<QLabel*>(QStringLiteral("rejoiningText"))) {
            const QString line = rejoiningName ? AppLocalizations::roomRejoining(*rejoiningName) : AppLocalizations::rejoining();
            // Setting and announcing only on a real difference keeps the many calls, resizes among
            // them, silent.
            if (text->text() != line) {
                text->setText(line);
                text->setAccessibleName(line);
                // A live region: screen readers hear the room's name once it is known.
                if (text->isVisible()) {
                    QAccessibleEvent event(text, QAccessible::NameChanged);
                    QAccessible::updateAccessibility(&event);
                }
            }
        }
    }
    m_brand->setVisible(brand);
    // The slash separates two parts, so it needs both: the brand and a name.
    m_slash->setVisible(brand && name);
    // Outside phones the room's own title opens its actions; the presence follows when it fits.
    const bool titleMenu = m_titleMenu && room && !phone;
    m_roomTitle->setVisible(name.has_value() && !titleMenu);
    if (name && !titleMenu)
        static_cast<ui::ElidedLabel*>(m_roomTitle)->setFullText(*name);
    // The constructor creates the menu and the presence together, so this one test covers both.
    if (m_titleMenu) {
        m_titleMenu->setVisible(titleMenu);
        // The presence has stricter conditions than the menu: inRoom must hold too, and the title
        // area must be wide enough at the current text scale.
        m_presence->setVisible(titleMenu && inRoom(state, roomShown)
                               && titleShowsPresence(m_titleArea->width(), ui::systemTextScale()));
    }
}

// Each banner is handled alone, so several can be visible at once, stacked in the order the
// constructor added them. Text and colours are set only for a banner that shows; a hidden one
// keeps its old values until it is needed again.
void HomeScreen::syncBanners()
{
    const ConnectionState& state = m_in.connection.value();
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    const ui::AppTheme& theme = ui::themeOf(this);

    const bool held = heldRoom(state, room != nullptr);
    m_heldBanner->setVisible(held);
    if (held) {
        // A room can also be held while the session is ready. The text then differs and the retry
        // button is hidden.
        const bool reconnecting = state.status() != Status::ready;
        m_heldBanner->setAccent(theme.colors.tertiary);
        m_heldBanner->setMessage(heldRoomBannerText(reconnecting, m_in.isMaster.value()));
        m_heldBanner->findChild<QPushButton*>(QStringLiteral("heldRetryNow"))->setVisible(reconnecting);
    }

    const bool notice = state.lastError().has_value();
    m_noticeBanner->setVisible(notice);
    if (notice) {
        const QString message = sessionNoticeText(state, room.get());
        logErrorBannerOnce(message);
        // These are the values for the info tone, which is why its case only breaks. A warning
        // replaces accent and icon but keeps this text colour; an error replaces all three.
        quint32 accent = theme.colors.onSurfaceVariant;
        char16_t icon = ui::icons::kInfoOutline;
        quint32 textColor = theme.colors.onSurface;
        switch (state.lastNoticeTone()) {
        case AppNoticeTone::error:
            accent = theme.colors.error;
            icon = ui::icons::kErrorOutline;
            textColor = theme.colors.onErrorContainer;
            break;
        case AppNoticeTone::warning:
            accent = theme.colors.tertiary;
            icon = ui::icons::kWarning;
            break;
        case AppNoticeTone::info: break;
        }
        m_noticeBanner->setAccent(accent);
        m_noticeBanner->text()->setStyleSheet(QStringLiteral("color: %1;").arg(css(textColor)));
        static_cast<Glyph*>(m_noticeBanner->findChild<QWidget*>(QStringLiteral("sessionNoticeIcon")))->set(icon, accent);
        m_noticeBanner->setMessage(message);
    }

    const bool offer = m_updateController && m_updateController->state().showBanner();
    m_updateBanner->setVisible(offer);
    // available() is dereferenced with no test of its own, so showBanner() may be true only while
    // there is an available update.
    if (offer)
        m_updateBanner->setMessage(AppLocalizations::updateAvailable(m_updateController->state().available()->version));
}

// The icon and tooltip follow the holder, not the click, so they also fit when full screen is
// entered or left in another way. The button is hidden on phones.
void HomeScreen::syncActions()
{
    const bool phone = ui::AppLayout::of(this).windowClass == ui::WindowClass::phone;
    auto* fullScreen = static_cast<GlyphButton*>(m_fullScreenButton);
    fullScreen->setVisible(!phone);
    const bool full = m_in.fullScreen.value();
    fullScreen->setGlyph(full ? ui::icons::kFullscreenExit : ui::icons::kFullscreen);
    fullScreen->setTip(full ? AppLocalizations::homeExitFullScreen() : AppLocalizations::homeFullScreen());
}

// May return null, for a missing builder or workspace; sync() then puts an empty widget in its
// place. Each result has the screen as its parent, and sync() adds it to the column.
QWidget* HomeScreen::buildBody(HomeBody body)
{
    const ConnectionState& state = m_in.connection.value();
    switch (body) {
    case HomeBody::signIn: return m_in.signIn ? m_in.signIn(this) : nullptr;
    case HomeBody::status: return statusCard(statusCardText(state.status()));
    case HomeBody::reconnect: return reconnectCard(state.reconnectAttempt());
    case HomeBody::rejoining: return rejoiningPlaceholder();
    case HomeBody::lobby: return m_in.lobby ? m_in.lobby(this) : nullptr;
    case HomeBody::room: return m_in.workspace ? new RoomView(*m_in.workspace, this) : nullptr;
    }
    return nullptr;
}

QWidget* HomeScreen::statusCard(const QString& text)
{
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("statusCard"));
    auto* column = new QVBoxLayout(card);
    // Equal stretches above and below keep the content vertically centred.
    column->addStretch(1);
    column->addWidget(new BusyIndicator(32, card), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel* message = plainLabel(text, card);
    message->setObjectName(QStringLiteral("statusMessage"));
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    column->addStretch(1);
    return card;
}

// The attempt number is written into the card once. The card has no update path of its own: sync()
// replaces it when the number changes.
QWidget* HomeScreen::reconnectCard(int attempt)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("reconnectCard"));
    auto* column = new QVBoxLayout(card);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new BusyIndicator(32, card), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    QLabel* lost = plainLabel(AppLocalizations::homeConnectionLost(), card);
    lost->setObjectName(QStringLiteral("reconnectTitle"));
    lost->setFont(theme.text.titleMedium.font());
    lost->setAlignment(Qt::AlignCenter);
    column->addWidget(lost);
    QLabel* attemptLine = plainLabel(reconnectAttemptText(attempt), card);
    attemptLine->setObjectName(QStringLiteral("reconnectAttempt"));
    attemptLine->setAlignment(Qt::AlignCenter);
    column->addWidget(attemptLine);
    QLabel* note = plainLabel(AppLocalizations::homeRejoinedAutomatically(), card);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    column->addWidget(note);
    column->addSpacing(8);
    auto* retry = new QPushButton(AppLocalizations::retryNowButton(), card);
    retry->setObjectName(QStringLiteral("retryNow"));
    retry->setProperty("variant", QStringLiteral("outlined"));
    // The icon is drawn in a fixed colour, so it has to be made again for a new theme.
    ui::followTheme(retry, [retry] { retry->setIcon(glyphIcon(ui::icons::kRefresh, 18, ui::themeOf(retry).accent.accentText)); });
    connect(retry, &QPushButton::clicked, this, [this] { m_in.connection.retryNow(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return card;
}

// Has three shapes: the text and skeleton alone when there is no workspace or no rail, the same
// beside the rail, or the rail with split panes and the console. The layout is read once, here,
// which is why sync() rebuilds the placeholder when the window class changes.
QWidget* HomeScreen::rejoiningPlaceholder()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("rejoiningRoom"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    const ConnectionState& state = m_in.connection.value();
    // The list may not hold the room yet, so the general text is used until syncTitle() puts the
    // name in.
    const std::optional<QString> name = roomNameIn(m_in.roomList.list(), state.rejoiningRoomId());
    QLabel* text = plainLabel(name ? AppLocalizations::roomRejoining(*name) : AppLocalizations::rejoining(), frame);
    text->setObjectName(QStringLiteral("rejoiningText"));
    text->setAccessibleName(text->text());
    text->setWordWrap(true);
    // Allows two wrapped lines plus 2 px, for example 38 px at a line spacing of 18, so a long
    // room name cannot push the skeleton down further.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    column->addWidget(text);
    column->addWidget(new ui::SkeletonList(6, {0, 16, 0, 0}, frame), 1);
    const ui::AppLayout layout = ui::AppLayout::of(this);
    if (!m_in.workspace || !layout.hasRail())
        return frame;
    // The room's frame goes up before the room arrives, so nothing jumps when it does.
    auto* outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("rejoiningFrame"));
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new RoomRail(*m_in.workspace, !layout.split(), outer));
    row->addWidget(dividerLine(theme.colors.outlineVariant, true, outer));
    if (!layout.split()) {
        row->addSpacing(16);
        // Adding the frame to this row moves it from the screen to outer, so retiring outer as the
        // body takes the frame along.
        row->addWidget(frame, 1);
        return outer;
    }
    row->addWidget(new SplitPanes(m_in.workspace->rightPaneWidth, frame, new PlaybackConsoleShell(*m_in.workspace, outer), outer), 1);
    return outer;
}

} // namespace fc::screens
