#include "screens/stage/stage_view.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "services/rest/api_client.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/art/cover_image.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/keep_awake.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <list>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr double kArtRadius = 12;
constexpr double kRowMaxColumn = 820;

QColor colorOf(quint32 argb)
{
    return QColor::fromRgba(argb);
}

// A styled copy of a theme style.
ui::TextStyle styled(ui::TextStyle style, int weight, double letterSpacing = 0, double height = 0)
{
    style.weight = weight;
    style.letterSpacing = letterSpacing;
    if (height > 0)
        style.height = height;
    return style;
}

// Three passes of a box blur over the alpha channel approach a gaussian.
void boxBlurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(std::size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar& {
                const int x = horizontal ? i : o, y = horizontal ? o : i;
                return image.scanLine(y)[x];
            };
            for (int i = 0; i < inner; ++i)
                line[std::size_t(i)] = at(i);
            int sum = 0;
            const int window = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::size_t(std::clamp(i, 0, inner - 1))];
            for (int i = 0; i < inner; ++i) {
                at(i) = uchar(sum / window);
                sum += line[std::size_t(std::min(i + radius + 1, inner - 1))] - line[std::size_t(std::max(i - radius, 0))];
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// The close button: a bare close-full-screen icon.
class StageCloseButton final : public QAbstractButton {
public:
    explicit StageCloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("stage-close"));
        setToolTip(AppLocalizations::stageExit());
        setAccessibleName(AppLocalizations::stageExit());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(48, 48);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        const ui::ColorScheme& colors = ui::themeOf(this).colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || m_hovered || hasFocus()) {
            QColor veil = colorOf(colors.onSurface);
            veil.setAlphaF(isDown() ? 0.16f : 0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(veil);
            painter.drawEllipse(QRectF(rect()));
        }
        ui::paintIcon(painter, rect(), stageIcons::kCloseFullscreen, 28, colors.onSurface);
    }

private:
    bool m_hovered = false;
};

// One row of the up-next panel: a 44 × 44 tile, the title and the meta text.
class StageUpNextRowView final : public QWidget {
public:
    StageUpNextRowView(StageUpNextRow row, const std::optional<QString>& httpBase, QWidget* parent)
        : QWidget(parent)
        , m_row(std::move(row))
    {
        setAccessibleName(m_row.meta.isEmpty() ? m_row.title : m_row.title + QStringLiteral(", ") + m_row.meta);
        if (m_row.tile == StageUpNextRow::Tile::cover) {
            m_cover = new ui::CoverImage({.title = m_row.title,
                                          .coverUrl = m_row.coverUrl,
                                          .httpBase = httpBase,
                                          .colorSeed = m_row.colorSeed,
                                          .size = 88,
                                          .radius = 6},
                                         this);
            m_cover->setGeometry(0, 0, 44, 44);
        }
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {240, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_row.tile != StageUpNextRow::Tile::cover) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colorOf(theme.colors.surfaceContainerHigh));
            painter.drawRoundedRect(QRectF(0, 0, 44, 44), 6, 6);
            ui::paintIcon(painter, QRectF(0, 0, 44, 44),
                          m_row.tile == StageUpNextRow::Tile::shuffle ? stageIcons::kShuffle : stageIcons::kTimer, 20,
                          theme.colors.onSurfaceVariant);
        }
        const QFont titleFont = styled(theme.text.titleMedium, 600).font();
        const QFont metaFont = theme.text.titleSmall.font();
        double right = width();
        if (!m_row.meta.isEmpty()) {
            // The meta text keeps its width up to half the row; the title takes the rest.
            const QFontMetricsF metrics(metaFont);
            const double metaWidth = std::min(metrics.horizontalAdvance(ui::layoutText(m_row.meta)) + 1, (width() - 56) / 2.0);
            const QString meta = ui::elidedLine(metrics, m_row.meta, metaWidth);
            painter.setFont(metaFont);
            painter.setPen(colorOf(theme.colors.onSurfaceVariant));
            painter.drawText(QRectF(width() - metaWidth, 0, metaWidth, 44), Qt::AlignVCenter | Qt::AlignLeft, meta);
            right = width() - metaWidth - 12;
        }
        const double left = 44 + 12;
        const QFontMetricsF metrics(titleFont);
        painter.setFont(titleFont);
        painter.setPen(colorOf(theme.colors.onSurface));
        painter.drawText(QRectF(left, 0, std::max(0.0, right - left), 44), Qt::AlignVCenter | Qt::AlignLeft,
                         ui::elidedLine(metrics, m_row.title, std::max(0.0, right - left)));
    }

private:
    StageUpNextRow m_row;
    ui::CoverImage* m_cover = nullptr;
};

// The page inside the scroll area: it draws the art's shadow behind the art.
class StagePage final : public QWidget {
public:
    using QWidget::QWidget;
    QPointer<StageArt> art;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!art || !art->isVisible())
            return;
        const int side = art->width();
        const StageShadow& shadow = stageShadowFor(side);
        const QPoint topLeft = art->mapTo(this, QPoint(0, 0));
        QPainter painter(this);
        painter.drawImage(topLeft + shadow.origin, shadow.image);
    }
};

} // namespace

// --- StageTextLine ---

StageTextLine::StageTextLine(ui::TextStyle style, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StageTextLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    setVisible(!text.isEmpty());
    updateGeometry();
    update();
}

void StageTextLine::setStyle(ui::TextStyle style)
{
    if (style == m_style)
        return;
    m_style = std::move(style);
    updateGeometry();
    update();
}

double StageTextLine::lineHeight() const
{
    const double height = m_style.height > 0 ? m_style.size * m_style.height : QFontMetricsF(m_style.font()).height();
    return std::ceil(height);
}

QStringList StageTextLine::lines() const
{
    return stageTextLines(m_text, m_style.font(), std::max(1, width()), m_maxLines);
}

int StageTextLine::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    const int count = int(stageTextLines(m_text, m_style.font(), std::max(1, width), m_maxLines).size());
    return int(std::ceil(std::max(1, count) * lineHeight()));
}

QSize StageTextLine::sizeHint() const
{
    const int width = int(std::ceil(QFontMetricsF(m_style.font()).horizontalAdvance(ui::layoutText(m_text))));
    return {width, int(lineHeight())};
}

QSize StageTextLine::minimumSizeHint() const
{
    return {0, m_text.isEmpty() ? 0 : int(lineHeight())};
}

void StageTextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = m_style.font();
    painter.setFont(font);
    painter.setPen(colorOf(m_style.color));
    const QFontMetricsF metrics(font);
    const double step = lineHeight();
    double y = 0;
    for (const QString& line : lines()) {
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

ClockFonts clockFontsOf(const ui::AppTheme& theme)
{
    ClockFonts fonts;
    fonts.countdown = styled(theme.text.displayMedium, 700, 0, 1.0);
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
    const bool sameBar = std::lround(next.fraction * width()) == std::lround(m_model.fraction * width());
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
    const QFontMetricsF countdown(fonts.countdown.font());
    const QFontMetricsF value(fonts.value.font()), caption(fonts.caption.font());
    const double statDescent = value.descent() + 4 + caption.height();
    const double rowHeight = std::max(countdown.ascent(), value.ascent()) + std::max(countdown.descent(), statDescent);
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
    const QFont countdownFont = fonts.countdown.font(), leftFont = fonts.left.font();
    const QFont valueFont = fonts.value.font(), captionFont = fonts.caption.font();
    const QFontMetricsF countdown(countdownFont), left(leftFont), value(valueFont), caption(captionFont);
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
    column->addWidget(m_label);
    column->addSpacing(10);
    column->addWidget(m_title);
    column->addSpacing(8);
    column->addWidget(m_artist);
    column->addSpacing(24);
    column->addWidget(m_clock);

    const auto recolor = [this] {
        ui::TextStyle style = m_label->style();
        style.color = m_wash.labelColor(ui::themeOf(this));
        m_label->setStyle(style);
    };
    connect(&m_wash, &StageWash::changed, this, recolor);
    recolor();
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
    m_title->setVisible(item != nullptr); // an empty title keeps its line
    m_artist->setText(m_model.artist);
    // The gaps belong to the lines they introduce.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->itemAt(1)->spacerItem()->changeSize(0, m_model.label.isEmpty() ? 0 : 10);
    column->itemAt(3)->spacerItem()->changeSize(0, m_model.artist.isEmpty() ? 0 : 8);
    column->invalidate();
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
    style.size = stageTitleSize(width());
    m_title->setStyle(style);
}

// --- StageArt ---

const StageShadow& stageShadowFor(int side)
{
    // A few sides are kept: resizing walks through many, the stage shows one at a time.
    static std::list<std::pair<int, StageShadow>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == side) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    }
    constexpr int kBlur = 40, kSpread = -8, kOffset = 16;
    // Blurred at a quarter of the size: the shadow has no detail to lose.
    constexpr int kScale = 4;
    const int margin = kBlur;
    const int body = std::max(1, side + 2 * kSpread);
    const int full = body + 2 * margin;
    const int small = std::max(1, full / kScale);
    QImage alpha(small, small, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(0.45 * 255)));
        const double s = double(small) / full;
        painter.drawRoundedRect(QRectF(margin * s, margin * s, body * s, body * s), kArtRadius * s, kArtRadius * s);
    }
    // Blur 40 is a sigma of about 23 px; three box passes of radius r give a sigma of about r.
    boxBlurAlpha(alpha, std::max(1, int(std::lround(23.0 / kScale))));
    QImage shadow(full, full, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::black);
        QPainter mask(&tinted);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, alpha);
        mask.end();
        painter.drawImage(QRect(0, 0, full, full), tinted);
    }
    cache.emplace_front(side, StageShadow{std::move(shadow), QPoint(-kSpread - margin, -kSpread - margin + kOffset)});
    if (cache.size() > 4)
        cache.pop_back();
    return cache.front().second;
}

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
    if (side == m_side)
        return;
    m_side = side;
    setFixedSize(int(std::lround(side)), int(std::lround(side)));
}

void StageArt::apply()
{
    const bool song = m_item && m_item->kind() != protocol::QueueItemKind::spacer && m_item->track();
    if (!song) {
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
                                  .radius = kArtRadius};
    setAccessibleName(fields.title);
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
    if (m_cover)
        m_cover->setGeometry(rect());
}

void StageArt::paintEvent(QPaintEvent*)
{
    if (m_cover)
        return;
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(colors.surfaceContainerHigh));
    painter.drawRoundedRect(QRectF(rect()), kArtRadius, kArtRadius);
    ui::paintIcon(painter, rect(), stageIcons::kTimer, 0.35 * m_side, colors.onSurfaceVariant);
}

// --- StageTransport ---

StageTransport::StageTransport(audio::PlayerController& player, const AudioDeviceHolder& device, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_device(device)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("stageTransport"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_prev = new StageRoundButton({AppLocalizations::transportPrevious(), stageIcons::kSkipPrevious}, this);
    m_prev->setObjectName(QStringLiteral("stage-prev"));
    m_play = new StageRoundButton({AppLocalizations::transportPlay(), stageIcons::kPlay}, this);
    m_play->setObjectName(QStringLiteral("stage-play"));
    m_next = new StageRoundButton({AppLocalizations::transportNext(), stageIcons::kSkipNext}, this);
    m_next->setObjectName(QStringLiteral("stage-next"));
    row->addWidget(m_prev, 0, Qt::AlignVCenter);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    watchPlayerSelection<Look>(
        this, player,
        [](const audio::PlayerState& s) {
            const bool control = s.canControlTransport();
            return Look{control && s.playing(), control};
        },
        [this](const Look& look) {
            m_look = look;
            refresh();
        });
    connect(&device, &StateHolder::changed, this, &StageTransport::refresh);
}

void StageTransport::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    refresh();
}

void StageTransport::refresh()
{
    static_cast<QHBoxLayout*>(layout())->setSpacing(m_compact ? 12 : 20);
    // With nothing playing the room's audio, presses would reach no speaker.
    const bool acts = m_look.canControl && !m_device.value().lost;
    const double small = m_compact ? 56 : 72;
    const double big = m_compact ? 84 : 112;
    audio::PlayerController* player = &m_player;
    m_prev->setFields({AppLocalizations::transportPrevious(), stageIcons::kSkipPrevious, small,
                       acts ? std::function<void()>([player] { player->prev(); }) : nullptr, false});
    m_play->setFields({m_look.playing ? AppLocalizations::transportPause() : AppLocalizations::transportPlay(),
                       m_look.playing ? stageIcons::kPause : stageIcons::kPlay, big,
                       acts ? std::function<void()>([player] { startDetached(player->togglePlayPause(), QStringLiteral("play/pause")); })
                            : nullptr,
                       true});
    m_next->setFields({AppLocalizations::transportNext(), stageIcons::kSkipNext, small,
                       acts ? std::function<void()>([player] { player->next(); }) : nullptr, false});
}

// --- StageUpNext ---

StageUpNext::StageUpNext(const ValueHolder<protocol::Ptr<protocol::Room>>& room, const ValueHolder<QString>& serverUrl,
                         QWidget* parent)
    : QWidget(parent)
    , m_room(room)
    , m_serverUrl(serverUrl)
{
    setObjectName(QStringLiteral("stageUpNext"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    ui::TextStyle captionStyle = styled(theme.text.labelMedium, 700, 1.8);
    captionStyle.color = theme.colors.onSurfaceVariant;
    auto* caption = new StageTextLine(captionStyle, 1, this);
    caption->setText(AppLocalizations::stageUpNext());
    column->addWidget(caption);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("stageUpNextPanel"));
    auto* rows = new QVBoxLayout(m_panel);
    rows->setContentsMargins(12, 12, 12, 4);
    rows->setSpacing(0);
    column->addWidget(m_panel);
    connect(&room, &StateHolder::changed, this, &StageUpNext::refresh);
    connect(&serverUrl, &StateHolder::changed, this, &StageUpNext::rebuild);
    refresh();
}

void StageUpNext::refresh()
{
    audio::UpNextPreview preview = m_room.value() ? audio::upNextPreview(*m_room.value()) : audio::UpNextPreview{};
    if (m_preview && *m_preview == preview)
        return;
    m_preview = std::move(preview);
    m_rows = stageUpNextRows(*m_preview);
    rebuild();
}

void StageUpNext::rebuild()
{
    setVisible(!m_rows.empty());
    auto* rows = static_cast<QVBoxLayout*>(m_panel->layout());
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<QString> base = httpBaseOf(m_serverUrl);
    for (const StageUpNextRow& row : m_rows) {
        rows->addWidget(new StageUpNextRowView(row, base, m_panel));
        rows->addSpacing(8);
    }
}

void StageUpNext::paintEvent(QPaintEvent*)
{
    if (m_rows.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(ui::themeOf(this).colors.surfaceContainerLow));
    painter.drawRoundedRect(QRectF(m_panel->geometry()), 12, 12);
}

// --- StageEmpty ---

StageEmpty::StageEmpty(RoomJoinPoster::Inputs poster, QWidget* parent)
    : QWidget(parent)
    , m_posterInputs(poster)
{
    setObjectName(QStringLiteral("stageEmpty"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    ui::TextStyle style = styled(theme.text.titleMedium, 600);
    style.color = theme.colors.onSurfaceVariant;
    auto* nothing = new StageTextLine(style, 2, this);
    nothing->setObjectName(QStringLiteral("stageNothingPlaying"));
    nothing->setText(AppLocalizations::stageNothingPlaying());
    nothing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nothing->setFixedSize(nothing->sizeHint());
    column->addWidget(nothing, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addStretch(1);
}

void StageEmpty::setQrSize(double qrSize)
{
    if (m_poster && qrSize == m_qrSize)
        return;
    m_qrSize = qrSize;
    // The poster takes its QR size when it is made.
    auto* column = static_cast<QVBoxLayout*>(layout());
    delete m_poster;
    m_poster = new RoomJoinPoster(m_posterInputs, qrSize, true, this);
    m_poster->setObjectName(QStringLiteral("stageJoinPoster"));
    column->insertWidget(column->count() - 1, m_poster, 0, Qt::AlignHCenter);
}

// --- StageBody ---

StageBody::StageBody(StageViewInputs& inputs, const AudioDeviceHolder& device, const StageWash& wash, QWidget* parent)
    : QScrollArea(parent)
    , m_inputs(inputs)
    , m_device(device)
    , m_wash(wash)
{
    setObjectName(QStringLiteral("stageBody"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea#stageBody, QScrollArea#stageBody > QWidget > QWidget { background: transparent; }"));
    watchPlayerSelection<bool>(
        this, inputs.player, [](const audio::PlayerState& s) { return s.item() != nullptr; },
        [this](const bool& has) {
            m_hasItem = has;
            relayout();
        });
}

void StageBody::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void StageBody::relayout()
{
    // The box is the whole area: a scroll bar that comes with a tall layout must not change it.
    const QSize box = size();
    const StageLayout layout = stageLayoutOf(box.width(), box.height());
    const Mode mode = !m_hasItem ? Mode::empty : (layout.row ? Mode::row : Mode::column);
    const bool rebuild = !m_built || mode != m_mode || (mode != Mode::empty && layout.compact != m_layout.compact);
    m_mode = mode;
    m_layout = layout;
    if (rebuild)
        build();
    if (m_mode == Mode::empty) {
        if (m_empty)
            m_empty->setQrSize(stageQrSize(box.width(), box.height()));
        return;
    }
    if (m_art)
        m_art->setRequestedSide(layout.requestedArt);
}

void StageBody::build()
{
    m_built = true;
    ++m_rebuilds;
    // The old page goes first, with every piece that watches the player.
    delete takeWidget();
    auto* page = new StagePage;
    page->setObjectName(QStringLiteral("stagePage"));
    if (m_mode == Mode::empty) {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        m_empty = new StageEmpty({m_inputs.room, m_inputs.serverUrl, m_inputs.lanOrigin}, page);
        column->addWidget(m_empty);
        showPage(page);
        return;
    }
    const bool compact = m_layout.compact;
    m_art = new StageArt(m_inputs.player, m_inputs.serverUrl, m_layout.requestedArt, page);
    page->art = m_art;
    m_text = new StageText(m_inputs.player, m_wash, page);
    m_transport = new StageTransport(m_inputs.player, m_device, compact, page);
    m_status = new StageStatusLine({m_device, m_inputs.isMaster, m_inputs.player, m_inputs.roomPlayback, m_inputs.youtube,
                                    m_inputs.connection},
                                   compact, page);
    m_upNext = compact ? nullptr : new StageUpNext(m_inputs.room, m_inputs.serverUrl, page);

    if (m_mode == Mode::row) {
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(48, 32, 48, 24);
        row->setSpacing(0);
        row->addWidget(m_art, 0, Qt::AlignVCenter);
        row->addSpacing(48);
        auto* column = new QWidget(page);
        column->setMaximumWidth(int(kRowMaxColumn));
        auto* inner = new QVBoxLayout(column);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        inner->addStretch(1);
        m_text->setParent(column);
        m_transport->setParent(column);
        m_status->setParent(column);
        inner->addWidget(m_text);
        inner->addSpacing(compact ? 16 : 28);
        inner->addWidget(m_transport, 0, Qt::AlignLeft);
        inner->addWidget(m_status);
        if (m_upNext) {
            m_upNext->setParent(column);
            inner->addSpacing(28);
            inner->addWidget(m_upNext);
        }
        inner->addStretch(1);
        row->addWidget(column, 1);
    } else {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 16, 24, 16);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(m_art, 0, Qt::AlignHCenter);
        column->addSpacing(compact ? 16 : 28);
        column->addWidget(m_text);
        column->addSpacing(compact ? 14 : 20);
        column->addWidget(m_transport, 0, Qt::AlignHCenter);
        column->addWidget(m_status, 0, Qt::AlignHCenter);
        if (m_upNext) {
            column->addSpacing(20);
            column->addWidget(m_upNext);
        }
        column->addStretch(1);
    }
    showPage(page);
}

void StageBody::showPage(QWidget* page)
{
    setWidget(page);
    // The scroll area fills its pages; the stage's gradient must show through.
    page->setAutoFillBackground(false);
    page->show();
}

// --- StageView ---

StageView::StageView(StageViewInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_device(watchAudioDevice(m_inputs.connection, m_inputs.room))
    , m_tint(new ui::AmbientTintBuilder(nullptr, this))
{
    setObjectName(QStringLiteral("StageView"));
    setAccessibleName(AppLocalizations::stageViewLabel());
    setFocusPolicy(Qt::StrongFocus);
    m_body = new StageBody(m_inputs, *m_device, m_wash);
    m_keepAwake = new ui::KeepAwake(m_inputs.keepAwake, m_inputs.room.value() != nullptr, m_body, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_keepAwake);
    m_close = new StageCloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, &StageView::close);
    m_close->raise();

    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &StageView::updateTint);
    struct TintSource {
        std::optional<QString> cover;
        std::optional<QString> seed;
        bool operator==(const TintSource&) const = default;
    };
    auto configure = [this] {
        const auto& item = m_inputs.player.value().item();
        m_tint->configure(coverUrlOf(item), ui::queueItemColorSeed(item.get()), httpBaseOf(m_inputs.serverUrl));
        updateTint();
    };
    watchPlayerSelection<TintSource>(
        this, m_inputs.player,
        [](const audio::PlayerState& s) { return TintSource{coverUrlOf(s.item()), ui::queueItemColorSeed(s.item().get())}; },
        [configure](const TintSource&) { configure(); });
    connect(&m_inputs.serverUrl, &StateHolder::changed, this, configure);
    connect(&m_inputs.room, &StateHolder::changed, this, &StageView::followRoom);
}

StageView::~StageView() = default;

void StageView::followRoom()
{
    m_keepAwake->setKeepAwakeEnabled(m_inputs.room.value() != nullptr);
}

void StageView::close()
{
    if (m_inputs.onClose)
        m_inputs.onClose();
}

void StageView::keyPressEvent(QKeyEvent* event)
{
    // Escape alone; a held key's repeats close too, a modifier makes it another shortcut.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Escape must work without a click first.
    setFocus(Qt::OtherFocusReason);
}

void StageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_close->move(width() - 4 - m_close->width(), 4);
    m_close->raise();
}

void StageView::updateTint()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const quint32 washed = stageWashedSurface(m_tint->tint(), theme.colors.surface);
    m_wash.set(m_tint->tint(), washed);
    if (m_gradientKnown && washed == m_gradientTo)
        return;
    if (!m_gradientKnown) {
        m_gradientKnown = true;
        m_gradientFrom = m_gradientTo = m_gradient = washed;
        update();
        return;
    }
    m_gradientFrom = m_gradient;
    m_gradientTo = washed;
    m_gradientAnimation = m_inputs.animations.animate(kTintDuration, ui::Easing::easeInOutCubic, [this](double t) {
        m_gradient = ui::lerpArgb(m_gradientFrom, m_gradientTo, t) | 0xff000000u;
        update();
    });
}

void StageView::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, colorOf(m_gradientKnown ? m_gradient : colors.surface));
    gradient.setColorAt(1, colorOf(colors.surface | 0xff000000u));
    painter.fillRect(rect(), gradient);
}

QWidget* makeStageView(StageViewInputs inputs, QWidget* parent)
{
    return new StageView(std::move(inputs), parent);
}

} // namespace fc::screens
