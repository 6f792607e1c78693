/*
 * Shows which device sounds, what plays and how it fits the plan, mostly as text the widgets paint
 * themselves. Signals from the player, device and room lead to refresh(), which stores a model or
 * text built by a free function; paintEvent() then draws from that stored result. The headline
 * gets its row positions from linesFor(), which its height, the placing of its swap button and its
 * painting share, so the three agree for a given width. Menu choices and the audio handoff run as
 * detached coroutines, because they wait for the user.
 */
#include "screens/nowplaying/now_tab/now_tab.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/dances/social_status_pill.h"
#include "screens/home/audio_handoff.h"
#include "screens/nowplaying/now_tab/now_tab_parts.h"
#include "screens/nowplaying/player_selection.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/notices.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

// The top of the Now tab: the header with the audio line or the social pill and the "More" menu,
// the headline of what plays with its swap button, and the plan line.

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// Both cast variants share one glyph. The switch has no default, so a compiler can warn about an
// enumerator left out; the last return covers a value outside the enum.
char16_t headerGlyph(NowHeaderLine::Icon icon)
{
    switch (icon) {
    case NowHeaderLine::Icon::sync: return ui::icons::kSync;
    case NowHeaderLine::Icon::speaker: return ui::icons::kSpeaker;
    case NowHeaderLine::Icon::cast:
    case NowHeaderLine::Icon::castOutlined: return ui::icons::kCast;
    }
    return ui::icons::kCast;
}

} // namespace

// ---- NowHeader ----

NowHeader::NowHeader(NowTabInputs& inputs, const AudioDeviceHolder& device, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_device(device)
    , m_socialRunning(SocialStatusPill::watchRunning(inputs.room, this))
{
    setObjectName(QStringLiteral("nowHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_pill = new SocialStatusPill({inputs.room, inputs.socials, inputs.connection}, this);
    m_pill->setObjectName(QStringLiteral("nowSocialPill"));
    row->addWidget(m_pill, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch pushes the "More" button to the right edge. The audio line has no widget of its
    // own: it is painted into the space to the left of that button.
    row->addStretch(1);
    auto* more = new ui::GlyphButton(ui::icons::kMoreVert, AppLocalizations::nowMore(), 24, this);
    more->setObjectName(QStringLiteral("now-more"));
    more->setFixedSize(48, 48);
    m_more = more;
    row->addWidget(m_more, 0, Qt::AlignVCenter);
    connect(m_more, &QAbstractButton::clicked, this, &NowHeader::openMenu);
    connect(&device, &StateHolder::changed, this, &NowHeader::refresh);
    connect(m_socialRunning, &StateHolder::changed, this, &NowHeader::refresh);
    // Reduces the player to one flag, so the header is refreshed when playback starts or stops and
    // not on each position change. The flag is stored because device and social changes rerun
    // refresh() too.
    watchPlayerSelection<bool>(
        this, inputs.player, [](const audio::PlayerState& s) { return s.item() != nullptr && s.playing(); },
        [this](const bool& plays) {
            m_plays = plays;
            refresh();
        });
}

// Worked out from the current holders on each call, so refresh() and paintEvent() apply the same
// rule without a cached flag.
bool NowHeader::showsPill() const
{
    return nowHeaderShowsPill(m_device.value(), m_socialRunning->value());
}

void NowHeader::refresh()
{
    const NowHeaderLine line = nowHeaderLineOf(m_device.value(), m_plays);
    const bool pill = showsPill();
    m_pill->setVisible(pill);
    m_line = line;
    // With the pill visible the audio line is not painted, so the header must not announce it
    // either.
    setAccessibleName(pill ? QString() : line.text);
    update();
}

QSize NowHeader::sizeHint() const
{
    return {320, 48};
}

void NowHeader::paintEvent(QPaintEvent*)
{
    if (showsPill())
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const quint32 color = theme.colors.onSurfaceVariant;
    const QRectF icon(0, (height() - 16) / 2.0, 16, 16);
    ui::paintIcon(painter, icon, headerGlyph(m_line.icon), 16, color);
    const QFont font = styled(theme.text.labelLarge, 500).font(ui::textScaleOf(this));
    painter.setFont(font);
    painter.setPen(colorOf(color));
    const double left = 16 + 8;
    // The line ends 8 before the "More" button and is cut with an ellipsis. At width 320 that
    // button starts at 272, so 272 - 8 - 24 = 240 remain; a very narrow header gives 0, not a
    // negative width.
    const double available = std::max(0.0, double(m_more->x() - 8) - left);
    painter.drawText(QRectF(left, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     ui::elidedLine(QFontMetricsF(font), m_line.text, available));
}

// Evaluated when the menu opens, so the offer to take the audio matches the room and connection of
// that moment.
std::vector<NowMenuAction> NowHeader::menuActions() const
{
    return nowMenuActions(nowMayTakeAudio(m_in.room.value().get(), m_in.connection.value().connId()));
}

void NowHeader::openMenu()
{
    QList<ui::AppMenuItem> items;
    for (NowMenuAction action : menuActions()) {
        if (action == NowMenuAction::playHere)
            items << ui::AppMenuItem{.label = AppLocalizations::playAudioHere(), .value = int(action), .icon = ui::icons::kSpeaker};
        else
            items << ui::AppMenuItem{.label = AppLocalizations::nowStageView(), .value = int(action), .icon = ui::icons::kSlideshow};
    }
    // The header can be destroyed while the menu is open, hence the QPointer. Header and list are
    // parameters, not captures: a coroutine copies its parameters into its frame, while this
    // lambda object is gone once openMenu() returns.
    auto choose = [](QPointer<NowHeader> header, QList<ui::AppMenuItem> list) -> QCoro::Task<> {
        const std::optional<QVariant> chosen = co_await ui::showAppMenu(header->m_more, std::move(list));
        // An empty result means nothing was chosen. The value is the action that was stored as an
        // int when the items were built.
        if (chosen && header)
            header->run(static_cast<NowMenuAction>(chosen->toInt()));
    };
    startDetached(choose(QPointer<NowHeader>(this), std::move(items)), QStringLiteral("now menu"));
}

void NowHeader::run(NowMenuAction action)
{
    QWidget* context = window();
    switch (action) {
    case NowMenuAction::playHere:
        // The Now tab always asks before it silences another device.
        startDetached([](QWidget* ctx, AudioHandoffInputs in) -> QCoro::Task<> { co_await moveAudioHere(ctx, in, true); }(
                          context, AudioHandoffInputs{m_in.room, m_in.connection, m_in.player}),
                      QStringLiteral("play audio here"));
        break;
    case NowMenuAction::stage:
        // The callback may be unset, in which case the choice does nothing.
        if (m_in.openStageView)
            m_in.openStageView(this);
        break;
    }
}

// ---- NowHeadline ----

struct NowHeadline::Lines {
    // The headline block laid out for one width. Tops are measured from the widget's upper edge;
    // the values of a missing title or artist stay 0.
    QStringList headline;
    double headlineHeight = 0;
    double titleTop = 0, artistTop = 0, titleHeight = 0, artistHeight = 0, height = 0;
    ui::TextStyle headlineStyle, titleStyle, artistStyle;
};

NowHeadline::NowHeadline(NowTabInputs& inputs, const AudioDeviceHolder& device, const StageWash& wash, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_device(device)
    , m_wash(wash)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("nowHeadline"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The headline wraps, so the height the block needs depends on the width it gets.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* swap = new ui::GlyphButton(ui::icons::kShuffle, AppLocalizations::nowSwapSong(), 20, this);
    swap->setObjectName(QStringLiteral("now-swap-current"));
    swap->setFixedSize(40, 40);
    m_swap = swap;
    m_swap->hide();
    m_swap->installEventFilter(new SingleTap(m_swap));
    connect(m_swap, &QAbstractButton::clicked, this, [this] {
        if (m_model.swapEnabled)
            requestSwap(m_in, m_swaps, m_model.itemId, this);
    });
    // A room change updates just the swap state; the text depends on the item and the device,
    // which have their own triggers below.
    connect(&inputs.room, &StateHolder::changed, this, [this] { m_swaps.follow(m_in.room.value().get()); });
    watchPlayerSelection<protocol::Ptr<protocol::QueueItem>>(
        this, inputs.player, [](const audio::PlayerState& s) { return s.item(); },
        [this](const protocol::Ptr<protocol::QueueItem>&) { refresh(); });
    connect(&device, &StateHolder::changed, this, &NowHeadline::refresh);
    connect(&wash, &StageWash::changed, this, qOverload<>(&QWidget::update));
}

void NowHeadline::refresh()
{
    const protocol::Ptr<protocol::QueueItem>& item = m_in.player.value().item();
    // Set before the early return, because heightForWidth() and paintEvent() use it to collapse
    // the block when nothing plays.
    m_hasItem = item != nullptr;
    NowHeadlineModel next = item ? nowHeadlineOf(*item, m_device.value().lost) : NowHeadlineModel{};
    if (next == m_model)
        return;
    const QString before = m_model.headline;
    m_model = std::move(next);
    // The first headline appears without a fade, as there is no earlier text to fade out.
    if (before != m_model.headline && !before.isEmpty()) {
        // Keyed by its text: the old headline fades out while the new one fades in.
        m_outgoing = before;
        m_switch = 0;
        ui::AnimationDriver* driver = &m_in.animations;
        if (ui::reduceMotionOf(this)) {
            m_switch = 1;
            m_outgoing.clear();
            m_switchAnimation.reset();
        } else {
            // Runs linearly because the fade curves are applied later, in paintEvent(), by the two
            // opacity functions. Assigning the handle replaces a switch still in progress.
            m_switchAnimation = driver->animate(kNowHeadlineSwitch, ui::Easing::linear, [this](double t) {
                m_switch = t;
                if (t >= 1)
                    m_outgoing.clear();
                update();
            });
        }
    }
    QStringList spoken{m_model.headline};
    if (!m_model.title.isEmpty())
        spoken << m_model.title;
    if (!m_model.artist.isEmpty())
        spoken << m_model.artist;
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    // A live region: each new text is announced.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    m_swap->setVisible(m_model.randomPick);
    m_swap->setEnabled(m_model.swapEnabled);
    // New text can change the height while the width stays the same, and then no resize would
    // place the button. So height and button position are updated here, after the new model is
    // stored.
    keepHeight();
    updateGeometry();
    placeSwap();
    update();
}

// Stacks headline, title and artist from the top down. Being computed from the model and the width
// alone, apart from theme and text scale, it can be asked about widths the widget does not have
// yet.
NowHeadline::Lines NowHeadline::linesFor(int width) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    Lines lines;
    lines.headlineStyle = styled(theme.text.displaySmall, 800, -0.6, 1.05);
    lines.headlineStyle.size = m_compact ? 32 : 40;
    lines.titleStyle = styled(theme.text.titleLarge, 600);
    lines.titleStyle.color = theme.colors.onSurface;
    lines.artistStyle = theme.text.bodyLarge;
    lines.artistStyle.color = theme.colors.onSurfaceVariant;
    // A swap button beside the headline takes 44, its 40 plus the gap of 4 from placeSwap(). The
    // space is taken on both sides to keep the text centred: width 320 leaves 320 - 88 = 232.
    const double textWidth = std::max(1, width - (m_model.swap == NowHeadlineModel::SwapPlace::headline ? 2 * 44 : 0));
    lines.headline = stageTextLines(m_model.headline, lines.headlineStyle.font(ui::textScaleOf(this)), textWidth, 2);
    // Counts at least one line, so an empty headline still keeps its row.
    lines.headlineHeight = std::max<qsizetype>(1, lines.headline.size()) * lineHeightOf(lines.headlineStyle);
    double y = lines.headlineHeight;
    const bool random = m_model.randomPick;
    if (!m_model.title.isEmpty()) {
        // A random pick needs a row of at least 40 for the button, so the gap of 8 is dropped.
        // With a line height of 28 the title takes 0 + 40; otherwise it takes 8 + 28 = 36.
        y += random ? 0 : 8;
        lines.titleTop = y;
        lines.titleHeight = std::max(lineHeightOf(lines.titleStyle), random ? 40.0 : 0.0);
        y += lines.titleHeight;
    }
    if (!m_model.artist.isEmpty()) {
        y += (random && !m_model.title.isEmpty()) ? 0 : 2;
        lines.artistTop = y;
        // The artist row grows to 40 only when a random pick has no title, since the title row has
        // the room for the button otherwise.
        lines.artistHeight = std::max(lineHeightOf(lines.artistStyle), random && m_model.title.isEmpty() ? 40.0 : 0.0);
        y += lines.artistHeight;
    }
    lines.height = y;
    return lines;
}

int NowHeadline::heightForWidth(int width) const
{
    return m_hasItem ? int(std::ceil(linesFor(width).height)) : 0;
}

QSize NowHeadline::sizeHint() const
{
    return {320, heightForWidth(std::max(320, width()))};
}

// Lets the block shrink to any width but asks for the full height at the current one.
QSize NowHeadline::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(1, width()))};
}

void NowHeadline::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    keepHeight();
    placeSwap();
}

void NowHeadline::keepHeight()
{
    // The block never gives up lines to a squeezed layout: the content scrolls instead.
    const int needed = heightForWidth(std::max(1, width()));
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

// Puts the button to the right of the row the model names, using the same rows that paintEvent()
// draws. Without a random pick the button is hidden and needs no place.
void NowHeadline::placeSwap()
{
    if (!m_model.randomPick)
        return;
    const Lines lines = linesFor(width());
    const QFont titleFont = lines.titleStyle.font(ui::textScaleOf(this)), artistFont = lines.artistStyle.font(ui::textScaleOf(this));
    double lineWidth = 0, top = 0, lineHeight = 0;
    switch (m_model.swap) {
    case NowHeadlineModel::SwapPlace::title:
        lineWidth = QFontMetricsF(titleFont).horizontalAdvance(ui::layoutLine(m_model.title));
        top = lines.titleTop;
        lineHeight = lines.titleHeight;
        break;
    case NowHeadlineModel::SwapPlace::artist:
        lineWidth = QFontMetricsF(artistFont).horizontalAdvance(ui::layoutLine(m_model.artist));
        top = lines.artistTop;
        lineHeight = lines.artistHeight;
        break;
    case NowHeadlineModel::SwapPlace::headline: {
        const QFontMetricsF metrics(lines.headlineStyle.font(ui::textScaleOf(this)));
        // A wrapped headline has several widths; the widest line decides, so the button clears
        // them all.
        for (const QString& line : lines.headline)
            lineWidth = std::max(lineWidth, metrics.horizontalAdvance(ui::layoutLine(line)));
        top = 0;
        lineHeight = lines.headlineHeight;
        break;
    }
    case NowHeadlineModel::SwapPlace::none: return;
    }
    // Beside the centred line, kept inside the block.
    const double x = std::min(width() / 2.0 + std::min(lineWidth, double(width())) / 2 + 4, double(width() - m_swap->width()));
    // At width 400 a line of 200 puts the button at 200 + 100 + 4 = 304. A line of 390 would give
    // 399, so the limit of 400 - 40 = 360 applies. Vertically the button is centred on its row.
    m_swap->move(int(std::max(0.0, x)), int(top + (lineHeight - m_swap->height()) / 2));
}

void NowHeadline::paintEvent(QPaintEvent*)
{
    if (!m_hasItem)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    const Lines lines = linesFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The tint made readable on the washed surface, else the accent text.
    const quint32 headlineColor = m_wash.labelColor(theme);
    const QFont headlineFont = lines.headlineStyle.font(ui::textScaleOf(this));
    const QFontMetricsF metrics(headlineFont);
    const double step = lineHeightOf(lines.headlineStyle);
    // Must match the width used in linesFor(), or the outgoing headline would wrap and centre
    // differently from the new one.
    const double textWidth = std::max(1, width() - (m_model.swap == NowHeadlineModel::SwapPlace::headline ? 2 * 44 : 0));
    const double left = (width() - textWidth) / 2;
    auto paintHeadline = [&](const QStringList& text, double opacity) {
        if (opacity <= 0)
            return;
        // Saved and restored so that the fade's opacity does not carry over to the title and
        // artist.
        painter.save();
        painter.setOpacity(opacity);
        painter.setFont(headlineFont);
        painter.setPen(colorOf(headlineColor));
        double y = 0;
        for (const QString& line : text) {
            // Centres the font's height in the line step, which may be smaller: step 42, height 48
            // and ascent 38 put the baseline at -3 + 38 = 35.
            const double baseline = y + (step - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(QPointF(left + (textWidth - metrics.horizontalAdvance(ui::layoutLine(line))) / 2, baseline), line);
            y += step;
        }
        painter.restore();
    };
    if (!m_outgoing.isEmpty() && m_switch < 1) {
        paintHeadline(stageTextLines(m_outgoing, headlineFont, textWidth, 2), nowHeadlineOutOpacity(m_switch));
        paintHeadline(lines.headline, nowHeadlineInOpacity(m_switch));
    } else {
        paintHeadline(lines.headline, 1);
    }
    auto paintLine = [&](const QString& text, const ui::TextStyle& style, double top, double h) {
        const QFont font = style.font(ui::textScaleOf(this));
        const QFontMetricsF lineMetrics(font);
        painter.setFont(font);
        painter.setPen(colorOf(style.color));
        // Both rows give up 44 on each side for a random pick, whichever row holds the button, so
        // they share one centre and one maximum width.
        const double available = std::max(0.0, width() - (m_model.randomPick ? 2.0 * 44 : 0.0));
        painter.drawText(QRectF((width() - available) / 2, top, available, h), Qt::AlignCenter,
                         ui::elidedLine(lineMetrics, text, available));
    };
    if (!m_model.title.isEmpty())
        paintLine(m_model.title, lines.titleStyle, lines.titleTop, lines.titleHeight);
    if (!m_model.artist.isEmpty())
        paintLine(m_model.artist, lines.artistStyle, lines.artistTop, lines.artistHeight);
}

// ---- NowPlanLine ----

NowPlanLine::NowPlanLine(NowTabInputs& inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
{
    setObjectName(QStringLiteral("nowPlanLine"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts hidden to match the empty m_text; refresh() changes visibility only when a text
    // appears or goes away.
    hide();
    struct Selection {
        protocol::Ptr<protocol::QueueItem> item;
        std::int64_t positionSec;
        std::optional<Millis> duration;
        double speed;
        bool operator==(const Selection&) const = default;
    };
    // Whole seconds: the line changes at most once a second of playback.
    watchPlayerSelection<Selection>(
        this, inputs.player,
        [](const audio::PlayerState& s) {
            return Selection{s.item(), s.position().count() / 1000, s.duration(), s.speed()};
        },
        [this](const Selection&) { refresh(); });
    connect(&inputs.room, &StateHolder::changed, this, &NowPlanLine::refresh);
}

void NowPlanLine::refresh()
{
    const audio::PlayerState& state = m_in.player.value();
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    std::optional<QString> text;
    if (state.item() && room) {
        // The units differ: the duration is passed in milliseconds, the position in whole seconds,
        // so 61,999 ms goes in as 61. An unknown duration stays empty and does not become 0.
        const std::optional<std::int64_t> duration =
            state.duration() ? std::optional<std::int64_t>(state.duration()->count()) : std::nullopt;
        text = nowPlanLineOf(*room, *state.item(), duration, state.position().count() / 1000, state.speed());
    }
    // Also ends the first call when there is nothing to show, since both sides are then empty and
    // the widget is already hidden.
    if (text == m_text)
        return;
    ++m_rebuilds;
    const bool shownBefore = m_text.has_value();
    m_text = std::move(text);
    setAccessibleName(m_text.value_or(QString()));
    // Layout is affected only when the line appears or disappears; a changed text just needs a
    // repaint.
    if (shownBefore != m_text.has_value()) {
        setVisible(m_text.has_value());
        updateGeometry();
    }
    update();
}

QSize NowPlanLine::sizeHint() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    // The extra 4 is the gap above the text, which paintEvent() skips by starting at 4.
    return {240, int(lineHeightOf(style)) + 4};
}

void NowPlanLine::paintEvent(QPaintEvent*)
{
    if (!m_text)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.labelLarge;
    // Digits of equal width keep the centred line from jittering as the seconds change.
    style.tabularFigures = true;
    const QFont font = style.font(ui::textScaleOf(this));
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(colorOf(theme.colors.onSurfaceVariant));
    painter.drawText(QRectF(0, 4, width(), height() - 4), Qt::AlignCenter,
                     ui::elidedLine(QFontMetricsF(font), *m_text, width()));
}

} // namespace fc::screens
