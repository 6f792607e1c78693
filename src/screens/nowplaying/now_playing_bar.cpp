/*
 * Shows the room's player in a docked panel: it picks one content from the player's stage, the
 * width it gets, the window's width and the height limit, and paints a tinted rounded box behind
 * it. Player changes arrive through one selection watcher, size and input changes through the
 * event handlers and setInputs(); they lead to relayout(), except that a new song of the same kind
 * goes straight into the standing content. relayout() asks contentFor() what to show, lets
 * showContent() swap the body when the answer changed or a rebuild is forced, then sets heights
 * and the tint. The box colour takes its own path: updateTint() configures the tint builder, whose
 * signal calls updateTint() again, and animateBoxTo() blends to the result.
 */
#include "screens/nowplaying/now_playing_bar.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/break_display.h"
#include "screens/nowplaying/phone_mini.h"
#include "screens/nowplaying/transport_buttons.h"
#include "services/rest/api_client.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/retire_widget.h"
#include "ui/theme/motion.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace fc::screens {

using audio::PlayerState;
using l10n::AppLocalizations;

namespace {

// Also the height of the break slot when its tier has no minimum of its own; see relayout().
constexpr int kEmptyBarRowHeight = 52;

// The hint of the empty stage: a note tile, the text and "Dismiss".
class EmptyBarHint final : public QWidget {
public:
    EmptyBarHint(std::function<void()> onDismiss, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("nowPlayingEmpty"));
        setFixedHeight(kEmptyBarRowHeight);
        const ui::AppTheme& theme = ui::themeOf(this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // This child stays empty and only reserves a place in the row. paintEvent() of the parent
        // draws the rounded square and the note there, and they show through because a plain child
        // paints nothing itself.
        auto* tile = new QWidget(this);
        tile->setFixedSize(38, 38);
        row->addWidget(tile, 0, Qt::AlignVCenter);
        m_tile = tile;
        row->addSpacing(12);
        auto* text = new QLabel(AppLocalizations::nowPlayingEmptyHint(), this);
        text->setObjectName(QStringLiteral("nowPlayingEmptyText"));
        text->setFont(theme.text.bodyMedium.font(ui::textScaleOf(text)));
        text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(theme.colors.onSurfaceVariant).name()));
        // The text's own width is ignored, so a long translation cannot force the bar wider; the
        // label takes what the tile and the button leave.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1, Qt::AlignVCenter);
        auto* dismiss = new TransportIconButton({.tooltip = AppLocalizations::dismissButton(),
                                                 .onPressed = std::move(onDismiss),
                                                 .icon = ui::icons::kClose,
                                                 .color = theme.colors.onSurfaceVariant,
                                                 .size = 40,
                                                 .iconSize = 18},
                                                this);
        dismiss->setObjectName(QStringLiteral("nowPlayingDismiss"));
        row->addWidget(dismiss, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::ColorScheme& colors = ui::themeOf(this).colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile = m_tile->geometry();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(colors.surfaceContainerHighest));
        painter.drawRoundedRect(tile, 8, 8);
        ui::paintIcon(painter, tile, ui::icons::kMusicNote, 20, colors.onSurfaceVariant);
    }

private:
    QWidget* m_tile = nullptr;
};

// Mixes each channel, alpha included, on a straight line and rounds it: 100 towards 200 at t =
// 0.25 gives 125. At t = 0 the result is a, at t = 1 it is b. Keep t within 0 to 1, since QColor
// takes no channel outside 0 to 255.
quint32 mixBoxColor(quint32 a, quint32 b, double t)
{
    const QColor from = QColor::fromRgba(a);
    const QColor to = QColor::fromRgba(b);
    auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()))
        .rgba();
}

} // namespace

NowPlayingBar::NowPlayingBar(BarServices services, NowPlayingHintDismissedNotifier& hintDismissed, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_hintDismissed(hintDismissed)
    , m_tint(new ui::AmbientTintBuilder(nullptr, this))
{
    setObjectName(QStringLiteral("nowPlayingBar"));
    setAccessibleName(AppLocalizations::nowPlayingBarLabel());
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // Maximum makes the size hint the upper limit of the height: the bar may shrink but does not
    // take spare room from its neighbours.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &NowPlayingBar::updateTint);
    // One watcher for the stage and the entry: a song after nothing or a break changes both at
    // once, and the new layout is built once for it.
    watchPlayerSelection<BarSelection>(
        this, m_services.player,
        [](const PlayerState& state) {
            // The position is left out on purpose: a tick alone yields an equal selection and so
            // asks for no new layout.
            return BarSelection{barStageOf(state), ActiveSelection{state.item(), state.support(), speedAdjustable(state)}};
        },
        [this](const BarSelection& next) {
            const ActiveSelection before = std::exchange(m_selection, next.active);
            // The first selection has to build even when it equals the defaults. With an idle
            // player the stage is empty, just like the initial m_stage, and without m_selected the
            // hint would not be built from here.
            if (!std::exchange(m_selected, true) || next.stage != m_stage) {
                m_stage = next.stage;
                relayout(true);
                return;
            }
            if (m_stage != BarStage::track || before == next.active)
                return;
            const ActiveSelection& selection = next.active;
            // A new item of the same kind keeps the layout and switches its song row.
            if ((m_active || m_mini) && before.support == selection.support && before.adjustable == selection.adjustable
                && selection.item) {
                const ActiveSong song{selection.item, selection.item->track(), selection.support, selection.adjustable, httpBase()};
                if (m_active)
                    m_active->setSong(song);
                else
                    m_mini->setSong(song);
                // This path skips relayout(), which otherwise refreshes the tint, so the new
                // song's cover and seed have to be passed on here.
                updateTint();
                return;
            }
            // Reached when the support kind or the speed flag differs, or when no song layout
            // stands. The layouts take both values while they are built, so setSong() could not
            // bring them up to date.
            relayout(true);
        });
    // No forced rebuild is needed: in the empty stage contentFor() now answers differently, and in
    // the other stages the hint plays no part.
    connect(&m_hintDismissed, &StateHolder::changed, this, [this] { relayout(); });
    // The HTTP base is copied into the song when the content is built, so a new address needs a
    // rebuild although the kind of content stays the same.
    connect(&m_services.serverUrl, &StateHolder::changed, this, [this] { relayout(true); });
}

// Defined here because the header only declares ui::Animation, and destroying the unique_ptr needs
// the full type.
NowPlayingBar::~NowPlayingBar() = default;

// Equal inputs change nothing, so this may be called on every layout pass. A change of wide forces
// a rebuild; search and the height limit rebuild only when contentFor() picks other content.
void NowPlayingBar::setInputs(NowPlayingBarInputs inputs)
{
    if (inputs == m_inputs)
        return;
    const bool wideChanged = inputs.wide != m_inputs.wide;
    m_inputs = inputs;
    relayout(wideChanged);
}

std::optional<QString> NowPlayingBar::httpBase() const
{
    const QString address = m_services.serverUrl.value();
    if (address.isEmpty())
        return std::nullopt;
    return wsUrlToHttpBase(address);
}

// Returns a copy in which openPlayer leads to this bar's own hook. The hook captures the bar, so
// it must not be called after the bar is destroyed.
BarServices NowPlayingBar::services()
{
    BarServices services = m_services;
    // The hook may be set after the break bar was built.
    services.openPlayer = [this] {
        // The break bar has no cover to fly.
        if (m_openPlayer)
            m_openPlayer(std::nullopt);
    };
    return services;
}

// Until the bar has a parent, window() is the bar itself and this is its own width; showEvent()
// lays out again once the real window is known.
double NowPlayingBar::windowWidth() const
{
    return window()->width();
}

BarPadding NowPlayingBar::padding() const
{
    return barPaddingFor(isSearchCompact(m_inputs.wide, m_inputs.search), isPhoneBar(m_inputs.wide, windowWidth()));
}

// The order of the tests decides. A break asks for the phone form before the search form, while a
// song asks for search first: when both conditions hold, a break gives phoneSpacer and a song
// gives searchCompact. The dismissed hint counts only in the empty stage, where it hides the bar.
BarContent NowPlayingBar::contentFor(double contentWidth) const
{
    switch (m_stage) {
    case BarStage::empty:
        return m_hintDismissed.value() ? BarContent::hidden : BarContent::empty;
    case BarStage::spacer:
        if (isPhoneBar(m_inputs.wide, windowWidth()))
            return BarContent::phoneSpacer;
        if (isSearchCompact(m_inputs.wide, m_inputs.search))
            return BarContent::compactSpacer;
        // A slot too short for the compact tier shows the phone break bar as well.
        if (trackTierFor(m_inputs.wide, windowWidth() < kPhoneWindowBelow, contentWidth, m_inputs.maxHeight)
            == TrackTier::mini)
            return BarContent::phoneSpacer;
        return BarContent::breakSlot;
    case BarStage::track:
        break;
    }
    if (isSearchCompact(m_inputs.wide, m_inputs.search))
        return BarContent::searchCompact;
    switch (trackTierFor(m_inputs.wide, windowWidth() < kPhoneWindowBelow, contentWidth, m_inputs.maxHeight)) {
    case TrackTier::hero:
        return BarContent::hero;
    case TrackTier::compact:
        return BarContent::compact;
    case TrackTier::mini:
        break;
    }
    return BarContent::mini;
}

void NowPlayingBar::relayout(bool rebuild)
{
    const BarPadding pad = padding();
    layout()->setContentsMargins(pad.horizontal, pad.vertical, pad.horizontal, pad.vertical);
    // The tiers are chosen by the width inside the padding: a bar 400 wide with a horizontal
    // padding of 16 offers 368.
    const double contentWidth = width() - 2.0 * pad.horizontal;
    const BarContent next = contentFor(contentWidth);
    if (rebuild || next != m_content)
        showContent(next);
    // The slot follows the width even when the layout stays (compact: 228 from 520, else 280).
    if (m_body) {
        std::optional<double> least;
        if (next == BarContent::hero)
            least = tierMinContentHeight(TrackTier::hero, contentWidth);
        else if (next == BarContent::compact)
            least = tierMinContentHeight(TrackTier::compact, contentWidth);
        else if (next == BarContent::breakSlot) {
            // The break display is exactly the slot's height, whatever it holds.
            const TrackTier tier = trackTierFor(m_inputs.wide, windowWidth() < kPhoneWindowBelow, contentWidth, m_inputs.maxHeight);
            const double slot = tierMinContentHeight(tier, contentWidth).value_or(kEmptyBarRowHeight);
            // The cast holds because m_content equals next at this point, whether or not
            // showContent() just ran, and breakSlot is always built as a BreakSlot.
            static_cast<BreakSlot*>(m_body.data())->setSlotHeight(static_cast<int>(slot));
        }
        // Content without a minimum of its own gets 0. The break slot is left out because its
        // height was set just above.
        if (next != BarContent::breakSlot)
            m_body->setMinimumHeight(least ? static_cast<int>(*least) : 0);
    }
    updateTint();
    update();
}

void NowPlayingBar::showContent(BarContent content)
{
    ++m_rebuilds;
    // The change may come from inside the old content (the hint's own close button).
    ui::retireWidget(m_body);
    // A QPointer clears itself only when its widget is destroyed, and the retired body may live on
    // for a while, so both are cleared by hand.
    m_active = nullptr;
    m_mini = nullptr;
    m_content = content;
    QWidget* body = nullptr;
    // The copy with the bar's hook, not m_services. The local name hides the method, hence this->.
    const BarServices services = this->services();
    const PlayerState& state = m_services.player.value();
    const ActiveSong song{state.item(), state.item() ? state.item()->track() : nullptr, state.support(), speedAdjustable(state),
                          httpBase()};
    switch (content) {
    case BarContent::hidden:
        break;
    case BarContent::empty:
        body = new EmptyBarHint([this] { m_hintDismissed.dismiss(); }, this);
        break;
    case BarContent::hero:
        body = m_active = new ActiveLayout(services, ActiveLayoutKind::hero, song, this);
        break;
    case BarContent::compact:
        body = m_active = new ActiveLayout(services, ActiveLayoutKind::compact, song, this);
        break;
    case BarContent::searchCompact:
        body = m_active = new ActiveLayout(services, ActiveLayoutKind::searchCompact, song, this);
        break;
    case BarContent::mini:
        body = m_mini = new PhoneMiniActive(services, song,
                                            [this](std::optional<QRectF> coverFrom) {
                                                if (m_openPlayer)
                                                    m_openPlayer(coverFrom);
                                            },
                                            this);
        break;
    case BarContent::breakSlot:
        body = new BreakSlot(services, this);
        break;
    case BarContent::compactSpacer:
        body = new CompactSpacerContent(services, this);
        break;
    case BarContent::phoneSpacer:
        body = new PhoneMiniSpacerContent(services, this);
        break;
    }
    m_body = body;
    if (body) {
        layout()->addWidget(body);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        body->show();
        // Lifts the limit of 0 that the hidden state sets; without this the bar would stay flat
        // after its first hiding.
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setMaximumHeight(0);
    }
    updateGeometry();
}

void NowPlayingBar::updateTint()
{
    // The wide bar paints no box, so there is nothing to tint. The last colour is kept, and the
    // blend starts from it if the bar turns narrow later.
    if (m_inputs.wide)
        return;
    const PlayerState& state = m_services.player.value();
    const bool tinted = barUsesTint(m_stage);
    const protocol::Track* song = state.item() ? state.item()->track().get() : nullptr;
    std::optional<QString> cover;
    if (tinted && song && song->coverUrl())
        cover = QString::fromStdString(*song->coverUrl());
    // A stage without tint passes neither cover nor seed, and the box then goes to the plain
    // surface colour.
    m_tint->configure(cover, tinted ? ui::queueItemColorSeed(state.item().get()) : std::nullopt, httpBase());
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    const quint32 surface = colors.surfaceContainer ? colors.surfaceContainer : colors.surface;
    animateBoxTo(barBoxColor(tinted ? m_tint->tint() : std::nullopt, surface));
}

// The first colour is set at once, since there is nothing to blend from. An unchanged target
// returns early, which matters because every resize ends up here and would otherwise restart the
// blend. A new target in mid-blend starts from the colour now on screen: halfway from A to B, a
// switch to C runs from that midpoint without a jump.
void NowPlayingBar::animateBoxTo(quint32 color)
{
    if (!m_boxKnown) {
        m_boxKnown = true;
        m_boxColor = m_boxTo = color;
        update();
        return;
    }
    if (color == m_boxTo)
        return;
    m_boxFrom = m_boxColor;
    m_boxTo = color;
    m_boxAnimation = m_services.driver.animate(kTintDuration, ui::Easing::easeInOutCubic, [this](double t) {
        m_boxColor = mixBoxColor(m_boxFrom, m_boxTo, t);
        update();
    });
}

std::optional<quint32> NowPlayingBar::boxColor() const
{
    if (m_inputs.wide || m_content == BarContent::hidden)
        return std::nullopt;
    return m_boxColor;
}

// The layout keeps its padding even with no content, so the inherited hint would still ask for
// some height; a hidden bar has to report zero.
QSize NowPlayingBar::sizeHint() const
{
    if (m_content == BarContent::hidden)
        return {0, 0};
    return QWidget::sizeHint();
}

QSize NowPlayingBar::minimumSizeHint() const
{
    if (m_content == BarContent::hidden)
        return {0, 0};
    return QWidget::minimumSizeHint();
}

void NowPlayingBar::paintEvent(QPaintEvent*)
{
    const std::optional<quint32> color = boxColor();
    if (!color)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(*color));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void NowPlayingBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NowPlayingBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The phone flag and the tier compare the whole window's width.
    if (window() != this && m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    relayout();
}

// The window can cross a width limit while the bar keeps its size, so resizeEvent() alone would
// miss it. The event is only observed and goes on to the window.
bool NowPlayingBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace fc::screens
