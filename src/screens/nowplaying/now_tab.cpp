/*
 * Builds the Now tab: with an active item a header, headline, plan line, clock with seek rail,
 * tempo row, transport and up-next panel, without one the header and an idle panel. NowBody
 * derives a layout from its size and rebuilds the page when that layout or the presence of an item
 * changes; between rebuilds the parts refresh themselves from the player, the room and the audio
 * device holder. Several of them keep the last model and stop early when the new one is equal.
 * User actions leave through the player controller or the room connection, and their effect comes
 * back through the same watchers. NowTab owns the device holder and the tint wash the parts share,
 * and paints the glow behind them.
 */
#include "screens/nowplaying/now_tab.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/dances/social_status_pill.h"
#include "screens/home/audio_handoff.h"
#include "screens/nowplaying/player_selection.h"
#include "services/rest/api_client.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/retire_widget.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/notices.h"
#include "ui/playback/keep_awake.h"
#include "ui/playback/tempo_readout.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"
#include "util/library/tempo.h"
#include "util/log.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

namespace glyphs {
constexpr char16_t kMoreVert = 0xE5D4;
constexpr char16_t kSlideshow = 0xE41B;
constexpr char16_t kLibraryMusic = 0xE030;
constexpr char16_t kQueueMusic = ui::icons::kQueueMusic;
constexpr char16_t kPanTool = 0xE925;
constexpr char16_t kRemove = ui::icons::kRemove;
constexpr char16_t kAdd = ui::icons::kAdd;
} // namespace glyphs

// The side padding lies outside the column, so the column reaches its full 600 once the page is
// 632 wide.
constexpr int kMaxBodyWidth = 600;
constexpr int kSidePadding = 16;

QColor colorOf(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// Weight and letter spacing are overwritten in any case, so leaving the spacing out resets it to
// 0. A height of 0 keeps the line height the style came with.
ui::TextStyle styled(ui::TextStyle style, int weight, double letterSpacing = 0, double height = 0)
{
    style.weight = weight;
    style.letterSpacing = letterSpacing;
    if (height > 0)
        style.height = height;
    return style;
}

// A style's height is a multiple of its font size: the compact headline has 32 × 1.05 = 33.6 and
// gets 34. Without one the font's own height counts. Rounding up keeps stacked lines on whole
// pixels.
double lineHeightOf(const ui::TextStyle& style)
{
    return std::ceil(style.height > 0 ? style.size * style.height : QFontMetricsF(style.font()).height());
}

// Devices without haptics (every desktop this runs on) only note the feedback.
void haptic(const char* kind)
{
    log::line(QStringLiteral("[haptic] ") + QLatin1String(kind));
}

// A double click on a swap button is one tap: its second press never reaches the button.
class SingleTap final : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the event. Qt sends a double click as press, release, double click,
    // release, so the button sees one full click and then a release without a press, which does
    // not click again.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MouseButtonDblClick; }
};

// The id of the song the room's entry holds now; none without the entry or its song.
std::optional<std::string> songIdOf(const protocol::Room* room, const std::string& itemId)
{
    if (!room)
        return std::nullopt;
    // The search ends at the entry with this id, also when that entry holds no song.
    for (const auto& item : room->queue())
        if (item->id() == itemId)
            return item->track() ? std::optional(item->track()->id()) : std::nullopt;
    return std::nullopt;
}

// Draws the entry again unless its swap is still in flight; a swap that cannot go out says so.
void requestSwap(NowTabInputs& in, SwapsInFlight& swaps, const std::string& itemId, QWidget* context)
{
    const Millis now = in.scheduler.clock().now();
    if (swaps.inFlight(itemId, now))
        return;
    // Noted after the in-flight test, so a tap that is ignored gives no feedback.
    haptic("light tap");
    if (!in.connection.rerollRandomItem(itemId)) {
        ui::showRoomChangeNotSaved(context);
        return;
    }
    // Marked after the send went out. A swap that could not be sent leaves no mark, so the next
    // tap may try again at once.
    swaps.sent(itemId, songIdOf(in.room.value().get(), itemId), now);
}

std::optional<QString> colorSeedOf(const protocol::Ptr<protocol::QueueItem>& item)
{
    // A break or an entry without a song has no colour seed, even when an item is active.
    if (!item || item->kind() == protocol::QueueItemKind::spacer || !item->track())
        return std::nullopt;
    return ui::queueItemColorSeed(item.get());
}

char16_t headerGlyph(NowHeaderLine::Icon icon)
{
    switch (icon) {
    case NowHeaderLine::Icon::sync: return stageIcons::kSync;
    case NowHeaderLine::Icon::speaker: return stageIcons::kSpeaker;
    case NowHeaderLine::Icon::cast:
    case NowHeaderLine::Icon::castOutlined: return stageIcons::kCast;
    }
    return stageIcons::kCast;
}

// The seek rail as one slider for screen readers: the label, the value texts and ±15 s actions.
class SeekRailAccessible final : public QAccessibleWidget {
public:
    explicit SeekRailAccessible(NowSeekRail* rail)
        : QAccessibleWidget(rail, QAccessible::Slider)
    {
    }
    // nowTabAccessible() makes this object for a NowSeekRail alone, so the cast holds.
    NowSeekRail* rail() const { return static_cast<NowSeekRail*>(widget()); }

    // The value is read from the rail's fields when the reader asks, so it is the text of the
    // latest setFields() call. The description is empty on purpose; what a step does is told by
    // the action descriptions.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return AppLocalizations::nowPositionInSong();
        if (t == QAccessible::Value)
            return rail()->fields().current;
        if (t == QAccessible::Description)
            return {};
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !rail()->fields().enabled;
        return s;
    }
    // A disabled rail lists no actions, which agrees with stepUp() and stepDown(): they do nothing
    // then.
    QStringList actionNames() const override
    {
        if (!rail()->fields().enabled)
            return {};
        return {increaseAction(), decreaseAction()};
    }
    QString localizedActionDescription(const QString& name) const override
    {
        if (name == increaseAction())
            return rail()->fields().up;
        if (name == decreaseAction())
            return rail()->fields().down;
        return QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        // Goes through the same two steps as the arrow keys, so a reader's action and a key press
        // move the song by the same amount.
        if (name == increaseAction())
            rail()->stepUp();
        else if (name == decreaseAction())
            rail()->stepDown();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt calls this with the object's class name and then with those of its base classes. The null
// answer lets it go on to other factories, so other widgets keep their usual interface.
QAccessibleInterface* nowTabAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("fc::screens::NowSeekRail"))
        if (auto* rail = qobject_cast<NowSeekRail*>(object))
            return new SeekRailAccessible(rail);
    return nullptr;
}

void installNowTabAccessibility()
{
    // The static initialiser runs once in the process. Rails are made anew with each page that has
    // an item, and later ones find the factory already installed.
    static const bool installed = [] {
        QAccessible::installFactory(nowTabAccessible);
        return true;
    }();
    (void)installed;
}

// A centred line of plain text in a style, elided to one line.
class CentredText final : public QWidget {
public:
    CentredText(ui::TextStyle style, QWidget* parent)
        : QWidget(parent)
        , m_style(std::move(style))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        return {int(std::ceil(QFontMetricsF(m_style.font()).horizontalAdvance(ui::layoutText(m_text)))), int(lineHeightOf(m_style))};
    }
    QSize minimumSizeHint() const override { return {0, int(lineHeightOf(m_style))}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_style.font());
        painter.setPen(colorOf(m_style.color));
        const QFontMetricsF metrics(m_style.font());
        painter.drawText(rect(), Qt::AlignCenter, ui::elidedLine(metrics, m_text, width()));
    }

private:
    ui::TextStyle m_style;
    QString m_text;
};

// Centred wrapping text (the idle panel's lines).
QLabel* centredLabel(const QString& text, const ui::TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at markup when a string contains something like a tag.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(style.font());
    // HexArgb keeps the alpha of the colour, which the plain hex name would drop.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorOf(style.color).name(QColor::HexArgb)));
    return label;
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
    row->addStretch(1);
    auto* more = new ui::GlyphButton(glyphs::kMoreVert, AppLocalizations::nowMore(), 24, this);
    more->setObjectName(QStringLiteral("now-more"));
    more->setFixedSize(48, 48);
    m_more = more;
    row->addWidget(m_more, 0, Qt::AlignVCenter);
    connect(m_more, &QAbstractButton::clicked, this, &NowHeader::openMenu);
    // The device holder and the social state can each change the line or swap it for the pill
    // without any news from the player, so both lead to refresh().
    connect(&device, &StateHolder::changed, this, &NowHeader::refresh);
    connect(m_socialRunning, &StateHolder::changed, this, &NowHeader::refresh);
    // Item and playing are joined into one bool, so a moving position does not refresh the header.
    // The result is kept in m_plays because refresh() also runs for the other two sources.
    watchPlayerSelection<bool>(
        this, inputs.player, [](const audio::PlayerState& s) { return s.item() != nullptr && s.playing(); },
        [this](const bool& plays) {
            m_plays = plays;
            refresh();
        });
}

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
    // While the pill is shown the line is not painted, so its text is taken from screen readers
    // too.
    setAccessibleName(pill ? QString() : line.text);
    update();
}

QSize NowHeader::sizeHint() const
{
    return {320, 48};
}

void NowHeader::paintEvent(QPaintEvent*)
{
    // The pill stands where the line would be. Painting the line as well would put its text
    // underneath.
    if (showsPill())
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const quint32 color = theme.colors.onSurfaceVariant;
    const QRectF icon(0, (height() - 16) / 2.0, 16, 16);
    ui::paintIcon(painter, icon, headerGlyph(m_line.icon), 16, color);
    const QFont font = styled(theme.text.labelLarge, 500).font();
    painter.setFont(font);
    painter.setPen(colorOf(color));
    const double left = 16 + 8;
    // The text runs from 24 to 8 before the menu button. In a header 320 wide the button starts at
    // 272, which leaves 272 − 8 − 24 = 240; a header too narrow gives 0 and not a negative width.
    const double available = std::max(0.0, double(m_more->x() - 8) - left);
    painter.drawText(QRectF(left, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     ui::elidedLine(QFontMetricsF(font), m_line.text, available));
}

// Asked afresh when the menu opens, since whether this device may take the audio depends on the
// room and the connection at that moment.
std::vector<NowMenuAction> NowHeader::menuActions() const
{
    return nowMenuActions(nowMayTakeAudio(m_in.room.value().get(), m_in.connection.value().connId()));
}

void NowHeader::openMenu()
{
    // The action travels through the menu as an int in the item's value and is cast back in the
    // coroutine below, so the order of the entries carries no meaning.
    QList<ui::AppMenuItem> items;
    for (NowMenuAction action : menuActions()) {
        if (action == NowMenuAction::playHere)
            items << ui::AppMenuItem{.label = AppLocalizations::playAudioHere(), .value = int(action), .icon = stageIcons::kSpeaker};
        else
            items << ui::AppMenuItem{.label = AppLocalizations::nowStageView(), .value = int(action), .icon = glyphs::kSlideshow};
    }
    // The coroutine gets its state as parameters, which are copied into its frame. Captures would
    // live in the lambda object, and that is gone when openMenu() returns while the menu is still
    // open.
    auto choose = [](QPointer<NowHeader> header, QList<ui::AppMenuItem> list) -> QCoro::Task<> {
        const std::optional<QVariant> chosen = co_await ui::showAppMenu(header->m_more, std::move(list));
        // The body may have replaced the header while the menu was open. The QPointer is null then
        // and the choice is dropped.
        if (chosen && header)
            header->run(static_cast<NowMenuAction>(chosen->toInt()));
    };
    startDetached(choose(QPointer<NowHeader>(this), std::move(items)), QStringLiteral("now menu"));
}

void NowHeader::run(NowMenuAction action)
{
    // The question is attached to the window and not to this header, because a rebuild of the page
    // can remove the header while the question is still open.
    QWidget* context = window();
    switch (action) {
    case NowMenuAction::playHere:
        // The Now tab always asks before it silences another device.
        startDetached([](QWidget* ctx, AudioHandoffInputs in) -> QCoro::Task<> { co_await moveAudioHere(ctx, in, true); }(
                          context, AudioHandoffInputs{m_in.room, m_in.connection, m_in.player}),
                      QStringLiteral("play audio here"));
        break;
    case NowMenuAction::stage:
        // The host may leave this callback empty; choosing the entry then does nothing.
        if (m_in.openStageView)
            m_in.openStageView(this);
        break;
    }
}

// ---- NowHeadline ----

struct NowHeadline::Lines {
    // One measured layout of the block. The height, the place of the swap button and the painting
    // all take it from linesFor(), so they agree. Tops count from the top of the block; an empty
    // title or artist leaves its top and height at 0.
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
    // The headline wraps to as many as two lines, so the height depends on the width and the
    // layout has to ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* swap = new ui::GlyphButton(stageIcons::kShuffle, AppLocalizations::nowSwapSong(), 20, this);
    swap->setObjectName(QStringLiteral("now-swap-current"));
    swap->setFixedSize(40, 40);
    m_swap = swap;
    m_swap->hide();
    // The filter is a child of the button it watches and goes away with it.
    m_swap->installEventFilter(new SingleTap(m_swap));
    connect(m_swap, &QAbstractButton::clicked, this, [this] {
        if (m_model.swapEnabled)
            requestSwap(m_in, m_swaps, m_model.itemId, this);
    });
    // No refresh here: the headline's text comes from the player's item and the device, so room
    // news concerns the record of swaps alone.
    connect(&inputs.room, &StateHolder::changed, this, [this] { m_swaps.follow(m_in.room.value().get()); });
    watchPlayerSelection<protocol::Ptr<protocol::QueueItem>>(
        this, inputs.player, [](const audio::PlayerState& s) { return s.item(); },
        [this](const protocol::Ptr<protocol::QueueItem>&) { refresh(); });
    connect(&device, &StateHolder::changed, this, &NowHeadline::refresh);
    // The wash changes the headline's colour and not its size, so a repaint is enough.
    connect(&wash, &StageWash::changed, this, qOverload<>(&QWidget::update));
}

// Computes the model anew and stops when it equals the last one. Otherwise it starts the
// headline's fade, announces the text and then fits the height and the swap button to the new
// lines.
void NowHeadline::refresh()
{
    const protocol::Ptr<protocol::QueueItem>& item = m_in.player.value().item();
    // Set before the early return below. The height and the painting depend on it, and it could
    // change even where the two models compare equal.
    m_hasItem = item != nullptr;
    NowHeadlineModel next = item ? nowHeadlineOf(*item, m_device.value().lost) : NowHeadlineModel{};
    if (next == m_model)
        return;
    // Taken before the model is replaced. The first headline after an empty one has nothing to
    // fade from and appears at once.
    const QString before = m_model.headline;
    m_model = std::move(next);
    if (before != m_model.headline && !before.isEmpty()) {
        // Keyed by its text: the old headline fades out while the new one fades in.
        m_outgoing = before;
        m_switch = 0;
        ui::AnimationDriver* driver = &m_in.animations;
        // With reduced motion the switch jumps to its end, and a fade still running from an
        // earlier change is dropped.
        if (ui::reduceMotionOf(this)) {
            m_switch = 1;
            m_outgoing.clear();
            m_switchAnimation.reset();
        } else {
            // Replaces a fade still running. If A is fading to B and C arrives, B becomes the
            // outgoing text at full strength and A is no longer drawn.
            m_switchAnimation = driver->animate(kNowHeadlineSwitch, ui::Easing::linear, [this](double t) {
                m_switch = t;
                // Clearing the old text at the end sends paintEvent() back to its plain branch.
                if (t >= 1)
                    m_outgoing.clear();
                update();
            });
        }
    }
    // Title and artist join only when they have text, so the reader gets no empty parts between
    // commas.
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
    // The model is already the new one here, so both the height and the button are measured
    // against its lines. The minimum height is set before the layout is told to look again.
    keepHeight();
    updateGeometry();
    placeSwap();
    update();
}

// Stacks headline, title and artist from the top for a given width. In the compact size a one-line
// headline takes 34, so without a random pick the title starts at 34 + 8 = 42 and the artist 2
// below the title's end. An empty headline still takes the height of one line.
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
    // A button beside the headline needs its 40 plus a gap of 4. The same 44 is left free on the
    // other side so the text stays centred: a block 320 wide breaks its headline at 232.
    const double textWidth = std::max(1, width - (m_model.swap == NowHeadlineModel::SwapPlace::headline ? 2 * 44 : 0));
    lines.headline = stageTextLines(m_model.headline, lines.headlineStyle.font(), textWidth, 2);
    lines.headlineHeight = std::max<qsizetype>(1, lines.headline.size()) * lineHeightOf(lines.headlineStyle);
    double y = lines.headlineHeight;
    const bool random = m_model.randomPick;
    if (!m_model.title.isEmpty()) {
        // With a random pick the title's row is at least 40 high to hold the button. The slack in
        // that row stands in for the gap of 8.
        y += random ? 0 : 8;
        lines.titleTop = y;
        lines.titleHeight = std::max(lineHeightOf(lines.titleStyle), random ? 40.0 : 0.0);
        y += lines.titleHeight;
    }
    if (!m_model.artist.isEmpty()) {
        y += (random && !m_model.title.isEmpty()) ? 0 : 2;
        lines.artistTop = y;
        // Without a title above it, the artist's row is the one that grows to the button's 40.
        lines.artistHeight = std::max(lineHeightOf(lines.artistStyle), random && m_model.title.isEmpty() ? 40.0 : 0.0);
        y += lines.artistHeight;
    }
    lines.height = y;
    return lines;
}

int NowHeadline::heightForWidth(int width) const
{
    // Without an item the block takes no height at all; with one, the sum is rounded up so the
    // last line is not cut.
    return m_hasItem ? int(std::ceil(linesFor(width).height)) : 0;
}

QSize NowHeadline::sizeHint() const
{
    // A block narrower than 320 is measured at 320, so one that has not been laid out yet does not
    // ask for the height of text wrapped into a sliver.
    return {320, heightForWidth(std::max(320, width()))};
}

QSize NowHeadline::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(1, width()))};
}

void NowHeadline::resizeEvent(QResizeEvent* event)
{
    // A new width can break the headline differently, which changes both the height needed and the
    // line the button stands beside.
    QWidget::resizeEvent(event);
    keepHeight();
    placeSwap();
}

void NowHeadline::keepHeight()
{
    // The block never gives up lines to a squeezed layout: the content scrolls instead.
    const int needed = heightForWidth(std::max(1, width()));
    // This runs from resizeEvent() as well, so an unchanged height is left alone and the resize
    // settles.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

// Finds the row the button belongs to and the width of its text, then puts the button to the right
// of that text. Without a random pick the button is hidden and its place does not matter.
void NowHeadline::placeSwap()
{
    if (!m_model.randomPick)
        return;
    const Lines lines = linesFor(width());
    const QFont titleFont = lines.titleStyle.font(), artistFont = lines.artistStyle.font();
    double lineWidth = 0, top = 0, lineHeight = 0;
    switch (m_model.swap) {
    case NowHeadlineModel::SwapPlace::title:
        lineWidth = QFontMetricsF(titleFont).horizontalAdvance(ui::layoutText(m_model.title));
        top = lines.titleTop;
        lineHeight = lines.titleHeight;
        break;
    case NowHeadlineModel::SwapPlace::artist:
        lineWidth = QFontMetricsF(artistFont).horizontalAdvance(ui::layoutText(m_model.artist));
        top = lines.artistTop;
        lineHeight = lines.artistHeight;
        break;
    case NowHeadlineModel::SwapPlace::headline: {
        const QFontMetricsF metrics(lines.headlineStyle.font());
        // A wrapped headline is centred line by line, so the widest line decides where the button
        // may start. It is then centred on the height of the whole headline.
        for (const QString& line : lines.headline)
            lineWidth = std::max(lineWidth, metrics.horizontalAdvance(ui::layoutText(line)));
        top = 0;
        lineHeight = lines.headlineHeight;
        break;
    }
    case NowHeadlineModel::SwapPlace::none: return;
    }
    // Beside the centred line, kept inside the block.
    const double x = std::min(width() / 2.0 + std::min(lineWidth, double(width())) / 2 + 4, double(width() - m_swap->width()));
    // In a block 400 wide, a line of 200 gives x = 200 + 100 + 4 = 304. A line of 390 would give
    // 399 and is held at 360, so the button, 40 wide, stays inside.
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
    const QFont headlineFont = lines.headlineStyle.font();
    const QFontMetricsF metrics(headlineFont);
    const double step = lineHeightOf(lines.headlineStyle);
    // Has to match the width used in linesFor(): the lines were broken for it and are centred in
    // it here.
    const double textWidth = std::max(1, width() - (m_model.swap == NowHeadlineModel::SwapPlace::headline ? 2 * 44 : 0));
    const double left = (width() - textWidth) / 2;
    auto paintHeadline = [&](const QStringList& text, double opacity) {
        if (opacity <= 0)
            return;
        // The opacity and pen are restored afterwards, so a fading headline does not make the
        // title and artist fade with it.
        painter.save();
        painter.setOpacity(opacity);
        painter.setFont(headlineFont);
        painter.setPen(colorOf(headlineColor));
        double y = 0;
        for (const QString& line : text) {
            // Centres the font's height in the line step. With a step of 34 and a font height of
            // 40 the line moves up by 3, so tight line heights stay even.
            const double baseline = y + (step - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(QPointF(left + (textWidth - metrics.horizontalAdvance(ui::layoutText(line))) / 2, baseline), line);
            y += step;
        }
        painter.restore();
    };
    if (!m_outgoing.isEmpty() && m_switch < 1) {
        // The old text is kept as one string and broken again at each repaint, so a resize during
        // the fade wraps both headlines to the new width.
        paintHeadline(stageTextLines(m_outgoing, headlineFont, textWidth, 2), nowHeadlineOutOpacity(m_switch));
        paintHeadline(lines.headline, nowHeadlineInOpacity(m_switch));
    } else {
        paintHeadline(lines.headline, 1);
    }
    auto paintLine = [&](const QString& text, const ui::TextStyle& style, double top, double h) {
        const QFont font = style.font();
        const QFontMetricsF lineMetrics(font);
        painter.setFont(font);
        painter.setPen(colorOf(style.color));
        // For a random pick both lines leave 44 free on each side, whichever of them the button
        // stands beside, so a long text is elided before it reaches the button.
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
            // The integer division drops the milliseconds: 12 001 and 12 999 both become 12 and
            // compare equal, so no refresh follows inside one second.
            return Selection{s.item(), s.position().count() / 1000, s.duration(), s.speed()};
        },
        [this](const Selection&) { refresh(); });
    // The text is computed from the room as well as from the player, so a change in the room can
    // alter it while the song stands still.
    connect(&inputs.room, &StateHolder::changed, this, &NowPlanLine::refresh);
}

void NowPlanLine::refresh()
{
    const audio::PlayerState& state = m_in.player.value();
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    std::optional<QString> text;
    // Without an active item or a room there is no text, and the line leaves the layout further
    // down.
    if (state.item() && room) {
        const std::optional<std::int64_t> duration =
            state.duration() ? std::optional<std::int64_t>(state.duration()->count()) : std::nullopt;
        text = nowPlanLineOf(*room, *state.item(), duration, state.position().count() / 1000, state.speed());
    }
    if (text == m_text)
        return;
    // Counts changes of the text and not calls of refresh(), since equal texts returned above.
    ++m_rebuilds;
    const bool shownBefore = m_text.has_value();
    m_text = std::move(text);
    setAccessibleName(m_text.value_or(QString()));
    // Visibility and layout are touched when the text appears or disappears. A change from one
    // text to another keeps the height and needs just the repaint below.
    if (shownBefore != m_text.has_value()) {
        setVisible(m_text.has_value());
        updateGeometry();
    }
    update();
}

QSize NowPlanLine::sizeHint() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    // The extra 4 is the gap above the text; paintEvent() starts its rectangle at 4 to match.
    return {240, int(lineHeightOf(style)) + 4};
}

void NowPlanLine::paintEvent(QPaintEvent*)
{
    if (!m_text)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.labelLarge;
    // Digits of equal width keep the centred line from shifting as its figures change.
    style.tabularFigures = true;
    const QFont font = style.font();
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(colorOf(theme.colors.onSurfaceVariant));
    painter.drawText(QRectF(0, 4, width(), height() - 4), Qt::AlignCenter,
                     ui::elidedLine(QFontMetricsF(font), *m_text, width()));
}

// ---- NowSeekRail ----

NowSeekRail::NowSeekRail(QWidget* parent)
    : QWidget(parent)
{
    // Comes before setAccessibleName(), which can already make Qt create the accessible interface.
    // Without the factory at that point the rail would get the plain widget interface.
    installNowTabAccessibility();
    setObjectName(QStringLiteral("now-seek"));
    setAccessibleName(AppLocalizations::nowPositionInSong());
    setFocusPolicy(Qt::StrongFocus);
    // The painted track is 6 high. The rest of the 48 is there so the rail is easy to hit.
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NowSeekRail::setFields(Fields fields)
{
    // Compared before the fields are replaced. Readers are told when the text differs, not at each
    // move of the thumb.
    const bool valueChanged = fields.current != m_fields.current;
    m_fields = std::move(fields);
    setCursor(m_fields.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A rail disabled during a press forgets the press, so the release that follows does not seek.
    if (!m_fields.enabled && m_pressed) {
        m_pressed = false;
        m_dragging = false;
    }
    if (valueChanged) {
        QAccessibleValueChangeEvent event(this, m_fields.current);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void NowSeekRail::stepUp()
{
    // Shared by the keys and the accessible actions, so both pass the same test. The callback gets
    // a distance and not a target; the clock adds it to the position.
    if (m_fields.enabled && m_fields.nudge)
        m_fields.nudge(kNowNudge);
}

void NowSeekRail::stepDown()
{
    if (m_fields.enabled && m_fields.nudge)
        m_fields.nudge(-kNowNudge);
}

void NowSeekRail::cancelDrag()
{
    // Remembered before the flags are cleared, and the flags are cleared before the callback,
    // because the preview leads through the clock back into setFields(). A press that had not
    // become a drag sent no preview and has none to withdraw.
    const bool dragging = m_dragging;
    m_pressed = false;
    m_dragging = false;
    if (dragging && m_fields.preview)
        m_fields.preview(std::nullopt);
}

void NowSeekRail::mousePressEvent(QMouseEvent* event)
{
    if (!m_fields.enabled || event->button() != Qt::LeftButton)
        return;
    // A press alone moves nothing. It notes where it began, and the move or release handler
    // decides whether it was a drag or a tap.
    m_pressed = true;
    m_dragging = false;
    m_pressX = event->position().x();
    m_lastFraction = nowRailFraction(m_pressX, width());
}

void NowSeekRail::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !m_fields.enabled)
        return;
    const double x = event->position().x();
    // Small movements still count as a tap: with Qt's default distance of 10, a move of 9 is
    // ignored. Once a drag has begun this test is skipped, so moving back to the start goes on
    // dragging.
    if (!m_dragging && std::abs(x - m_pressX) < QApplication::startDragDistance())
        return;
    m_dragging = true;
    m_lastFraction = nowRailFraction(x, width());
    if (m_fields.preview)
        m_fields.preview(m_lastFraction);
}

void NowSeekRail::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    // The flags are cleared before the commit, since committing refreshes the clock and with it
    // this rail.
    const bool dragging = m_dragging;
    m_pressed = false;
    m_dragging = false;
    if (!m_fields.enabled || !m_fields.commit)
        return;
    // A drag commits the last fraction it previewed, so the song goes where the display said. A
    // tap uses the point of release.
    m_fields.commit(dragging ? m_lastFraction : nowRailFraction(event->position().x(), width()));
}

void NowSeekRail::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        stepUp();
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        stepDown();
        return;
    case Qt::Key_Escape:
        // Escape is taken during a drag alone, and the later release then finds no press and does
        // not seek. At other times the key goes on to the base class.
        if (m_dragging) {
            cancelDrag();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// A hidden rail may get no release, so the drag ends here and its preview is withdrawn.
void NowSeekRail::hideEvent(QHideEvent* event)
{
    cancelDrag();
    QWidget::hideEvent(event);
}

void NowSeekRail::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double trackTop = (height() - 6) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(theme.colors.surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(0, trackTop, w, 6), 3, 3);
    const double value = std::clamp(m_fields.value, 0.0, 1.0);
    if (value > 0) {
        painter.setBrush(colorOf(theme.accent.accentGraphic));
        painter.save();
        // The filled part is the full rounded track clipped at the value: at 0.25 on a rail 400
        // wide the clip ends at 100. Drawing a shorter rounded bar instead would distort its ends
        // at small values.
        painter.setClipRect(QRectF(0, 0, value * w, height()));
        painter.drawRoundedRect(QRectF(0, trackTop, w, 6), 3, 3);
        painter.restore();
    }
    if (m_fields.enabled) {
        // The thumb grows from 14 to 20 during a drag. A disabled rail has no thumb but keeps its
        // filled part.
        const double diameter = m_fields.dragging ? 20 : 14;
        const double left = nowThumbLeft(value, w, diameter);
        painter.setBrush(colorOf(theme.accent.accentGraphic));
        painter.drawEllipse(QRectF(left, (height() - diameter) / 2.0, diameter, diameter));
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colorOf(theme.colors.primary), 2));
        // The ring is 18 high, the track's 6 with 6 above and below. It is inset by 1 because half
        // of the pen, 2 wide, falls outside the rectangle.
        painter.drawRoundedRect(QRectF(1, trackTop - 6, w - 2, 18), 9, 9);
    }
}

// ---- NowClock ----

namespace {

struct ClockStyles {
    ui::TextStyle countdown, left, clap;
};

ClockStyles clockStylesOf(const ui::AppTheme& theme, bool compact)
{
    ClockStyles styles;
    styles.countdown = styled(theme.text.displayLarge, 700, 0, 1.0);
    styles.countdown.size = compact ? 52 : 68;
    // With digits of equal width the large countdown does not jump sideways while it runs.
    styles.countdown.tabularFigures = true;
    styles.countdown.color = theme.colors.onSurface;
    styles.left = styled(theme.text.titleSmall, 700, 1.6);
    styles.left.color = theme.colors.onSurfaceVariant;
    styles.clap = styled(theme.text.headlineSmall, 700);
    styles.clap.color = theme.colors.onSurface;
    return styles;
}

} // namespace

NowClock::NowClock(NowTabInputs& inputs, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("nowClock"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rail is in no layout. resizeEvent() and refresh() put it below the countdown by hand.
    m_rail = new NowSeekRail(this);
    struct Selection {
        Millis position;
        std::optional<Millis> duration;
        protocol::Ptr<protocol::QueueItem> item;
        bool clapListening;
        bool canControl;
        bool operator==(const Selection&) const = default;
    };
    watchPlayerSelection<Selection>(
        this, inputs.player,
        [](const audio::PlayerState& s) {
            // The position goes in unrounded, so refresh() runs as often as the player reports a
            // new one. The comparison of looks there keeps most of that from becoming repaints.
            return Selection{s.position(), s.duration(), s.item(), s.clapListening(), s.canControlTransport()};
        },
        [this](const Selection&) { refresh(); });
}

void NowClock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_rail->setGeometry(0, clockHeight(), width(), 48);
}

int NowClock::clockHeight() const
{
    const ClockStyles styles = clockStylesOf(ui::themeOf(this), m_compact);
    // The countdown has a line height of 1.0, so its size is its height, plus a gap of 8: 60 in
    // the compact size and 76 otherwise. With the rail's 48 the whole clock is 108 or 124 high.
    return int(std::ceil(styles.countdown.size * 1.0)) + 8;
}

QSize NowClock::sizeHint() const
{
    if (m_model.kind == NowClockModel::Kind::none)
        return {0, 0};
    if (m_model.kind == NowClockModel::Kind::clap) {
        const ClockStyles styles = clockStylesOf(ui::themeOf(this), m_compact);
        // Room for the icon, a gap of 8 and two lines of text, since the sentence may wrap.
        return {320, (m_compact ? 44 : 56) + 8 + int(std::ceil(QFontMetricsF(styles.clap.font()).height())) * 2};
    }
    return {320, clockHeight() + 48};
}

QSize NowClock::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void NowClock::refresh()
{
    const audio::PlayerState& state = m_in.player.value();
    NowClockModel next = nowClockOf(state.position(), state.duration(), state.item().get(), state.clapListening(),
                                    state.canControlTransport(), m_preview);
    const NowClockModel::Kind kindBefore = m_model.kind;
    // Worked out against the old model before it is replaced. The rail is compared in whole
    // pixels: on a rail 300 wide a song of three minutes moves one pixel in 600 ms, and refreshes
    // in between that change no text cause no repaint.
    const bool sameLook = next.countdown == m_model.countdown && next.kind == m_model.kind && next.listening == m_model.listening &&
                          next.railEnabled == m_model.railEnabled && next.dragging == m_model.dragging &&
                          next.currentText == m_model.currentText &&
                          std::lround(next.railValue * m_rail->width()) == std::lround(m_model.railValue * m_rail->width());
    // Stored even when nothing is redrawn, because commit() and nudge() read the length from it.
    m_model = std::move(next);
    if (kindBefore != m_model.kind) {
        // The rail belongs to the countdown alone. The fixed height follows the kind, so the
        // layout is told when the kind changes and not on each tick.
        m_rail->setVisible(m_model.kind == NowClockModel::Kind::countdown);
        setFixedHeight(sizeHint().height());
        updateGeometry();
    }
    if (sameLook && kindBefore == m_model.kind)
        return;
    m_rail->setGeometry(0, clockHeight(), width(), 48);
    const std::optional<std::string> itemId =
        state.item() ? std::optional<std::string>(state.item()->id()) : std::nullopt;
    // The callbacks hold this clock, which is sound because the rail is its child and does not
    // outlive it. They carry the user's actions back: a preview changes the display, while commit
    // and nudge seek.
    m_rail->setFields({.value = m_model.railValue,
                       .enabled = m_model.railEnabled,
                       .dragging = m_model.dragging,
                       .current = m_model.currentText,
                       .up = m_model.upText,
                       .down = m_model.downText,
                       .preview = [this](std::optional<double> f) { setPreview(f); },
                       .commit = [this](double f) { commit(f); },
                       .nudge = [this](Millis d) { nudge(d); }});
    if (m_model.kind == NowClockModel::Kind::clap)
        setAccessibleName(m_model.listening ? AppLocalizations::breakListeningForClap() : AppLocalizations::breakWaitingForClap());
    else
        setAccessibleName(m_model.countdown + QLatin1Char(' ') + AppLocalizations::nowLeft());
    update();
}

// The fraction is kept together with the id of the item it was dragged on, so that commit() can
// compare it with the item active at the release. Without a fraction or an item the preview is
// cleared.
void NowClock::setPreview(std::optional<double> fraction)
{
    const auto& item = m_in.player.value().item();
    if (fraction && item)
        m_preview = {fraction, item->id()};
    else
        m_preview = {};
    refresh();
}

void NowClock::commit(double fraction)
{
    // The id is copied out before the preview is cleared. A tap that had no preview passes none
    // on.
    const std::optional<std::string> previewItem = m_preview.itemId;
    m_preview = {};
    refresh();
    const auto& item = m_in.player.value().item();
    const std::optional<std::string> active = item ? std::optional<std::string>(item->id()) : std::nullopt;
    // Both ids go into the decision along with the length. No target means no seek, for example
    // when the rule turns down a drag begun on another song.
    if (const std::optional<std::int64_t> target = nowCommitSeekMs(fraction, m_model.lengthMs, previewItem, active))
        seekTo(*target);
}

void NowClock::nudge(Millis delta)
{
    // Counts from the player's position at this moment and not from the last painted one.
    seekTo(nowNudgeSeekMs(m_in.player.value().position(), delta, m_model.lengthMs));
}

void NowClock::seekTo(std::int64_t positionMs)
{
    // The seek runs on as a detached task. Its result shows up through the player watcher, so
    // nothing waits for it here.
    startDetached(m_in.player.seek(Millis(positionMs)), QStringLiteral("now seek"));
}

void NowClock::paintEvent(QPaintEvent*)
{
    ++m_repaints;
    if (m_model.kind == NowClockModel::Kind::none)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    const ClockStyles styles = clockStylesOf(theme, m_compact);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_model.kind == NowClockModel::Kind::clap) {
        const int icon = m_compact ? 44 : 56;
        ui::paintIcon(painter, QRectF((width() - icon) / 2.0, 0, icon, icon), glyphs::kPanTool, icon,
                      m_model.listening ? theme.accent.accentText : theme.colors.onSurfaceVariant);
        const QFont font = styles.clap.font();
        painter.setFont(font);
        painter.setPen(colorOf(styles.clap.color));
        const QString text =
            m_model.listening ? AppLocalizations::breakListeningForClap() : AppLocalizations::breakWaitingForClap();
        // The sentence gets what is left under the icon and its gap of 8, and may wrap inside it.
        painter.drawText(QRectF(0, icon + 8, width(), height() - icon - 8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        return;
    }
    const QFont countdownFont = styles.countdown.font(), leftFont = styles.left.font();
    const QFontMetricsF countdown(countdownFont), left(leftFont);
    const QString leftText = AppLocalizations::nowLeft();
    // The width of the countdown, a gap of 8 and the label at full size. A pair of 400 in a clock
    // 320 wide is drawn at 320 / 400 = 0.8.
    const double natural = countdown.horizontalAdvance(m_model.countdown) + 8 + left.horizontalAdvance(leftText);
    // The pair shrinks to fit the width, never grows.
    const double scale = natural > width() && natural > 0 ? width() / natural : 1.0;
    painter.save();
    // The shift comes before the scaling, so it is in the clock's own pixels: a pair of 200 in 320
    // starts at 60, a shrunken pair at 0.
    painter.translate((width() - natural * scale) / 2, 0);
    painter.scale(scale, scale);
    // Centres the font in a line as high as its size. The small label uses the same baseline, so
    // both stand on one line despite their sizes.
    const double baseline = countdown.ascent() + (styles.countdown.size - countdown.height()) / 2;
    painter.setFont(countdownFont);
    painter.setPen(colorOf(styles.countdown.color));
    painter.drawText(QPointF(0, baseline), m_model.countdown);
    painter.setFont(leftFont);
    painter.setPen(colorOf(styles.left.color));
    painter.drawText(QPointF(countdown.horizontalAdvance(m_model.countdown) + 8, baseline), leftText);
    painter.restore();
}

// ---- TempoStepper ----

TempoStepper::TempoStepper(audio::PlayerController& player, Scheduler& scheduler, int step, QWidget* parent)
    : QAbstractButton(parent)
    , m_player(player)
    , m_scheduler(scheduler)
    , m_step(step)
    , m_hold(scheduler, {}, {}, ui::StepHold::steady(kTempoRepeat))
{
    setObjectName(step < 0 ? QStringLiteral("now-tempo-slower") : QStringLiteral("now-tempo-faster"));
    setFocusPolicy(Qt::StrongFocus);
    // The live steps only stream the speed; the commit stores the speed reached on the song.
    m_hold.setCommit([this] { m_player.commitSpeed(m_player.value().speed()); });
}

// Removal stops a repeat without a commit: the hold's timer goes with it.
TempoStepper::~TempoStepper() = default;

double TempoStepper::next() const
{
    const audio::PlayerState& state = m_player.value();
    const protocol::QueueItem* item = state.item().get();
    // A break or a missing song passes null, which leaves the current speed and the fallback step
    // to work with.
    const protocol::Track* song = item && item->kind() == protocol::QueueItemKind::track ? item->track().get() : nullptr;
    return stepSpeedByBpm(song, m_step, state.speed(), kNowFallbackStep);
}

void TempoStepper::stepOnce()
{
    haptic("selection click");
    // next() reads the speed the player has now, so the steps of a hold build on each other.
    m_player.setSpeed(next());
}

void TempoStepper::setLook(const QString& label, bool enabled, double diameter)
{
    setToolTip(label);
    setAccessibleName(label);
    if (diameter != m_diameter) {
        m_diameter = diameter;
        setFixedSize(sizeHint());
    }
    // Read before setStep() changes the hold; afterwards the old state could no longer be told.
    const bool was = isEnabled() && m_hold.enabled();
    // Disabling during a hold ends it here and commits the speed reached: a disabled button gets no
    // press end of its own.
    m_hold.setStep(enabled ? std::function<void()>([this] { stepOnce(); }) : std::function<void()>());
    // Has to follow setStep(): changeEvent() relies on the hold having ended by the time the
    // button is disabled.
    setEnabled(enabled);
    if (was != enabled) {
        // The colours move over 200 ms.
        const double from = m_enabledMix, to = enabled ? 1 : 0;
        // The old fade is dropped first so that it cannot write the mix alongside the new one.
        m_mixAnimation.reset();
        ui::AnimationDriver* driver = ui::animationDriverOf(this);
        // The fade starts from the mix on screen, so a button disabled at 0.6 runs from 0.6 to 0.
        // Without a driver or with reduced motion the mix jumps to its end.
        if (driver && !ui::reduceMotionOf(this) && from != to)
            m_mixAnimation = driver->animate(Millis(200), ui::Easing::easeInOutCubic, [this, from, to](double t) {
                m_enabledMix = from + (to - from) * t;
                update();
            });
        else
            m_enabledMix = to;
    }
    update();
}

QSize TempoStepper::sizeHint() const
{
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

void TempoStepper::mousePressEvent(QMouseEvent* event)
{
    // The hold is tested too, since without a step there is nothing to repeat.
    if (event->button() != Qt::LeftButton || !m_hold.enabled())
        return;
    m_pressed = true;
    setDown(true);
    const Millis delay(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    // The timer clears its own handle when it fires. That is how mouseReleaseEvent() tells the two
    // cases apart: a handle still set means a tap, an empty one means the repeat has begun.
    m_longPress = m_scheduler.singleShot(delay, [this] {
        m_longPress.reset();
        m_hold.startHold();
    });
}

void TempoStepper::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    setDown(false);
    if (m_longPress) { // released before the long press was recognised: a tap
        m_longPress.reset();
        m_hold.tap();
        return;
    }
    // The long press had fired, so the release ends the repeat, and no further tap is added.
    m_hold.endHold();
}

void TempoStepper::keyPressEvent(QKeyEvent* event)
{
    // One key press is one tap. The repeats of a key held down are not taken as more taps and go
    // to the base class.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        m_hold.tap();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TempoStepper::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // No release will come: the press is over (its hold already ended with setStep).
        m_pressed = false;
        // Dropping the timer keeps a long press from starting on a button that has since been
        // disabled.
        m_longPress.reset();
        setDown(false);
    }
    QAbstractButton::changeEvent(event);
}

void TempoStepper::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& c = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_enabledMix;
    // The mix runs from the faded colour at 0.55 opacity to the solid one. Setting the alpha bits
    // makes the enabled end fully opaque whatever alpha the scheme's colour carries.
    const quint32 fill = ui::lerpArgb(ui::withOpacity(c.surfaceContainerHighest, 0.55), c.surfaceContainerHigh | 0xff000000u, t);
    const quint32 icon = ui::lerpArgb(ui::withOpacity(c.onSurfaceVariant, 0.55), c.onSurface | 0xff000000u, t);
    const QRectF circle(0, 0, m_diameter, m_diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(fill));
    painter.drawEllipse(circle);
    if (isDown() && isEnabled()) {
        painter.setBrush(colorOf(ui::withOpacity(c.onSurface, 0.12)));
        painter.drawEllipse(circle);
    }
    ui::paintIcon(painter, circle, m_step < 0 ? glyphs::kRemove : glyphs::kAdd, 30, icon);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colorOf(c.primary), 2));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

// ---- NowTempo ----

NowTempo::NowTempo(NowTabInputs& inputs, const AudioDeviceHolder& device, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_device(device)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("nowTempo"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, compact ? 12 : 18, 0, 0);
    row->setSpacing(8);
    // The step is handed to the tempo rule with its sign: −2 slows down, +2 speeds up. The sign
    // also picks the button's object name and its icon.
    m_slower = new TempoStepper(inputs.player, inputs.scheduler, -2, this);
    m_readout = new ui::TempoReadout(this);
    m_readout->setObjectName(QStringLiteral("now-tempo-readout"));
    m_faster = new TempoStepper(inputs.player, inputs.scheduler, +2, this);
    row->addWidget(m_slower, 0, Qt::AlignVCenter);
    row->addWidget(m_readout, 1);
    row->addWidget(m_faster, 0, Qt::AlignVCenter);
    struct Selection {
        double speed;
        protocol::Ptr<protocol::QueueItem> item;
        audio::PlaybackSupport support;
        bool operator==(const Selection&) const = default;
    };
    // The position is left out of the selection, so a song that just plays on does not refresh the
    // row.
    watchPlayerSelection<Selection>(
        this, inputs.player, [](const audio::PlayerState& s) { return Selection{s.speed(), s.item(), s.support()}; },
        [this](const Selection&) { refresh(); });
    connect(&device, &StateHolder::changed, this, &NowTempo::refresh);
}

void NowTempo::refresh()
{
    const audio::PlayerState& state = m_in.player.value();
    NowTempoModel next = nowTempoOf(state.speed(), state.item().get(), state.support(), m_device.value().lost);
    // The flag lets the first refresh through even when its model equals a default one. Without it
    // the row might be neither hidden nor given its labels.
    if (m_modelKnown && next == m_model)
        return;
    m_modelKnown = true;
    m_model = std::move(next);
    if (!m_model.visible) {
        // The row leaves the screen: a running repeat stops and commits nothing.
        m_slower->leave();
        m_faster->leave();
        hide();
        return;
    }
    const double diameter = m_compact ? 52 : 60;
    m_slower->setLook(m_model.slowerLabel, m_model.slowerEnabled, diameter);
    m_faster->setLook(m_model.fasterLabel, m_model.fasterEnabled, diameter);
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = styled(theme.text.headlineMedium, 700);
    style.family = ui::kMonoFamily;
    style.tabularFigures = true;
    style.color = m_model.canChange ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    audio::PlayerController* player = &m_in.player;
    // One function serves both the reset control and the double tap, so the two are taken away
    // together when the speed cannot be changed.
    const std::function<void()> reset = m_model.canChange ? std::function<void()>([player] { player->resetSpeed(); }) : nullptr;
    m_readout->setFields({.speed = state.speed(),
                          .text = m_model.readout,
                          .textStyle = style,
                          .label = AppLocalizations::tempoTempoLabel(),
                          .offLabel = m_model.offLabel,
                          .resetLabel = AppLocalizations::tempoResetSpeed(),
                          .onReset = reset,
                          .onDoubleTap = reset,
                          .semanticsLabel = m_model.semanticsLabel,
                          .semanticsHint = m_model.semanticsHint,
                          .doubleTapTooltip = AppLocalizations::tempoDoubleTapReset()});
    show();
}

// ---- NowTransport ----

NowTransport::NowTransport(NowTabInputs& inputs, const AudioDeviceHolder& device, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_device(device)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("nowTransport"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 12 : 18);
    m_prev = new StageRoundButton({AppLocalizations::transportPrevious(), stageIcons::kSkipPrevious}, this);
    m_prev->setObjectName(QStringLiteral("now-prev"));
    m_play = new StageRoundButton({AppLocalizations::transportPlay(), stageIcons::kPlay}, this);
    m_play->setObjectName(QStringLiteral("now-play"));
    m_next = new StageRoundButton({AppLocalizations::transportNext(), stageIcons::kSkipNext}, this);
    m_next->setObjectName(QStringLiteral("now-next"));
    row->addWidget(m_prev, 0, Qt::AlignVCenter);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    watchPlayerSelection<Look>(
        this, inputs.player,
        [](const audio::PlayerState& s) {
            const bool control = s.canControlTransport();
            const bool isBreak = s.item() && s.item()->kind() == protocol::QueueItemKind::spacer;
            // Playing is masked with control, so on a device that may not control the transport
            // the button shows play, and starting or pausing there causes no refresh by itself.
            return Look{control && s.playing(), control, isBreak, s.fillerActive()};
        },
        [this](const Look& look) {
            // Kept because a change of the device calls refresh() without a new player selection.
            m_look = look;
            refresh();
        });
    connect(&device, &StateHolder::changed, this, &NowTransport::refresh);
}

void NowTransport::refresh()
{
    const NowTransportModel model =
        nowTransportOf(m_look.playing, m_look.canControl, m_look.isBreak, m_look.filler, m_device.value().lost);
    audio::PlayerController* player = &m_in.player;
    // Wraps an action with its haptic note, or returns an empty function when the model says the
    // buttons do not act. The inner lambda owns its action because the buttons call it after
    // refresh() has returned.
    auto act = [&](std::function<void()> action) -> std::function<void()> {
        if (!model.acts)
            return nullptr;
        return [action = std::move(action)] {
            haptic("medium impact");
            action();
        };
    };
    m_prev->setFields({AppLocalizations::transportPrevious(), stageIcons::kSkipPrevious, m_compact ? 52.0 : 60.0,
                       act([player] { player->prev(); }), false});
    m_play->setFields({model.playing ? AppLocalizations::transportPause() : AppLocalizations::transportPlay(),
                       model.playing ? stageIcons::kPause : stageIcons::kPlay, m_compact ? 88.0 : 104.0,
                       act([player] { startDetached(player->togglePlayPause(), QStringLiteral("play/pause")); }), true});
    // The next button stays at 72 in both sizes, while the other two shrink in the compact one.
    // Its label comes from the model, since it can depend on what is playing.
    m_next->setFields({model.nextLabel, stageIcons::kSkipNext, 72, act([player] { player->next(); }), false});
}

// ---- NowUpNext ----

NowUpNext::NowUpNext(NowTabInputs& inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
{
    setObjectName(QStringLiteral("nowUpNext"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* swap = new QPushButton(ui::glyphIcon(stageIcons::kShuffle, 18, ui::themeOf(parent).accent.accentText),
                                 AppLocalizations::nowSwap(), this);
    swap->setObjectName(QStringLiteral("now-swap-next"));
    swap->setAccessibleName(AppLocalizations::nowSwapNext());
    swap->setFlat(true);
    swap->setCursor(Qt::PointingHandCursor);
    m_swap = swap;
    m_swap->hide();
    m_swap->installEventFilter(new SingleTap(m_swap));
    connect(m_swap, &QAbstractButton::clicked, this, [this] {
        if (m_model.swapItemId)
            requestSwap(m_in, m_swaps, *m_model.swapItemId, this);
    });
    // The panel is computed from the room's queue alone, so it watches the room and not the
    // player.
    connect(&inputs.room, &StateHolder::changed, this, [this] {
        m_swaps.follow(m_in.room.value().get());
        refresh();
    });
    // The connection above reports later changes, so the present room is read once here.
    refresh();
}

void NowUpNext::refresh()
{
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    // One entry of the preview is enough for the panel. Without a room the model stays at its
    // default.
    NowUpNextModel next = room ? nowUpNextOf(audio::upNextPreview(*room, 1)) : NowUpNextModel{};
    // As in the tempo row, the flag makes the first refresh apply its result even if it equals the
    // default model.
    if (m_known && next == m_model)
        return;
    m_known = true;
    m_model = std::move(next);
    setVisible(m_model.visible);
    m_swap->setVisible(m_model.swapItemId.has_value());
    setAccessibleName(AppLocalizations::nowUpNext() + QStringLiteral(", ") + m_model.text);
    // Places the swap button again without a real resize; the null event tells the handler to skip
    // the base class.
    resizeEvent(nullptr);
    update();
}

QSize NowUpNext::sizeHint() const
{
    // The 14 is the gap above the panel, which leaves the panel itself 76 of the 90.
    return {320, 14 + 12 + 64};
}

void NowUpNext::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    const QSize hint = m_swap->sizeHint();
    // The button is 40 high and centred in the panel: at a height of 90 its top is 14 + (90 − 14 −
    // 40) / 2 = 32. Its right edge keeps 8 from the panel's.
    m_swap->setGeometry(width() - 8 - hint.width(), 14 + (height() - 14 - 40) / 2, hint.width(), 40);
}

void NowUpNext::paintEvent(QPaintEvent*)
{
    if (!m_model.visible)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(0, 14, width(), height() - 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(theme.colors.surfaceContainer));
    painter.drawRoundedRect(panel, 8, 8);
    // The text ends 8 before the button, or 16 before the panel's edge without one. In a panel 320
    // wide without a button that gives 304 − 16 = 288 for the text.
    const double right = m_swap->isVisible() ? m_swap->x() - 8 : panel.right() - 16;
    const double textWidth = std::max(0.0, right - 16);
    const QFont caption = styled(theme.text.labelSmall, 700, 1.4).font();
    const QFont main = styled(theme.text.titleMedium, 600).font();
    const QFontMetricsF captionMetrics(caption), mainMetrics(main);
    // Caption and text with 2 between them are centred as one block, so the baselines below follow
    // from the two fonts.
    const double total = captionMetrics.height() + 2 + mainMetrics.height();
    const double top = panel.top() + (panel.height() - total) / 2;
    painter.setFont(caption);
    painter.setPen(colorOf(theme.colors.onSurfaceVariant));
    painter.drawText(QPointF(16, top + captionMetrics.ascent()), AppLocalizations::nowUpNext());
    painter.setFont(main);
    painter.setPen(colorOf(theme.colors.onSurface));
    painter.drawText(QPointF(16, top + captionMetrics.height() + 2 + mainMetrics.ascent()),
                     ui::elidedLine(mainMetrics, m_model.text, textWidth));
}

// ---- NowIdle ----

NowIdle::NowIdle(NowTabInputs& inputs, const AudioDeviceHolder& device, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nowIdle"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new ui::GlyphView(glyphs::kQueueMusic, 56, theme.colors.onSurfaceVariant, this), 0, Qt::AlignHCenter);
    ui::TextStyle title = styled(theme.text.headlineSmall, 700);
    title.color = theme.colors.onSurface;
    column->addWidget(centredLabel(AppLocalizations::nowNothingPlaying(), title, this));
    ui::TextStyle hint = theme.text.bodyLarge;
    hint.color = theme.colors.onSurfaceVariant;
    column->addWidget(centredLabel(AppLocalizations::nowIdleHint(), hint, this));
    column->addWidget(new StageStatusLine({device, inputs.isMaster, inputs.player, inputs.roomPlayback, inputs.youtube,
                                           inputs.connection},
                                          true, this),
                      0, Qt::AlignHCenter);
    m_openMusic = new QPushButton(ui::glyphIcon(glyphs::kLibraryMusic, 18, theme.colors.onSecondaryContainer),
                                  AppLocalizations::openMusic(), this);
    m_openMusic->setObjectName(QStringLiteral("now-open-music"));
    m_openMusic->setProperty("tonal", true);
    m_openMusic->setCursor(Qt::PointingHandCursor);
    // Half of this height is the style sheet's radius of 20, which makes the ends fully round.
    m_openMusic->setMinimumHeight(40);
    m_openMusic->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px; padding: 0 24px; }")
                                   .arg(colorOf(theme.colors.secondaryContainer).name(QColor::HexArgb),
                                        colorOf(theme.colors.onSecondaryContainer).name(QColor::HexArgb)));
    RoomDestinationNotifier* destination = &inputs.destination;
    connect(m_openMusic, &QPushButton::clicked, this, [destination, this] { destination->set(RoomDestination::music); });
    column->addWidget(m_openMusic, 0, Qt::AlignHCenter);
}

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
    // Just the presence of an item matters here. A change from one song to the next keeps the
    // page, and its parts take in the new song themselves.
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

void NowBody::relayout()
{
    const NowLayout layout = nowLayoutOf(width(), height(), ui::textScaleOf(this));
    // A clock exists on a page built for an item and on no other, so its presence tells which kind
    // of page stands. Resizes that keep the same layout cost this comparison and build nothing.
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
    // The constructor installed a QVBoxLayout, so the cast holds.
    static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(scroll);

    // The column, at most 600 wide, at the top centre.
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    auto* columnWidget = new QWidget(holder);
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
    // These pointers still name parts of the page just retired. Clearing them first leaves null
    // for whatever the new page does not have, and relayout() depends on that for the clock.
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
    // The factory may be absent or return null. In both cases the page has no chips and no gap for
    // them.
    m_chips = m_in.danceChips ? m_in.danceChips(m_hasItem ? DanceChipMode::next : DanceChipMode::start, bottom) : nullptr;
    if (m_chips) {
        bottomColumn->addSpacing(12);
        bottomColumn->addWidget(m_chips);
    }

    if (m_layout.fill) {
        // The header and the bottom block stay in place; the content is centred in the height
        // between them and scrolls by itself when it does not fit.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // This inner area takes the stretch of the column, so on a short tab it gives way and
        // scrolls while the header and the bottom block keep their heights.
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
        // Equal stretches above and below centre the content, and both shrink to nothing before it
        // has to scroll.
        centring->addStretch(1);
        content->setParent(centred);
        centring->addWidget(content);
        centring->addStretch(1);
        middle->setWidget(centred);
        // QScrollArea::setWidget() turns the background filling on, so it has to be turned off
        // after that call.
        centred->setAutoFillBackground(false);
        column->addWidget(middle, 1);
        column->addWidget(bottom);
        column->addSpacing(8);
    } else {
        // Here the page scrolls as a whole, header included, and the parts follow each other from
        // the top.
        column->addSpacing(8);
        column->addWidget(content);
        column->addWidget(bottom);
        column->addSpacing(12);
        // Height left over gathers at the bottom, so the parts are not pulled apart on a tall tab.
        column->addStretch(1);
    }
    scroll->setWidget(holder);
    // Repeated after setWidget(), which turns it on again; a filled holder would cover the glow
    // that NowTab paints behind the page.
    holder->setAutoFillBackground(false);
    if (m_layout.fill)
        holder->setMinimumHeight(0);
    // A child added to a parent that is already visible does not show by itself at once, which
    // matters for rebuilds.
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
    // The body takes the inputs, the device holder and the wash by reference. They are members of
    // this tab, and the parts of the page get the same ones handed down.
    m_body = new NowBody(m_in, *m_device, m_wash);
    m_keepAwake = new ui::KeepAwake(m_in.keepAwake, false, m_body, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_keepAwake);

    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &NowTab::followTint);
    struct TintSource {
        bool hasItem;
        std::optional<QString> cover;
        std::optional<QString> seed;
        bool operator==(const TintSource&) const = default;
    };
    auto configure = [this] {
        const auto& item = m_in.player.value().item();
        m_hasItem = item != nullptr;
        m_tint->configure(coverUrlOf(item), colorSeedOf(item), httpBaseOf(m_in.serverUrl));
        // Called directly as well as by the builder's signal, because a change of m_hasItem can
        // alter the target while the builder's tint stays the same.
        followTint();
    };
    watchPlayerSelection<TintSource>(
        this, m_in.player,
        [](const audio::PlayerState& s) { return TintSource{s.item() != nullptr, coverUrlOf(s.item()), colorSeedOf(s.item())}; },
        [configure](const TintSource&) { configure(); });
    // A new server address changes the base that covers are loaded from, so the builder is
    // configured again for the same song.
    connect(&m_in.serverUrl, &StateHolder::changed, this, configure);
    connect(&m_in.room, &StateHolder::changed, this, &NowTab::followShown);
    connect(&m_in.destination, &StateHolder::changed, this, &NowTab::followShown);
    followShown();
}

NowTab::~NowTab() = default;

void NowTab::followShown()
{
    // Awake while the Now tab is the shown destination of a room.
    m_keepAwake->setKeepAwakeEnabled(m_in.destination.value() == RoomDestination::now && m_in.room.value() != nullptr);
}

// Steers two animations: the colour moves to the new tint, and the glow's opacity follows whether
// there is a tint at all. Both start from the values on screen, so a change in the middle of one
// goes on without a jump.
void NowTab::followTint()
{
    const std::optional<quint32> target = m_hasItem ? m_tint->tint() : std::nullopt;
    const quint32 surface = ui::themeOf(this).colors.surface;
    // A tint is made opaque. Without one the end is the surface colour at alpha 0, for example
    // 0xff101418 becomes 0x00101418, so the colour fades out towards the page's own.
    const quint32 end = target ? (*target | 0xff000000u) : (surface & 0x00ffffffu);
    const bool reduce = ui::reduceMotionOf(this);
    // Calls that change nothing return here. Otherwise a second call for the same tint would start
    // the slow wash over again.
    if (m_colorKnown && target == m_target && end == m_to)
        return;
    // Read before m_target is replaced; the glow below needs to know whether there was a tint
    // before.
    const bool hadTarget = m_target.has_value();
    m_target = target;
    // The very first wash starts from the transparent surface, so the tint rises out of the plain
    // page.
    if (!m_colorKnown) {
        m_colorKnown = true;
        m_glowColor = surface & 0x00ffffffu;
    }
    m_from = m_glowColor;
    m_to = end;
    // The wash moves towards the target over 3 s.
    m_washAnimation = m_in.animations.animate(reduce ? Millis(0) : kNowWashDuration, ui::Easing::linear, [this](double t) {
        // The driver runs linearly and the curve is applied here to the colour.
        m_glowColor = ui::lerpArgb(m_from, m_to, nowEaseInOut(t));
        // Without a target the shared wash is cleared from the first step, so the headline returns
        // to its plain colour while the glow is still fading.
        setCurrent(m_target ? std::optional<quint32>(m_glowColor) : std::nullopt);
        update();
    });
    // The glow shows while there is a target.
    if (hadTarget != target.has_value() || !m_glowAnimation) {
        // A change from one tint to another leaves the opacity alone, since the glow is already
        // shown or on its way.
        m_glowFrom = m_glowOpacity;
        const double glowTo = target ? 1 : 0;
        m_glowAnimation = m_in.animations.animate(reduce ? Millis(0) : kNowGlowFade, ui::Easing::easeInOutCubic, [this, glowTo](double t) {
            m_glowOpacity = m_glowFrom + (glowTo - m_glowFrom) * t;
            update();
        });
    }
}

void NowTab::setCurrent(std::optional<quint32> tint)
{
    const quint32 surface = ui::themeOf(this).colors.surface;
    // The headline is connected to this wash, so a changed tint reaches its text without a refresh
    // of its model.
    m_wash.set(tint, stageWashedSurface(tint, surface));
}

void NowTab::paintEvent(QPaintEvent*)
{
    if (m_glowOpacity <= 0)
        return;
    const GlowOrb orb = glowOrbOf(width(), height());
    // Written as a negation so that a radius that is not a number is refused along with zero and
    // negative ones.
    if (!(orb.radius > 0))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_glowOpacity);
    // While fading out, the colour's own alpha sinks towards 0. It is made opaque here so that the
    // gradient's stops and the painter's opacity alone decide how strong the glow is.
    QColor color = colorOf(m_glowColor | 0xff000000u);
    QRadialGradient gradient(orb.center, orb.radius);
    // The stops fall from 0.3 at the centre over 0.135 at 45 % of the radius to 0 at the edge. The
    // painter's opacity multiplies them, so a glow half faded has 0.15 at its centre.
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
    return new NowTab(std::move(inputs), parent);
}

} // namespace fc::screens
