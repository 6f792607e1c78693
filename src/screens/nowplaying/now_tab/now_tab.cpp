/*
 * Builds the now-playing page and paints a soft coloured glow behind it. Player state takes two
 * paths: whether an item exists decides which widgets NowBody creates, while the item's cover and
 * colour seed go through the tint builder to followTint, which animates the wash and the glow.
 * NowBody rebuilds its whole page when the layout class or the item's presence changes, and
 * otherwise leaves it to Qt's layouts. The tint, once animated, is published through m_wash, which
 * the headline also receives. Hiding the tab ends running animations at their final values, so it
 * reappears already settled.
 */
#include "screens/nowplaying/now_tab/now_tab.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/retire_widget.h"
#include "ui/playback/keep_awake.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QBoxLayout>
#include <QPainter>
#include <QRadialGradient>

// The tab and its body, which picks the idle panel or the playing layout; the widgets live in
// now_tab_header.cpp, now_tab_clock.cpp and now_tab_controls.cpp.

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr int kMaxBodyWidth = 600;
constexpr int kSidePadding = 16;

// The null test comes first because the later tests dereference the item. Spacers and items
// without a track yield no seed, which is a distinct value in the tint selection below.
std::optional<QString> colorSeedOf(const protocol::Ptr<protocol::QueueItem>& item)
{
    if (!item || item->kind() == protocol::QueueItemKind::spacer || !item->track())
        return std::nullopt;
    return ui::queueItemColorSeed(item.get());
}

} // namespace

// ---- NowBody ----

NowBody::NowBody(NowTabInputs& inputs, const AudioDeviceHolder& device, const StageWash& wash, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_device(device)
    , m_wash(wash)
{
    setObjectName(QStringLiteral("nowBody"));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    // The selection is just whether an item exists, so moving from one track to the next does not
    // by itself change it or call for a rebuild.
    watchPlayerSelection<bool>(
        this, inputs.player, [](const audio::PlayerState& s) { return s.item() != nullptr; },
        [this](const bool& has) {
            m_hasItem = has;
            relayout();
        });
}

void NowBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Runs on each resize and on each change of item presence, so it has to be cheap when nothing
// structural changed. The layout is a function of width, height and text scale; two sizes that map
// to an equal layout keep the existing page.
void NowBody::relayout()
{
    const NowLayout layout = nowLayoutOf(width(), height(), ui::textScaleOf(this));
    // m_clock exists only in a page built with an item, so it records which variant is on screen.
    // For example, when an item arrives at an unchanged size, m_hasItem is true and m_clock is
    // null, which forces a build.
    const bool rebuild = !m_built || layout != m_layout || m_hasItem != bool(m_clock);
    m_layout = layout;
    if (rebuild)
        build();
}

void NowBody::build()
{
    m_built = true;
    ++m_rebuilds;
    if (m_page) {
        // The old page may be inside one of its own handlers (a transport press that ended the
        // queue): it goes once control returns.
        ui::retireWidget(m_page);
        m_page = nullptr;
    }
    const bool compact = m_layout.compact;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("nowScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#nowScroll, QScrollArea#nowScroll > QWidget > QWidget { background: transparent; }"));
    m_page = scroll;
    // The cast relies on the constructor having installed a QVBoxLayout on this widget.
    static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(scroll);

    // The column, at most 600 wide, at the top centre.
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    auto* columnWidget = new QWidget(holder);
    // In a page 1000 wide, the two 16 margins leave 968; the column stops at 600 and the remaining
    // 368 is split into 184 on each side. At 400 wide the column takes all 368.
    columnWidget->setMaximumWidth(kMaxBodyWidth);
    // The column takes the width up to its limit; the space beyond it goes to both sides.
    outer->addStretch(0);
    outer->addWidget(columnWidget, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new NowHeader(m_in, m_device, columnWidget);
    column->addWidget(m_header);

    // The content block.
    auto* content = new QWidget(columnWidget);
    content->setObjectName(QStringLiteral("nowContent"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // These still point into the retired page, so they are cleared before either branch fills its
    // own set. The idle branch must leave m_clock null, since relayout reads it to tell the
    // variants apart.
    m_headline = nullptr;
    m_plan = nullptr;
    m_clock = nullptr;
    m_tempo = nullptr;
    m_transport = nullptr;
    m_status = nullptr;
    m_upNext = nullptr;
    m_idle = nullptr;
    if (m_hasItem) {
        m_headline = new NowHeadline(m_in, m_device, m_wash, compact, content);
        m_plan = new NowPlanLine(m_in, content);
        m_clock = new NowClock(m_in, compact, content);
        m_tempo = new NowTempo(m_in, m_device, compact, content);
        contentColumn->addWidget(m_headline);
        contentColumn->addWidget(m_plan);
        contentColumn->addSpacing(compact ? 12 : 20);
        contentColumn->addWidget(m_clock);
        contentColumn->addWidget(m_tempo);
    } else {
        m_idle = new NowIdle(m_in, m_device, content);
        contentColumn->addWidget(m_idle);
    }

    // The bottom block.
    auto* bottom = new QWidget(columnWidget);
    bottom->setObjectName(QStringLiteral("nowBottom"));
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    bottomColumn->setSpacing(0);
    if (m_hasItem) {
        bottomColumn->addSpacing(compact ? 8 : 12);
        m_transport = new NowTransport(m_in, m_device, compact, bottom);
        bottomColumn->addWidget(m_transport, 0, Qt::AlignHCenter);
        m_status = new StageStatusLine({m_device, m_in.isMaster, m_in.player, m_in.roomPlayback, m_in.youtube, m_in.connection},
                                       true, bottom);
        bottomColumn->addWidget(m_status, 0, Qt::AlignHCenter);
        m_upNext = new NowUpNext(m_in, bottom);
        bottomColumn->addWidget(m_upNext);
    }
    // The chip factory is optional and may also return null; in both cases neither the chips nor
    // the spacing above them is added. With an item playing it is asked for the next mode,
    // otherwise for the start mode.
    m_chips = m_in.danceChips ? m_in.danceChips(m_hasItem ? DanceChipMode::next : DanceChipMode::start, bottom) : nullptr;
    if (m_chips) {
        bottomColumn->addSpacing(12);
        bottomColumn->addWidget(m_chips);
    }

    // The two arrangements differ in what scrolls. With fill, the outer scroll bar is off and a
    // nested scroll area holds the content; without it, header, content and bottom block scroll
    // together as one page.
    if (m_layout.fill) {
        // The header and the bottom block stay in place; the content is centred in the height
        // between them and scrolls by itself when it does not fit.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* middle = new QScrollArea(columnWidget);
        middle->setObjectName(QStringLiteral("nowMiddle"));
        middle->setFrameShape(QFrame::NoFrame);
        middle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        middle->setWidgetResizable(true);
        middle->viewport()->setAutoFillBackground(false);
        middle->setStyleSheet(QStringLiteral("QScrollArea#nowMiddle, QScrollArea#nowMiddle > QWidget > QWidget { background: transparent; }"));
        auto* centred = new QWidget;
        auto* centring = new QVBoxLayout(centred);
        centring->setContentsMargins(0, 0, 0, 0);
        centring->addStretch(1);
        // Content was created under the column widget and moves into the inner scroll area here;
        // equal stretches above and below keep it centred while there is spare height.
        content->setParent(centred);
        centring->addWidget(content);
        centring->addStretch(1);
        middle->setWidget(centred);
        // QScrollArea::setWidget turns on the widget's background filling, so this has to follow
        // it, or the glow behind the page would be covered.
        centred->setAutoFillBackground(false);
        // The stretch of 1 gives the middle all height left over by the header and the bottom
        // block.
        column->addWidget(middle, 1);
        column->addWidget(bottom);
        column->addSpacing(8);
    } else {
        column->addSpacing(8);
        column->addWidget(content);
        column->addWidget(bottom);
        column->addSpacing(12);
        // Takes up spare height at the end, so a short page stays at the top instead of spreading
        // out.
        column->addStretch(1);
    }
    // Set once the holder's layout is complete, as QScrollArea requires the layout to exist before
    // the widget is handed over. The background flag is cleared again afterwards for the same
    // reason as in the inner area.
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    if (m_layout.fill)
        holder->setMinimumHeight(0);
    // A child created under an already visible parent starts hidden, which is the case on a
    // rebuild.
    scroll->show();
}

// ---- NowTab ----

NowTab::NowTab(NowTabInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_device(watchAudioDevice(m_in.connection, m_in.room))
    , m_tint(new ui::AmbientTintBuilder(nullptr, this))
{
    setObjectName(QStringLiteral("NowTab"));
    setAccessibleName(AppLocalizations::nowTabLabel());
    m_body = new NowBody(m_in, *m_device, m_wash);
    m_keepAwake = new ui::KeepAwake(m_in.keepAwake, false, m_body, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_keepAwake);

    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &NowTab::followTint);
    // The values that decide the tint. Equality over all three lets player changes that leave them
    // alone be told apart from those that need a new tint.
    struct TintSource {
        bool hasItem;
        std::optional<QString> cover;
        std::optional<QString> seed;
        bool operator==(const TintSource&) const = default;
    };
    // Calls followTint itself besides relying on tintChanged, because m_hasItem can change the
    // target even when the builder's tint stays the same. It also runs when the server address
    // changes, since the cover is resolved against it.
    auto configure = [this] {
        const auto& item = m_in.player.value().item();
        m_hasItem = item != nullptr;
        m_tint->configure(coverUrlOf(item), colorSeedOf(item), httpBaseOf(m_in.serverUrl));
        followTint();
    };
    watchPlayerSelection<TintSource>(
        this, m_in.player,
        [](const audio::PlayerState& s) { return TintSource{s.item() != nullptr, coverUrlOf(s.item()), colorSeedOf(s.item())}; },
        [configure](const TintSource&) { configure(); });
    connect(&m_in.serverUrl, &StateHolder::changed, this, configure);
    connect(&m_in.room, &StateHolder::changed, this, &NowTab::followShown);
    connect(&m_in.destination, &StateHolder::changed, this, &NowTab::followShown);
    // The connections report later changes only, so the starting state is applied here.
    followShown();
}

NowTab::~NowTab() = default;

void NowTab::followShown()
{
    // Awake while the Now tab is the shown destination of a room.
    m_keepAwake->setKeepAwakeEnabled(m_in.destination.value() == RoomDestination::now && m_in.room.value() != nullptr);
}

bool NowTab::animating() const
{
    return (m_washAnimation && m_washAnimation->isRunning()) || (m_glowAnimation && m_glowAnimation->isRunning());
}

// Behind another tab (the stack hides the pages it does not show) nobody sees the wash move.
bool NowTab::unseen() const
{
    // The second test covers a page that was explicitly hidden before it was ever shown and so got
    // no hide event. A new widget that is merely not shown yet is hidden too, but lacks the
    // explicit flag and does not count as unseen.
    return m_hidden || (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void NowTab::showEvent(QShowEvent* event)
{
    m_hidden = false;
    QWidget::showEvent(event);
}

void NowTab::hideEvent(QHideEvent* event)
{
    // Set before the animations are finished, so a tint that arrives while the tab is hidden is
    // applied without animating.
    m_hidden = true;
    finishAnimations();
    QWidget::hideEvent(event);
}

void NowTab::followTint()
{
    const std::optional<quint32> target = m_hasItem ? m_tint->tint() : std::nullopt;
    const quint32 surface = ui::themeOf(this).colors.surface;
    // A target is made opaque, so 0x00336699 becomes 0xff336699. Without one the end is the
    // surface colour at zero alpha, so the colour fades out towards the surface rather than
    // through black.
    const quint32 end = target ? (*target | 0xff000000u) : (surface & 0x00ffffffu);
    // Unseen, the wash and the glow take their new colours at once, as with reduced motion.
    const bool reduce = ui::reduceMotionOf(this) || unseen();
    // Repeated calls with the same outcome stop here; otherwise each one would restart the wash's
    // three seconds.
    if (m_colorKnown && target == m_target && end == m_to)
        return;
    // Read before m_target is overwritten, as the glow below needs to know whether a target
    // appeared or vanished.
    const bool hadTarget = m_target.has_value();
    m_target = target;
    if (!m_colorKnown) {
        m_colorKnown = true;
        m_glowColor = surface & 0x00ffffffu;
    }
    // Starting from the colour now shown lets a new tint take over a wash in midway without a
    // jump.
    m_from = m_glowColor;
    m_to = end;
    // The wash moves towards the target over 3 s.
    m_washAnimation = m_in.animations.animate(reduce ? Millis(0) : kNowWashDuration, ui::Easing::linear, [this](double t) {
        m_glowColor = ui::lerpArgb(m_from, m_to, nowEaseInOut(t));
        // When the target is gone, the published tint becomes empty from the first frame, while
        // the painted glow still fades out with its own colour and opacity.
        setCurrent(m_target ? std::optional<quint32>(m_glowColor) : std::nullopt);
        update();
    });
    // The glow shows while there is a target.
    if (hadTarget != target.has_value() || !m_glowAnimation) {
        m_glowFrom = m_glowOpacity;
        m_glowTo = target ? 1 : 0;
        m_glowAnimation = m_in.animations.animate(reduce ? Millis(0) : kNowGlowFade, ui::Easing::easeInOutCubic, [this](double t) {
            m_glowOpacity = m_glowFrom + (m_glowTo - m_glowFrom) * t;
            update();
        });
    }
}

// Brings a moving wash and glow to where they were going, without further frames.
void NowTab::finishAnimations()
{
    if (m_washAnimation && m_washAnimation->isRunning()) {
        // The wash handle can be dropped because followTint starts a new wash whether or not one
        // exists.
        m_washAnimation.reset();
        m_glowColor = m_to;
        setCurrent(m_target ? std::optional<quint32>(m_glowColor) : std::nullopt);
    }
    if (m_glowAnimation && m_glowAnimation->isRunning()) {
        // Kept (finished) rather than dropped: a later tint starts the glow's fade only on a change.
        m_glowAnimation = m_in.animations.animate(Millis(0), ui::Easing::linear, [this](double) { m_glowOpacity = m_glowTo; });
    }
    update();
}

void NowTab::setCurrent(std::optional<quint32> tint)
{
    const quint32 surface = ui::themeOf(this).colors.surface;
    m_wash.set(tint, stageWashedSurface(tint, surface));
}

void NowTab::paintEvent(QPaintEvent*)
{
    if (m_glowOpacity <= 0)
        return;
    const GlowOrb orb = glowOrbOf(width(), height());
    // Written as a negated comparison so that a radius that is not a number is rejected along with
    // zero and negative ones.
    if (!(orb.radius > 0))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_glowOpacity);
    // Alpha is forced to opaque because m_glowColor may be partly transparent during a fade;
    // strength comes from the stops and the painter's opacity. At opacity 0.5 the centre is drawn
    // at 0.3 × 0.5 = 0.15.
    QColor color = colorOf(m_glowColor | 0xff000000u);
    QRadialGradient gradient(orb.center, orb.radius);
    color.setAlphaF(0.3f);
    gradient.setColorAt(0, color);
    color.setAlphaF(0.135f);
    gradient.setColorAt(0.45, color);
    color.setAlphaF(0);
    gradient.setColorAt(1, color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(orb.center, orb.radius, orb.radius);
}

QWidget* makeNowTab(NowTabInputs inputs, QWidget* parent)
{
    // A given parent owns the tab and deletes it; with a null parent that falls to the caller.
    return new NowTab(std::move(inputs), parent);
}

} // namespace fc::screens
