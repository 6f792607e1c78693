#include "ui/playback/waveform_scrub.h"

#include "audio/rules/playback_readouts.h"
#include "l10n/app_localizations.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/playback_tokens.h"
#include "util/detached_task.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {
constexpr int kSliderSteps = 1000;
// A press that moves less than this is a tap.
constexpr double kDragSlop = 3;
} // namespace

int waveformBarCount(double width)
{
    return std::max(1, int(std::floor(width / tokens::kWaveformBarPitch)));
}

int playedBarCount(double progress, int bars)
{
    if (!(progress > 0))
        return 0;
    // A hair below the product, so that 0.3 of 10 bars is 3 bars although 0.3 × 10 is a little above 3.
    const double played = std::ceil(progress * bars - 1e-9);
    return int(std::clamp(played, 0.0, double(bars)));
}

double waveformFraction(double x, double width)
{
    if (!(width > 0))
        return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

// ---- the bar area ----------------------------------------------------------------------------------

WaveformScrub::WaveformScrub(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(tokens::kWaveformRowHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::PointingHandCursor);
}

void WaveformScrub::setPeaks(WaveformPeaksPtr peaks)
{
    if (peaks == m_peaks)
        return;
    m_peaks = std::move(peaks);
    update();
}

void WaveformScrub::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    const int bars = waveformBarCount(width());
    const bool visible = playedBarCount(progress, bars) != playedBarCount(m_progress, bars);
    m_progress = progress;
    if (visible)
        update();
}

void WaveformScrub::setBarHeight(int height)
{
    setFixedHeight(height);
}

QSize WaveformScrub::sizeHint() const
{
    return {320, height()};
}

// The bars are drawn once as a mask and tinted in each colour, into images kept until the peaks, the size or a
// colour changes; a paint then copies the played stretch from one and the rest from the other. Drawing
// 250 antialiased round-capped lines costs milliseconds, the two copies a few microseconds.
void WaveformScrub::paintEvent(QPaintEvent*)
{
    const double w = width(), h = height();
    if (!m_peaks || m_peaks->values().empty() || w <= 0 || h <= 0)
        return;
    const int n = waveformBarCount(w);
    const int played = playedBarCount(m_progress, n);

    const AppTheme& theme = themeOf(this);
    const quint32 secondary = theme.colors.onSurfaceVariant;
    const quint32 playedColour =
        isEnabled() ? theme.accent.accentGraphic : withOpacity(secondary, tokens::kWaveformPlayedDisabledOpacity);
    const quint32 unplayedColour = withOpacity(secondary, tokens::kWaveformUnplayedOpacity);
    const qreal ratio = devicePixelRatioF();
    const Layers key{m_peaks.get(), size(), ratio, playedColour, unplayedColour};
    if (!(key == m_layersKey)) {
        m_layersKey = key;
        const QImage mask = drawBars(n, ratio);
        m_playedLayer = tinted(mask, playedColour);
        m_unplayedLayer = tinted(mask, unplayedColour);
    }
    // The split falls in the gap between the last played bar and the first unplayed one.
    const int split = played >= n ? width() : int(std::floor(tokens::kWaveformBarPitch * played - 0.75));
    QPainter p(this);
    if (split > 0)
        p.drawImage(QRectF(0, 0, split, h), m_playedLayer, QRectF(0, 0, split * ratio, h * ratio));
    if (split < width())
        p.drawImage(QRectF(split, 0, w - split, h), m_unplayedLayer, QRectF(split * ratio, 0, (w - split) * ratio, h * ratio));
}

QImage WaveformScrub::drawBars(int n, qreal ratio) const
{
    const std::vector<float>& bars = m_peaks->bars(n);
    const double h = height();
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QVector<QLineF> lines;
    lines.reserve(n);
    const double mid = h / 2;
    for (int i = 0; i < n; ++i) {
        const double length = std::max(tokens::kWaveformMinBar, double(bars[static_cast<std::size_t>(i)]) * (h - 2));
        const double x = tokens::kWaveformBarPitch * i + tokens::kWaveformBarOffset;
        lines.append(QLineF(x, mid - length / 2, x, mid + length / 2));
    }
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, tokens::kWaveformStroke, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(lines);
    return layer;
}

QImage WaveformScrub::tinted(const QImage& mask, quint32 colour)
{
    QImage layer = mask;
    QPainter p(&layer);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), layer.deviceIndependentSize()), QColor::fromRgba(colour));
    return layer;
}

void WaveformScrub::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position();
    m_dragging = false;
}

void WaveformScrub::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    if (!m_dragging) {
        if (std::abs(event->position().x() - m_pressAt->x()) < kDragSlop)
            return;
        m_dragging = true;
    }
    m_dragFraction = waveformFraction(event->position().x(), width());
    if (m_onScrub)
        m_onScrub(m_dragFraction);
}

void WaveformScrub::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const bool dragged = m_dragging;
    const QPointF pressAt = *m_pressAt;
    m_pressAt.reset();
    m_dragging = false;
    // A drag seeks to the last fraction it saw, not to where the pointer is let go (which may lie
    // outside the row).
    const double fraction = dragged ? m_dragFraction : waveformFraction(pressAt.x(), width());
    if (m_onSeek)
        m_onSeek(fraction);
}

// A drag that loses the row (disabled or hidden) ends as if let go.
void WaveformScrub::cancelDrag()
{
    const bool dragged = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    if (dragged && m_onSeek)
        m_onSeek(m_dragFraction);
}

void WaveformScrub::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            cancelDrag();
        update();
    }
    QWidget::changeEvent(event);
}

void WaveformScrub::hideEvent(QHideEvent*)
{
    cancelDrag();
}

// ---- the row -----------------------------------------------------------------------------------------

WaveformScrubRow::WaveformScrubRow(WaveformPeaksStore& store, PlaybackClockModeNotifier& clockMode, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_clockMode(clockMode)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* area = new QWidget(this);
    area->setFixedHeight(tokens::kWaveformRowHeight);
    m_stack = new QStackedLayout(area);
    m_slider = new QSlider(Qt::Horizontal, area);
    m_slider->setRange(0, kSliderSteps);
    m_waveform = new WaveformScrub(area);
    m_stack->addWidget(m_slider);
    m_stack->addWidget(m_waveform);
    row->addWidget(area, 1);

    m_clock = new QToolButton(this);
    m_clock->setObjectName(QStringLiteral("scrubClock"));
    m_clock->setAutoRaise(true);
    m_clock->setFont(themeOf(this).textStyles ? themeOf(this).textStyles->tabularSmall.font() : font());
    m_clock->setMinimumWidth(56);
    row->addWidget(m_clock);

    m_waveform->setOnScrub([this](double fraction) {
        if (m_onScrubTo)
            m_onScrubTo(positionAt(fraction));
    });
    m_waveform->setOnSeek([this](double fraction) {
        if (m_onSeek)
            m_onSeek(positionAt(fraction));
    });
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) {
        if (m_onScrubTo)
            m_onScrubTo(positionAt(double(value) / kSliderSteps));
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (m_onSeek)
            m_onSeek(positionAt(double(m_slider->value()) / kSliderSteps));
    });
    connect(m_clock, &QToolButton::clicked, this, [this] { m_clockMode.toggle(); });
    connect(&m_clockMode, &StateHolder::changed, this, &WaveformScrubRow::refresh);
    refresh();
}

WaveformScrubRow::~WaveformScrubRow()
{
    *m_alive = false;
}

void WaveformScrubRow::setPeaksAddress(const std::optional<QString>& address)
{
    if (address == m_address)
        return;
    m_address = address;
    m_waveform->setPeaks(nullptr);
    if (address) {
        if (m_store.waveformPeaksCached(*address))
            m_waveform->setPeaks(m_store.cachedWaveformPeaks(*address));
        else
            startDetached(loadPeaks(*address), QStringLiteral("waveform peaks"));
    }
    refresh();
}

QCoro::Task<> WaveformScrubRow::loadPeaks(QString address)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<WaveformPeaksPtr> fetch = m_store.fetchWaveformPeaks(address);
    WaveformPeaksPtr peaks = co_await std::move(fetch);
    if (!*alive || !peaks || m_address != address)
        co_return;
    m_waveform->setPeaks(std::move(peaks));
    refresh();
}

void WaveformScrubRow::setPlayerState(const audio::PlayerState& state)
{
    m_state = state;
    refresh();
}

bool WaveformScrubRow::showsWaveform() const
{
    return m_stack->currentWidget() == m_waveform;
}

Millis WaveformScrubRow::positionAt(double fraction) const
{
    const qint64 duration = m_state.duration() ? m_state.duration()->count() : 0;
    return Millis(std::llround(fraction * double(duration)));
}

void WaveformScrubRow::refresh()
{
    const bool enabled = m_state.canControlTransport();
    const Millis position = m_state.position();
    const Millis duration = m_state.duration().value_or(Millis(0));
    const double progress =
        duration.count() > 0 ? std::clamp(double(position.count()) / double(duration.count()), 0.0, 1.0) : 0.0;
    m_stack->setCurrentWidget(m_waveform->peaks() ? static_cast<QWidget*>(m_waveform) : m_slider);
    m_waveform->setEnabled(enabled);
    m_waveform->setProgress(progress);
    m_slider->setEnabled(enabled);
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::lround(progress * kSliderSteps)));

    const bool remaining = m_clockMode.value() == PlaybackClockMode::remaining;
    const QString label =
        remaining ? l10n::AppLocalizations::clockTimeLeft() : l10n::AppLocalizations::clockTimePlayed();
    m_clock->setText(remaining ? audio::formatRemaining(position, duration) : audio::formatClock(position));
    m_clock->setToolTip(label);
    m_clock->setAccessibleName(label);
}

} // namespace fc::ui
