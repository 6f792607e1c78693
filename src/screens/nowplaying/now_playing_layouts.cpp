/*
 * Builds the bar's song content in three forms and cross-fades the song row when the track
 * changes. ActiveLayout's constructor creates the switcher first, because the build methods place
 * it among the fixed controls, and then calls setSong(), which has the switcher make a row through
 * makeRow(). The support kind and the speed flag are read only while building, so a song that
 * differs in them needs a new ActiveLayout. The cover in each row listens to the player itself, so
 * position, speed and play state reach it without a new row. During a fade the switcher paints a
 * picture of the old row beneath the new one, and one progress value drives both opacities.
 */
#include "screens/nowplaying/now_playing_layouts.h"

#include "audio/engine/player_controller.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/nowplaying/scrub_row.h"
#include "screens/nowplaying/status_lines.h"
#include "screens/nowplaying/speed_controls.h"
#include "screens/nowplaying/transport_buttons.h"
#include "ui/art/art_colors.h"
#include "ui/art/cover_image.h"
#include "ui/components/app_pill.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/reading_order.h"
#include "ui/playback/beat_pulse.h"
#include "ui/theme/motion.h"
#include "util/library/tempo.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace fc::screens {

using audio::PlayerState;

namespace {

// Keeps "no text" apart from an empty text: the first gives none, the second an empty string.
// Callers that want something to show must test for both, as hasArtist does.
std::optional<QString> songText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

QLabel* barTextLabel(const QString& text, ui::TextStyle style, double textScale, int maxLines, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Titles and artists come from song data; as plain text, a title such as "<b>" is shown as
    // written and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(textScale));
    // HexArgb keeps the alpha of the style's colour, which the short form of name() would drop.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(style.color).name(QColor::HexArgb)));
    label->setWordWrap(maxLines > 1);
    // The width of the text is ignored, so a long title cannot push the row wider than the bar.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // One line cut with an ellipsis at the width it gets.
    const QFontMetrics metrics(label->font());
    // Only the head of a long text: a label measures all it holds.
    label->setText(ui::layoutLine(text));
    label->setMinimumWidth(0);
    // One line gets exactly the font's height, so the row does not jump between songs. Several
    // lines get only an upper limit with 2 to spare: two lines of a font 40 high may take up to
    // 82.
    if (maxLines == 1)
        label->setFixedHeight(metrics.height());
    else
        label->setMaximumHeight(metrics.height() * maxLines + 2);
    // The label may hold a shortened text, so the whole one is kept beside it as a property.
    label->setProperty("fullText", text);
    return label;
}

} // namespace

// ---- the cover --------------------------------------------------------------------------------------

PulsingArtwork::PulsingArtwork(BarServices services, protocol::Ptr<protocol::Track> song, std::optional<QString> httpBase,
                               double size, double radius, QWidget* parent)
    : QWidget(parent)
{
    // A missing song gives an empty title and no cover address, yet the tile is built all the same
    // and keeps its place in the row.
    const QString title = song ? QString::fromStdString(song->title()) : QString();
    m_cover = new ui::CoverImage({.title = title,
                                  .coverUrl = song ? songText(song->coverUrl()) : std::nullopt,
                                  .httpBase = std::move(httpBase),
                                  .colorSeed = std::nullopt,
                                  .size = size,
                                  .radius = radius});
    m_cover->setFixedSize(qRound(size), qRound(size));
    m_pulse = new ui::BeatPulse(services.driver, m_cover, this);
    // The glow needs room on both sides, so the widget is larger than the cover: with a margin of
    // 10, a cover of 56 would give a side of 76. Layout spacing around the artwork is therefore
    // measured from the glow's edge, not from the cover's.
    const int side = qRound(size) + 2 * ui::BeatPulse::glowMargin();
    setFixedSize(side, side);
    m_pulse->setGeometry(0, 0, side, side);
    m_pulse->setPeakScale(pulsePeakScale(size));
    m_pulse->setCornerRadius(radius);
    ui::followTheme(m_pulse, [this] { m_pulse->setGlowColor(ui::themeOf(this).colors.primary); });

    // The position reaches the pulse directly: it neither rebuilds the cover nor the row.
    m_pulse->setPosition(services.player.value().position());
    connect(&services.player, &StateHolder::changed, this,
            [this, &player = services.player] { m_pulse->setPosition(player.value().position()); });

    // What the cover and the pulse need besides the position. The position has its own connection
    // above, so a tick leaves this selection equal.
    struct Selection {
        bool playing;
        double speed;
        std::optional<QString> colorSeed;
        bool operator==(const Selection&) const = default;
    };
    m_rebuilds = watchPlayerSelection<Selection>(
        this, services.player,
        [](const PlayerState& state) {
            return Selection{state.playing(), state.speed(), ui::queueItemColorSeed(state.item().get())};
        },
        [this, song](const Selection& s) {
            ui::CoverImage::Fields fields = m_cover->fields();
            // The cover's fields are set again only for a new colour seed; play, pause and speed
            // changes touch the pulse alone.
            if (fields.colorSeed != s.colorSeed) {
                fields.colorSeed = s.colorSeed;
                m_cover->setFields(fields);
            }
            // The tempo depends on the song and the speed together. The lambda holds its own Ptr
            // to the song, so the raw pointer is valid for the call.
            m_pulse->setBpm(effectiveBpm(song.get(), s.speed));
            m_pulse->setSpeed(s.speed);
            m_pulse->setActive(s.playing);
        });
}

// The size is fixed in the constructor, so the current size is also the wanted one.
QSize PulsingArtwork::sizeHint() const
{
    return size();
}

// ---- the switcher -----------------------------------------------------------------------------------

SongRowSwitcher::SongRowSwitcher(ui::AnimationDriver& driver, QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
{
}

SongRowSwitcher::~SongRowSwitcher() = default;

// Shows the row made by `make` for `key` and fades it in over the old one. The same key keeps the
// present row, so repeated calls for one song cost nothing. `make` must return a new widget; the
// switcher becomes its parent and deletes it at the next switch.
void SongRowSwitcher::switchTo(const QString& key, const std::function<QWidget*()>& make)
{
    if (m_row && key == m_key)
        return;
    // A picture of the leaving row: it fades while the new row's widgets already exist.
    if (m_row && m_row->isVisible() && m_row->width() > 0 && m_row->height() > 0) {
        m_leaving = m_row->grab().toImage();
    } else {
        // A row that is hidden or has no size leaves no picture, and the new row then appears
        // without a fade.
        m_leaving = QImage();
    }
    // The picture has to be taken before this. The row goes at once, so switchTo() must not be
    // called from inside a handler of a widget in that row.
    delete m_row;
    m_key = key;
    m_row = make();
    // setParent() hides the widget, hence the show() below. No layout manages the row, so its
    // geometry is set by hand here and again in resizeEvent().
    m_row->setParent(this);
    m_row->setGeometry(rect());
    // The widget takes ownership of the effect. setProgress() casts the row's effect to this type,
    // so no other kind may be set on the row.
    auto* effect = new QGraphicsOpacityEffect(m_row);
    m_row->setGraphicsEffect(effect);
    m_row->show();
    updateGeometry();
    if (m_leaving.isNull()) {
        setProgress(1);
        return;
    }
    // Applied before the animation starts, so the new row cannot flash at full strength ahead of
    // the first tick.
    setProgress(0);
    m_animation = m_driver.animate(kDuration, ui::Easing::linear, [this](double t) {
        setProgress(t);
        if (t >= 1)
            m_leaving = QImage();
    });
    // The driver may have finished the animation before returning it. setProgress() could not see
    // it then, because m_animation was not yet assigned, so the finished object is dropped here.
    if (m_animation && !m_animation->isRunning())
        m_animation.reset();
}

// The one place that turns progress into what is seen: it sets the new row's opacity and, at 1,
// lets go of the old picture. paintEvent() reads the old row's opacity from m_t.
void SongRowSwitcher::setProgress(double t)
{
    m_t = t;
    if (t >= 1)
        m_leaving = QImage();
    if (m_row) {
        auto* effect = static_cast<QGraphicsOpacityEffect*>(m_row->graphicsEffect());
        const double opacity = enteringRowOpacity(t);
        if (effect) {
            effect->setOpacity(opacity);
            // At full opacity the effect is switched off, so the row paints directly instead of
            // through an offscreen picture.
            effect->setEnabled(opacity < 1);
        }
        // A row at zero opacity is hidden altogether, so its buttons take no clicks or focus
        // before they can be seen.
        m_row->setVisible(opacity > 0);
    }
    if (t >= 1 && m_animation && !m_animation->isRunning())
        m_animation.reset();
    update();
}

// Without a picture the answer is 0 whatever m_t says, which is also what stops paintEvent()
// early.
double SongRowSwitcher::leavingOpacity() const
{
    return m_leaving.isNull() ? 0.0 : leavingRowOpacity(m_t);
}

double SongRowSwitcher::enteringOpacity() const
{
    return m_row && m_row->isVisible() ? enteringRowOpacity(m_t) : 0.0;
}

QSize SongRowSwitcher::sizeHint() const
{
    return m_row ? m_row->sizeHint() : QSize();
}

// Width 0 lets the bar shrink the row as far as it likes, while the full height keeps it from
// being squashed. Without a row the size is invalid, which layouts take as no demand.
QSize SongRowSwitcher::minimumSizeHint() const
{
    return m_row ? QSize(0, m_row->sizeHint().height()) : QSize();
}

void SongRowSwitcher::paintEvent(QPaintEvent*)
{
    const double opacity = leavingOpacity();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity);
    // The picture is drawn at its size in logical pixels: on a display with scale 2, a grab of 600
    // by 112 covers 300 by 56. It is not stretched when the switcher is resized during the fade.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(m_leaving.deviceIndependentSize())), m_leaving);
}

void SongRowSwitcher::resizeEvent(QResizeEvent*)
{
    if (m_row)
        m_row->setGeometry(rect());
}

// ---- the layouts ------------------------------------------------------------------------------------

PlayPauseWatcher* ActiveLayout::playPause() const
{
    // In the search form the button lives in the song row and is replaced with it, so do not keep
    // this pointer across a setSong().
    return m_playPause.data();
}

ActiveLayout::ActiveLayout(BarServices services, ActiveLayoutKind kind, ActiveSong song, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_kind(kind)
    , m_song(std::move(song))
{
    m_switcher = new SongRowSwitcher(services.driver);
    switch (kind) {
    case ActiveLayoutKind::hero:
        setObjectName(QStringLiteral("nowPlayingHero"));
        buildHero();
        break;
    case ActiveLayoutKind::compact:
        setObjectName(QStringLiteral("nowPlayingCompact"));
        buildCompact();
        break;
    case ActiveLayoutKind::searchCompact:
        setObjectName(QStringLiteral("nowPlayingSearch"));
        buildSearch();
        break;
    }
    // Comes last because the switcher must already sit in the finished layout when the tab order
    // is chained.
    setSong(m_song);
}

void ActiveLayout::setSong(ActiveSong song)
{
    m_song = std::move(song);
    // A song without an entry is stored, but the old row stays on screen, since the switch key is
    // made from the entry.
    if (!m_song.item)
        return;
    const QString prefix = m_kind == ActiveLayoutKind::hero      ? QStringLiteral("hero-meta-")
                           : m_kind == ActiveLayoutKind::compact ? QStringLiteral("track-")
                                                                 : QStringLiteral("search-mini-");
    // The lambda reads m_song, which is why the new song is stored before the switch. For an
    // unchanged key it is not called.
    m_switcher->switchTo(trackSwitchKey(prefix, *m_song.item), [this] { return makeRow(m_song); });
    keepReadingOrder();
}

// Qt puts newly made widgets at the end of the tab order, so after each new song row or scrub row
// the chain is laid again in the order of the layout.
void ActiveLayout::keepReadingOrder()
{
    ui::chainTabOrder(ui::widgetsOfLayout(layout()));
}

// Makes the cover, the texts and, by form, the pill or the play button for one song. The row has
// no parent yet and belongs to the caller, so theme and text scale are read from this layout and
// not from the row.
QWidget* ActiveLayout::makeRow(const ActiveSong& active)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    // The desktop's text size reaches every text; the hero's title grows no more than 1.6 times.
    const double scale = ui::textScaleOf(this);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("songRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const double artSize = m_kind == ActiveLayoutKind::hero ? 144 : m_kind == ActiveLayoutKind::compact ? 56 : 40;
    const double radius = m_kind == ActiveLayoutKind::hero ? 12 : 8;
    line->addWidget(new PulsingArtwork(m_services, active.song, active.httpBase, artSize, radius), 0, Qt::AlignVCenter);
    line->addSpacing(m_kind == ActiveLayoutKind::hero ? 24 : m_kind == ActiveLayoutKind::compact ? 12 : 10);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString title = active.song ? QString::fromStdString(active.song->title()) : QString();
    const std::optional<QString> artist = active.song ? songText(active.song->artist()) : std::nullopt;
    const bool hasArtist = artist && !artist->isEmpty();
    const std::optional<StreamingPillSpec> pill = sourcePillFor(active.song.get());
    // Reads the pill's value without a check, so it may be called only when `pill` is set; both
    // uses test that first. Each call makes a new widget.
    auto makePill = [&]() -> QWidget* {
        ui::AppPillConfig config;
        config.label = pill->label;
        config.tone = ui::AppPillTone::accent;
        config.color = pill->color;
        config.dense = true;
        config.dot = true;
        auto* widget = new ui::AppPill(std::move(config));
        widget->setObjectName(QStringLiteral("streamingPill"));
        return widget;
    };

    QLabel* titleLabel = nullptr;
    if (m_kind == ActiveLayoutKind::hero) {
        // The context line (pill form) with the source pill beside it, 10 after it.
        column->addWidget(new PlaybackContextLine(m_services, false, false, pill ? makePill() : nullptr, row));
        column->addSpacing(8);
        ui::TextStyle style = theme.text.displaySmall;
        style.weight = 700;
        style.letterSpacing = -1.2;
        style.height = 1.05;
        style.color = theme.colors.onSurface;
        // The hero title may wrap to two lines and is therefore not handed to keepElided(), unlike
        // the one-line titles of the other forms.
        titleLabel = barTextLabel(title, style, heroTitleTextScale(scale), 2, row);
        column->addWidget(titleLabel);
        if (hasArtist) {
            column->addSpacing(6);
            ui::TextStyle artistStyle = theme.text.titleMedium;
            artistStyle.color = theme.colors.onSurfaceVariant;
            auto* label = barTextLabel(*artist, artistStyle, scale, 1, row);
            label->setObjectName(QStringLiteral("artist"));
            ui::keepElided(label);
            column->addWidget(label);
        }
    } else if (m_kind == ActiveLayoutKind::compact) {
        // The compact context line gets no pill; the pill goes to the end of the row instead,
        // after the text column.
        column->addWidget(new PlaybackContextLine(m_services, true, false, nullptr, row));
        ui::TextStyle style = theme.text.headlineSmall;
        style.weight = 700;
        style.letterSpacing = -0.4;
        style.height = 1.1;
        style.color = theme.colors.onSurface;
        titleLabel = barTextLabel(title, style, scale, 1, row);
        ui::keepElided(titleLabel);
        column->addWidget(titleLabel);
        if (hasArtist) {
            column->addSpacing(2);
            ui::TextStyle artistStyle = theme.text.bodyMedium;
            artistStyle.color = theme.colors.onSurfaceVariant;
            auto* label = barTextLabel(*artist, artistStyle, scale, 1, row);
            label->setObjectName(QStringLiteral("artist"));
            ui::keepElided(label);
            column->addWidget(label);
        }
    } else {
        ui::TextStyle style = theme.text.titleSmall;
        style.weight = 700;
        style.height = 1.15;
        style.color = theme.colors.onSurface;
        titleLabel = barTextLabel(title, style, scale, 1, row);
        ui::keepElided(titleLabel);
        column->addWidget(titleLabel);
        if (hasArtist) {
            ui::TextStyle artistStyle = theme.text.bodySmall;
            artistStyle.height = 1.15;
            artistStyle.color = theme.colors.onSurfaceVariant;
            auto* label = barTextLabel(*artist, artistStyle, scale, 1, row);
            label->setObjectName(QStringLiteral("artist"));
            ui::keepElided(label);
            column->addWidget(label);
        }
    }
    if (m_kind == ActiveLayoutKind::hero)
        column->addStretch(1); // the texts stack from the top of the cover
    titleLabel->setObjectName(QStringLiteral("title"));
    // Screen readers get the whole title even when the label shows a shortened one.
    titleLabel->setAccessibleName(title);
    line->addLayout(column, 1);
    if (m_kind == ActiveLayoutKind::compact && pill) {
        line->addSpacing(10);
        line->addWidget(makePill(), 0, Qt::AlignVCenter);
    }
    if (m_kind == ActiveLayoutKind::searchCompact) {
        line->addSpacing(8);
        // Made anew with each search row. The earlier button was deleted with the old row before
        // this runs, and the row's layout takes over the new one.
        m_playPause = new PlayPauseWatcher(m_services.player, 44);
        line->addWidget(m_playPause, 0, Qt::AlignVCenter);
    }
    if (m_kind != ActiveLayoutKind::hero) {
        // A new title is read out.
        QAccessibleEvent event(titleLabel, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    return row;
}

void ActiveLayout::buildHero()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_switcher);
    column->addSpacing(24);
    m_scrub = new ScrubRowWatcher(m_services, this);
    connect(m_scrub, &ScrubRowWatcher::rowReplaced, this, &ActiveLayout::keepReadingOrder);
    column->addWidget(m_scrub);
    column->addSpacing(18);
    auto* transport = new QHBoxLayout;
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(0);
    transport->addSpacing(4);
    transport->addWidget(makePreviousButton(m_services.player, this), 0, Qt::AlignVCenter);
    transport->addSpacing(4);
    m_playPause = new PlayPauseWatcher(m_services.player, 88, this);
    transport->addWidget(m_playPause, 0, Qt::AlignVCenter);
    transport->addSpacing(4);
    transport->addWidget(makeNextButton(m_services.player, this), 0, Qt::AlignVCenter);
    transport->addSpacing(24);
    // The speed flag is read here once and setSong() does not pass it on; the same holds for the
    // support kind given to the footnote below.
    auto* speed = new HeroSpeedRow(m_services.player, m_services.scheduler, m_song.speedAdjustable, this);
    speed->setObjectName(QStringLiteral("heroSpeedRow"));
    transport->addWidget(speed, 1, Qt::AlignVCenter);
    column->addLayout(transport);
    m_footnote = new StatusFootnote(m_services, m_song.support, this);
    column->addWidget(m_footnote);
    // Spare height collects below the footnote, so the content stays at the top when the slot is
    // taller than needed.
    column->addStretch(1);
}

void ActiveLayout::buildCompact()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_switcher);
    column->addSpacing(6);
    m_scrub = new ScrubRowWatcher(m_services, this);
    connect(m_scrub, &ScrubRowWatcher::rowReplaced, this, &ActiveLayout::keepReadingOrder);
    column->addWidget(m_scrub);

    // The three buttons share one widget so that arrangeCompactControls() can move them between
    // its two arrangements as a single piece.
    m_transport = new QWidget(this);
    auto* group = new QHBoxLayout(m_transport);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    group->addWidget(makePreviousButton(m_services.player, m_transport), 0, Qt::AlignVCenter);
    group->addSpacing(4);
    m_playPause = new PlayPauseWatcher(m_services.player, 64, m_transport);
    group->addWidget(m_playPause, 0, Qt::AlignVCenter);
    group->addSpacing(4);
    group->addWidget(makeNextButton(m_services.player, m_transport), 0, Qt::AlignVCenter);
    m_transport->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* speed = new SpeedSliderWatcher(m_services.player, m_services.scheduler, m_song.speedAdjustable, true, this);
    speed->setObjectName(QStringLiteral("compactSpeed"));
    speed->setMinimumHeight(48);
    m_speed = speed;
    // An empty holder whose layout is exchanged. The transport and the speed control move into it
    // as soon as they are added to that layout.
    m_controls = new QWidget(this);
    column->addWidget(m_controls);
    m_footnote = new StatusFootnote(m_services, m_song.support, this);
    column->addWidget(m_footnote);
    column->addStretch(1);
    // The width is not final yet, but both controls need a layout from the start; resizeEvent()
    // corrects the choice.
    arrangeCompactControls();
}

// Puts the speed control beside the buttons from kWideCompactMinWidth on and beneath them below
// it; exactly that width already counts as beside. Other resizes leave the layout alone.
void ActiveLayout::arrangeCompactControls()
{
    if (m_kind != ActiveLayoutKind::compact)
        return;
    const bool beside = width() >= kWideCompactMinWidth;
    // m_arranged lets the first call through even when the wanted side equals the initial
    // m_speedBeside.
    if (m_arranged && beside == m_speedBeside)
        return;
    m_arranged = true;
    m_speedBeside = beside;
    // A widget accepts no second layout while it has one, so the old one goes first. Deleting a
    // layout leaves its widgets alive, so both controls keep their state, and on the first call
    // there is nothing to delete.
    delete m_controls->layout();
    if (beside) {
        auto* row = new QHBoxLayout(m_controls);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(m_transport, 0, Qt::AlignVCenter);
        row->addSpacing(16);
        row->addWidget(m_speed, 1, Qt::AlignVCenter);
    } else {
        auto* stack = new QVBoxLayout(m_controls);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(m_transport, 0, Qt::AlignHCenter);
        stack->addSpacing(4);
        stack->addWidget(m_speed);
    }
}

// Only the song row: this form creates no scrub row and no footnote, and its play button is made
// in makeRow().
void ActiveLayout::buildSearch()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_switcher);
}

ScrubRowWatcher* ActiveLayout::scrubRow() const
{
    return m_scrub.data();
}

StatusFootnote* ActiveLayout::footnote() const
{
    return m_footnote.data();
}

PlaybackContextLine* ActiveLayout::contextLine() const
{
    // Looked up afresh each time because the line is part of the song row and goes with it. The
    // result is null before the first row and in the search form, which has no such line.
    return m_switcher->row() ? m_switcher->row()->findChild<PlaybackContextLine*>() : nullptr;
}

void ActiveLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeCompactControls();
}

} // namespace fc::screens
