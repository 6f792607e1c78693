/*
 * Shows the active entry as text, clock and artwork. A new entry passes through stageTextOf into
 * the three text lines and hands its song to the clock; position, length and speed reach the clock
 * straight from the player and become the model it paints from. The artwork follows the same entry
 * and shows either a cover child or a painted timer tile. Text lines measure and paint with the
 * same font and line height helpers, so the height they ask for fits what they draw.
 */
#include "screens/stage/stage_view.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "screens/stage/stage_shadow.h"
#include "ui/art/art_colors.h"
#include "ui/art/cover_image.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// The stage's texts and artwork: the text lines, the countdown clock, the folder, title and artist
// block, and the artwork over its shadow.

namespace fc::screens {

using l10n::AppLocalizations;

// --- StageTextLine ---

StageTextLine::StageTextLine(ui::TextStyle style, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth() only when the size policy says so; without this flag a title
    // that wraps to two lines would get the height of one.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StageTextLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // An empty line hides itself, so it takes no room in a layout. StageText::apply shows the
    // title again afterwards, because the title keeps its place even when empty.
    setVisible(!text.isEmpty());
    updateGeometry();
    update();
}

void StageTextLine::setStyle(ui::TextStyle style)
{
    // The early return matters for StageText::fitTitle, which sets a style on every resize: an
    // unchanged size must not start another round of layout.
    if (style == m_style)
        return;
    m_style = std::move(style);
    updateGeometry();
    update();
}

QFont StageTextLine::font() const
{
    return m_style.font(ui::textScaleOf(this));
}

double StageTextLine::lineHeight() const
{
    const QFont f = font();
    // A style height above 0 is a factor on the pixel size, otherwise the font's own height
    // counts. With 50 px and 1.05 the product is 52.5, rounded up to a line of 53.
    const double height = m_style.height > 0 ? f.pixelSize() * m_style.height : QFontMetricsF(f).height();
    return std::ceil(height);
}

// Half of the missing height goes to each side: a font height of 70 on lines of 53 leaves 17, so
// 8.5 rounds up to 9 above and 9 below. A line at least as high as the font needs 0.
double StageTextLine::inkOverflow() const
{
    // A line height under the font's own (the title's 1.05) lets ascenders and descenders reach past
    // the line box: the widget keeps that much room above its first and below its last line.
    return std::ceil(std::max(0.0, (QFontMetricsF(font()).height() - lineHeight()) / 2));
}

QStringList StageTextLine::lines() const
{
    // The width is kept at 1 or more because a widget that has not been laid out yet can be 0
    // wide; heightForWidth() does the same so that both break the text alike.
    return stageTextLines(m_text, font(), std::max(1, width()), m_maxLines);
}

int StageTextLine::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    const int count = int(stageTextLines(m_text, font(), std::max(1, width), m_maxLines).size());
    // The overflow is added once for the whole block, not per line: two lines of 53 with an
    // overflow of 9 need 2 × 53 + 18 = 124.
    return int(std::ceil(std::max(1, count) * lineHeight() + 2 * inkOverflow()));
}

QSize StageTextLine::sizeHint() const
{
    // The preferred size is that of the whole text on one line; wrapping comes in only through
    // heightForWidth(), once the layout offers less width.
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(ui::layoutLine(m_text))));
    return {width, int(lineHeight() + 2 * inkOverflow())};
}

QSize StageTextLine::minimumSizeHint() const
{
    // A minimum width of 0 lets the layout squeeze the line below its text, so a long title never
    // forces the stage wider.
    return {0, m_text.isEmpty() ? 0 : int(lineHeight() + 2 * inkOverflow())};
}

void StageTextLine::changeEvent(QEvent* event)
{
    // The text scale arrives with the theme (the application font changes with it).
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void StageTextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font();
    painter.setFont(f);
    painter.setPen(colorOf(m_style.color));
    const QFontMetricsF metrics(f);
    const double step = lineHeight();
    double y = inkOverflow();
    for (const QString& line : lines()) {
        // Centres the font's own height in the line box. With a line of 53, a font height of 70
        // and y at 9, the glyph box starts at 9 − 8.5 = 0.5, still inside the widget; without the
        // overflow it would start at −8.5 and be cut off.
        const double baseline = y + (step - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(0, baseline), line);
        y += step;
    }
}

// --- StageClock ---

namespace {

struct ClockFonts {
    ui::TextStyle countdown, left, value, caption;
};

// Derived from the theme on each call, so sizeHint() and paintEvent() work with the same fonts and
// a theme change needs no cached copy renewed.
ClockFonts clockFontsOf(const ui::AppTheme& theme)
{
    ClockFonts fonts;
    fonts.countdown = styled(theme.text.displayMedium, 700, 0, 1.0);
    // Digits of equal width keep the label after the countdown from shifting sideways as the
    // seconds change, since its place follows from the countdown's advance.
    fonts.countdown.tabularFigures = true;
    fonts.left = styled(theme.text.titleSmall, 700, 1.6);
    fonts.value = styled(theme.text.headlineSmall, 700, 0, 1.0);
    fonts.value.family = ui::kMonoFamily;
    fonts.value.tabularFigures = true;
    fonts.caption = styled(theme.text.labelSmall, 700, 1.4);
    return fonts;
}

constexpr int kBarGap = 16;
constexpr int kBarHeight = 10;

} // namespace

StageClock::StageClock(audio::PlayerController& player, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
{
    setObjectName(QStringLiteral("stageClock"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    struct Selection {
        Millis position;
        std::optional<Millis> duration;
        double speed;
        bool operator==(const Selection&) const = default;
    };
    // The selection only tells when to refresh. refresh() reads the player again, because
    // setSong() calls it too, without a selection at hand.
    watchPlayerSelection<Selection>(
        this, player, [](const audio::PlayerState& s) { return Selection{s.position(), s.duration(), s.speed()}; },
        [this](const Selection&) { refresh(); });
}

void StageClock::setSong(protocol::Ptr<protocol::Track> song)
{
    if (song == m_song)
        return;
    m_song = std::move(song);
    refresh();
}

void StageClock::refresh()
{
    const audio::PlayerState& state = m_player.value();
    StageClockModel next = stageClockOf(state.position(), state.duration(), state.speed(), m_song.get());
    if (next == m_model)
        return;
    // Position ticks come many times a second; the picture changes only with the texts or a whole
    // pixel of the bar.
    const bool sameTexts = next.countdown == m_model.countdown && next.tempo == m_model.tempo && next.speed == m_model.speed;
    // Compares the rounded end of the bar. At a width of 400, going from 0.5 to 0.501 stays at
    // pixel 200 and paints nothing; 0.5015 gives 200.6, pixel 201, and repaints.
    const bool sameBar = std::lround(next.fraction * width()) == std::lround(m_model.fraction * width());
    // Stored even when nothing is repainted, so a paint that comes for another reason uses the
    // latest values and the next tick is compared with this one.
    m_model = std::move(next);
    if (sameTexts && sameBar)
        return;
    QString spoken = m_model.countdown + QLatin1Char(' ') + AppLocalizations::stageLeft();
    if (m_model.tempo)
        spoken += QStringLiteral(", ") + *m_model.tempo + QLatin1Char(' ') + AppLocalizations::tempoTempoLabel();
    if (m_model.speed)
        spoken += QStringLiteral(", ") + *m_model.speed + QLatin1Char(' ') + AppLocalizations::tempoSpeedLabel();
    setAccessibleName(spoken);
    update();
}

QSize StageClock::sizeHint() const
{
    const ClockFonts fonts = clockFontsOf(ui::themeOf(this));
    const double scale = ui::textScaleOf(this);
    const QFontMetricsF countdown(fonts.countdown.font(scale));
    const QFontMetricsF value(fonts.value.font(scale)), caption(fonts.caption.font(scale));
    // Below the shared baseline a stat needs its own descent, a gap of 4 and the caption. The same
    // sum places the caption in paintEvent(), so the two must change together.
    const double statDescent = value.descent() + 4 + caption.height();
    const double rowHeight = std::max(countdown.ascent(), value.ascent()) + std::max(countdown.descent(), statDescent);
    // Counts the stats' room even when neither tempo nor speed is shown, so the clock's height
    // does not jump when one of them appears.
    return {360, int(std::ceil(rowHeight)) + kBarGap + kBarHeight};
}

QSize StageClock::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void StageClock::paintEvent(QPaintEvent*)
{
    ++m_repaints;
    const ui::AppTheme& theme = ui::themeOf(this);
    const ClockFonts fonts = clockFontsOf(theme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = ui::textScaleOf(this);
    const QFont countdownFont = fonts.countdown.font(scale), leftFont = fonts.left.font(scale);
    const QFont valueFont = fonts.value.font(scale), captionFont = fonts.caption.font(scale);
    const QFontMetricsF countdown(countdownFont), left(leftFont), value(valueFont), caption(captionFont);
    // Countdown, label and stat values stand on one baseline, set by the taller ascent so that
    // neither font is cut at the top.
    const double baseline = std::max(countdown.ascent(), value.ascent());

    painter.setFont(countdownFont);
    painter.setPen(colorOf(theme.colors.onSurface));
    painter.drawText(QPointF(0, baseline), m_model.countdown);
    const double leftX = countdown.horizontalAdvance(m_model.countdown) + 12;
    painter.setFont(leftFont);
    painter.setPen(colorOf(theme.colors.onSurfaceVariant));
    painter.drawText(QPointF(leftX, baseline), AppLocalizations::stageLeft());

    // The stats stand at the end, each a column aligned to its end, 24 apart.
    double x = width();
    // Each call draws one column ending at x and then moves x left past it, so stats are drawn
    // from the end inwards. In a clock 600 wide, a first stat of 80 leaves the next one ending at
    // 600 − 80 − 24 = 496.
    auto stat = [&](const QString& text, const QString& label) {
        const double w = std::max(value.horizontalAdvance(text), caption.horizontalAdvance(label));
        painter.setFont(valueFont);
        painter.setPen(colorOf(theme.colors.onSurface));
        painter.drawText(QPointF(x - value.horizontalAdvance(text), baseline), text);
        painter.setFont(captionFont);
        painter.setPen(colorOf(theme.colors.onSurfaceVariant));
        painter.drawText(QPointF(x - caption.horizontalAdvance(label), baseline + value.descent() + 4 + caption.ascent()), label);
        x -= w + 24;
    };
    // Speed comes first and so takes the outer end; without it, the tempo moves there.
    if (m_model.speed)
        stat(*m_model.speed, AppLocalizations::tempoSpeedLabel());
    if (m_model.tempo)
        stat(*m_model.tempo, AppLocalizations::tempoTempoLabel());

    const double barTop = height() - kBarHeight;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(theme.colors.surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(0, barTop, width(), kBarHeight), 6, 6);
    if (m_model.fraction > 0) {
        painter.setBrush(colorOf(theme.accent.accentGraphic));
        QPainterPath track;
        track.addRoundedRect(QRectF(0, barTop, width(), kBarHeight), 6, 6);
        // Clipping to the track's rounded shape keeps a very short played part inside the track's
        // corners, where its own rounded rectangle would be too narrow to follow them.
        painter.setClipPath(track);
        painter.drawRoundedRect(QRectF(0, barTop, width() * m_model.fraction, kBarHeight), 6, 6);
    }
}

// --- StageText ---

StageText::StageText(audio::PlayerController& player, const StageWash& wash, QWidget* parent)
    : QWidget(parent)
    , m_wash(wash)
{
    setObjectName(QStringLiteral("stageText"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_label = new StageTextLine(styled(theme.text.titleMedium, 800, 2.4), 1, this);
    m_label->setObjectName(QStringLiteral("stageLabel"));
    ui::TextStyle title = styled(theme.text.displayLarge, 800, -1.0, 1.05);
    title.color = theme.colors.onSurface;
    m_title = new StageTextLine(title, 2, this);
    m_title->setObjectName(QStringLiteral("stageTitle"));
    ui::TextStyle artist = styled(theme.text.headlineSmall, 500);
    artist.color = theme.colors.onSurfaceVariant;
    m_artist = new StageTextLine(artist, 1, this);
    m_artist->setObjectName(QStringLiteral("stageArtist"));
    m_clock = new StageClock(player, this);
    // apply() finds the gaps by index: label 0, gap 1, title 2, gap 3, artist 4, gap 5, clock 6.
    // Adding or moving an item here means changing the indexes there.
    column->addWidget(m_label);
    column->addSpacing(10);
    column->addWidget(m_title);
    column->addSpacing(8);
    column->addWidget(m_artist);
    column->addSpacing(24);
    column->addWidget(m_clock);

    // Starts from each line's current style and changes only the colour, so the size that
    // fitTitle() gave the title survives a new wash or theme.
    const auto recolor = [this] {
        const ui::AppTheme& now = ui::themeOf(this);
        ui::TextStyle labelStyle = m_label->style();
        labelStyle.color = m_wash.labelColor(now);
        m_label->setStyle(labelStyle);
        ui::TextStyle titleStyle = m_title->style();
        titleStyle.color = now.colors.onSurface;
        m_title->setStyle(titleStyle);
        ui::TextStyle artistStyle = m_artist->style();
        artistStyle.color = now.colors.onSurfaceVariant;
        m_artist->setStyle(artistStyle);
    };
    connect(&m_wash, &StageWash::changed, this, recolor);
    ui::followTheme(this, recolor);
    // Watched last, because apply() needs all three lines, the gaps and the clock in place.
    watchPlayerSelection<protocol::Ptr<protocol::QueueItem>>(
        this, player, [](const audio::PlayerState& s) { return s.item(); },
        [this](const protocol::Ptr<protocol::QueueItem>& item) { apply(item); });
}

void StageText::apply(const protocol::Ptr<protocol::QueueItem>& item)
{
    setVisible(item != nullptr);
    m_model = item ? stageTextOf(*item) : StageTextModel{};
    m_label->setText(m_model.label);
    m_title->setText(m_model.title);
    // Must follow setText(), which hides a line as soon as its text becomes empty.
    m_title->setVisible(item != nullptr); // an empty title keeps its line
    m_artist->setText(m_model.artist);
    // The gaps belong to the lines they introduce.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Item 1 is the gap after the label and item 3 the one before the artist; each shrinks to 0
    // with its line, so a break without an artist leaves no hole above the clock.
    column->itemAt(1)->spacerItem()->changeSize(0, m_model.label.isEmpty() ? 0 : 10);
    column->itemAt(3)->spacerItem()->changeSize(0, m_model.artist.isEmpty() ? 0 : 8);
    // A spacer changed after it was added does not tell its layout, so the cached sizes have to be
    // dropped by hand.
    column->invalidate();
    // A break hands over no song, which removes the tempo; countdown and speed still come from the
    // player.
    m_clock->setSong(item && !m_model.isBreak ? item->track() : nullptr);
}

void StageText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTitle();
}

void StageText::fitTitle()
{
    ui::TextStyle style = m_title->style();
    // Depends on the width alone. The new size may change the block's height and bring another
    // resize, but the same width gives the same size and setStyle() then stops.
    style.size = stageTitleSize(width());
    m_title->setStyle(style);
}

// --- StageArt ---

StageArt::StageArt(audio::PlayerController& player, const ValueHolder<QString>& serverUrl, double requestedSide, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_serverUrl(serverUrl)
{
    setObjectName(QStringLiteral("stageArt"));
    setRequestedSide(requestedSide);
    watchPlayerSelection<protocol::Ptr<protocol::QueueItem>>(
        this, player, [](const audio::PlayerState& s) { return s.item(); },
        [this](const protocol::Ptr<protocol::QueueItem>& item) {
            m_item = item;
            apply();
        });
    connect(&serverUrl, &StateHolder::changed, this, &StageArt::apply);
}

void StageArt::setRequestedSide(double requested)
{
    const double side = stageArtSide(requested);
    // Works on the limited side, so growing a row from 1100 to 1200 high, which asks for 550 and
    // then 600, stays at 520 and costs no layout.
    if (side == m_side)
        return;
    m_side = side;
    setFixedSize(int(std::lround(side)), int(std::lround(side)));
}

void StageArt::apply()
{
    // The track is checked as well as the kind, since an entry that is not a spacer but has no
    // track would fail at the title below; it gets the timer tile too.
    const bool song = m_item && m_item->kind() != protocol::QueueItemKind::spacer && m_item->track();
    if (!song) {
        // The missing cover is what tells paintEvent() to draw the timer tile, so the pointer must
        // be cleared along with the widget.
        delete m_cover;
        m_cover = nullptr;
        setAccessibleName(AppLocalizations::stageBreak());
        update();
        return;
    }
    ui::CoverImage::Fields fields{.title = QString::fromStdString(m_item->track()->title()),
                                  .coverUrl = coverUrlOf(m_item),
                                  .httpBase = httpBaseOf(m_serverUrl),
                                  .colorSeed = ui::queueItemColorSeed(m_item.get()),
                                  .size = 640,
                                  .radius = kStageArtRadius};
    setAccessibleName(fields.title);
    // An existing cover is kept and gets new fields only when one of the four that can vary here
    // differs; size and radius are the same each time.
    if (!m_cover) {
        m_cover = new ui::CoverImage(std::move(fields), this);
        m_cover->setGeometry(rect());
        m_cover->show();
    } else if (!(m_cover->fields().title == fields.title && m_cover->fields().coverUrl == fields.coverUrl &&
                 m_cover->fields().httpBase == fields.httpBase && m_cover->fields().colorSeed == fields.colorSeed)) {
        m_cover->setFields(std::move(fields));
    }
    update();
}

void StageArt::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the cover, so it has to be fitted by hand here and when it is created.
    if (m_cover)
        m_cover->setGeometry(rect());
}

void StageArt::paintEvent(QPaintEvent*)
{
    // The cover child fills the widget, so the tile is painted only without one.
    if (m_cover)
        return;
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(colors.surfaceContainerHigh));
    painter.drawRoundedRect(QRectF(rect()), kStageArtRadius, kStageArtRadius);
    ui::paintIcon(painter, rect(), ui::icons::kTimer, 0.35 * m_side, colors.onSurfaceVariant);
}

} // namespace fc::screens
