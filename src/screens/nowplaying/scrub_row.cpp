/*
 * Draws the scrub row and turns pointer, keyboard and accessibility input into seeks on the
 * player. ScrubRowWatcher follows the player and the server address and keeps either a loading row
 * or a ScrubRow, which it feeds through setInputs. ScrubRow holds the inputs, the drag and the
 * peaks: drag events go through reduceScrubDrag, apply stores the result and calls the player, and
 * refresh pushes the new values to the child widgets. The children hold copies of those values, so
 * refresh must follow any change to inputs, drag or peaks. The slider and the waveform show the
 * same value, and loaded peaks decide which of them is visible.
 */
#include "screens/nowplaying/scrub_row.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "screens/nowplaying/transport_buttons.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/reading_order.h"
#include "ui/playback/waveform_scrub.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr double kDisabledOpacity = 0.38;
constexpr double kTrackHeight = 6;
constexpr double kThumbRadius = 9;
constexpr int kWaveformHeight = 40;
constexpr char16_t kReplayGlyph = ui::icons::kReplay;

ui::TextStyle clockStyle(const ui::AppTheme& theme, bool strong)
{
    ui::TextStyle style = theme.text.titleSmall;
    // A mono family with tabular figures keeps the digits equally wide, so the clock does not
    // jitter as it ticks.
    style.family = ui::kMonoFamily;
    style.tabularFigures = true;
    style.weight = strong ? 700 : 500;
    style.color = strong ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    return style;
}

quint32 inactiveTrackColor(const ui::ColorScheme& colors)
{
    // A colour of 0 is taken as not set by the theme, and the plain surface stands in.
    return colors.surfaceContainerHighest ? colors.surfaceContainerHighest : colors.surface;
}

// The time over the finger: drawn, never read out, never hit.
class TimeBubble final : public QWidget {
public:
    explicit TimeBubble(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("scrubTimeBubble"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        // Measured with the font in force now, so setStyleFrom has to run before setText, as
        // placeBubble does.
        const QFontMetricsF metrics(font());
        resize(qCeil(metrics.horizontalAdvance(m_text)) + 16, qCeil(metrics.height()) + 8);
        update();
    }
    const QString& text() const { return m_text; }

    void setStyleFrom(const ui::AppTheme& theme)
    {
        ui::TextStyle style = theme.text.titleSmall;
        style.family = ui::kMonoFamily;
        style.weight = 700;
        setFont(style.font(ui::textScaleOf(this)));
        // Without inverse colours the ordinary text and surface colours swap roles, which keeps
        // the ink apart from the fill.
        m_fill = theme.colors.inverseSurface ? theme.colors.inverseSurface : theme.colors.onSurface;
        m_ink = theme.colors.inverseOnSurface ? theme.colors.inverseOnSurface : theme.colors.surface;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_fill));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(QColor::fromRgba(m_ink));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    quint32 m_fill = 0;
    quint32 m_ink = 0;
};

// The address is taken by value so that it lives in the coroutine across the wait; a reference
// could dangle once loadPeaks has returned. `land` captures the raw row, so it may run only after
// the checks below have shown that the row still exists.
QCoro::Task<> fetchPeaksFor(QPointer<ScrubRow> row, WaveformPeaksStore& store, QString address,
                            std::function<void(WaveformPeaksPtr)> land)
{
    QCoro::Task<WaveformPeaksPtr> fetch = store.fetchWaveformPeaks(address);
    WaveformPeaksPtr peaks = co_await std::move(fetch);
    // The row may have gone, or moved on to another song, while the answer was on its way.
    if (!row || row->inputs().peaksUrl != address || !peaks)
        co_return;
    land(std::move(peaks));
}

} // namespace

// ---- skip button ------------------------------------------------------------------------------------

ScrubSkipButton::ScrubSkipButton(char16_t icon, bool mirrored, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_mirrored(mirrored)
{
    setFixedSize(48, 48);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Stays disabled until setOnTap supplies an action.
    setEnabled(false);
    // The handler is looked up at each click, so setOnTap can replace it without connecting again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

void ScrubSkipButton::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    // Having an action and being enabled go together: passing null greys the icon and stops
    // clicks.
    setEnabled(m_onTap != nullptr);
}

void ScrubSkipButton::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(ui::withOpacity(colors.onSurfaceVariant, isDown() ? 0.12 : 0.08)));
        painter.drawEllipse(QRectF(rect()));
    }
    const quint32 ink = isEnabled() ? colors.onSurfaceVariant : ui::withOpacity(colors.onSurfaceVariant, kDisabledOpacity);
    // Flips the painting about the button's vertical middle, x becoming width - x: at a width of
    // 48, 10 goes to 38. One replay glyph thus serves both directions.
    if (m_mirrored) {
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    ui::paintIcon(painter, QRectF(rect()), m_icon, 20, ink);
}

// ---- clocks -----------------------------------------------------------------------------------------

ScrubClock::ScrubClock(Qt::Alignment anchor, QWidget* parent)
    : QAbstractButton(parent)
    , m_anchor(anchor)
{
    setFixedSize(56, 48);
    setToolTip(AppLocalizations::scrubClockTip());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ScrubClock::setReadout(const QString& text, const QString& label, bool strong)
{
    // refresh calls this on every change of the row, so an unchanged readout returns before it
    // causes a repaint or an accessibility update.
    if (text == this->text() && label == accessibleName() && strong == m_strong)
        return;
    setText(text);
    setAccessibleName(label);
    setAccessibleDescription(text);
    m_strong = strong;
    update();
}

void ScrubClock::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const ui::TextStyle style = clockStyle(theme, m_strong);
    QFont font = style.font(ui::textScaleOf(this));
    // The text shrinks to the box (less room for the focus ring), never grows.
    const QRect box = rect().adjusted(4, 0, -4, 0);
    const double advance = QFontMetricsF(font).horizontalAdvance(text());
    // The box is 48 wide, so text that needs 64 gets a factor of 0.75 and a 16 px font becomes 12
    // px. A font sized in points reports a pixel size of -1 and takes the other branch.
    if (advance > box.width()) {
        const double shrink = box.width() / advance;
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * shrink)));
        else
            font.setPointSizeF(font.pointSizeF() * shrink);
    }
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(style.color));
    painter.drawText(box, int(m_anchor | Qt::AlignVCenter), text());
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 8, -1, -8), 6, 6);
    }
}

// ---- slider -----------------------------------------------------------------------------------------

ScrubSlider::ScrubSlider(QWidget* parent)
    : QAbstractSlider(parent)
{
    // Its value is the position in seconds and reads as a time; the 0..1000 range is only the
    // drawing's. Said before anything can ask assistive technology about the slider.
    ui::setAccessibleSlider(this, {});
    setOrientation(Qt::Horizontal);
    setRange(0, 1000);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(AppLocalizations::scrubPosition());
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
}

double ScrubSlider::thumbPixel(double fraction) const
{
    const double left = kSliderBubbleInset, right = width() - kSliderBubbleInset;
    // The result is in device pixels, the smallest step that can be seen. At a width of 344 and a
    // pixel ratio of 1.5, a fraction of 0.5 gives 172 * 1.5 = 258. The inner max keeps a slider
    // narrower than its insets from running backwards.
    return std::round((left + std::clamp(fraction, 0.0, 1.0) * std::max(0.0, right - left)) * devicePixelRatioF());
}

void ScrubSlider::setFraction(double fraction)
{
    if (fraction == m_fraction)
        return;
    // Position ticks come many times a second while the thumb of a long song moves a pixel every
    // second or so: the slider paints again only when the thumb reaches another device pixel.
    const bool moved = thumbPixel(fraction) != thumbPixel(m_fraction);
    m_fraction = fraction;
    // The value comes from the row and not from the user, so valueChanged must stay silent. The
    // base class gets it rounded to thousandths, while painting uses the exact m_fraction.
    const QSignalBlocker quiet(this);
    setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    if (moved)
        update();
}

void ScrubSlider::sliderChange(SliderChange change)
{
    // The base class repaints on each change it is told of; passing on value changes would undo
    // the saving made in setFraction.
    if (change != SliderValueChange)
        QAbstractSlider::sliderChange(change);
}

// onDrag runs on press and move, onEnd on release, onCancel when a press is broken off and onSkip
// on arrow keys. Each is tested before use, so any of them may be empty.
void ScrubSlider::setCallbacks(std::function<void(double)> onDrag, std::function<void(double)> onEnd,
                               std::function<void(int)> onSkip, std::function<void()> onCancel)
{
    m_onDrag = std::move(onDrag);
    m_onEnd = std::move(onEnd);
    m_onSkip = std::move(onSkip);
    m_onCancel = std::move(onCancel);
}

void ScrubSlider::cancelPress()
{
    if (!m_pressed)
        return;
    // Cleared before the callback, so a second hide or disable during it finds no press and
    // reports nothing.
    m_pressed = false;
    if (m_onCancel)
        m_onCancel();
    update();
}

void ScrubSlider::hideEvent(QHideEvent* event)
{
    QAbstractSlider::hideEvent(event);
    // A hidden slider cannot count on receiving the release, so the press is closed here.
    cancelPress();
}

void ScrubSlider::changeEvent(QEvent* event)
{
    QAbstractSlider::changeEvent(event);
    // Disabling ends a press for the same reason: Qt gives a disabled widget no mouse events.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        cancelPress();
}

double ScrubSlider::fractionAt(double x) const
{
    const double track = width() - 2 * kSliderBubbleInset;
    // A slider no wider than its two insets has no track, and dividing by it would be meaningless.
    if (track <= 0)
        return 0;
    // The reverse of the thumb's placement: at a width of 344, x = 172 gives 150 / 300 = 0.5, and
    // anything left of 22 gives 0.
    return std::clamp((x - kSliderBubbleInset) / track, 0.0, 1.0);
}

void ScrubSlider::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const ui::ColorScheme& colors = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = kSliderBubbleInset, right = width() - kSliderBubbleInset;
    if (right <= left)
        return;
    const double mid = height() / 2.0;
    const double x = left + std::clamp(m_fraction, 0.0, 1.0) * (right - left);
    const bool on = isEnabled();
    const quint32 active = on ? theme.accent.accentGraphic : ui::withOpacity(colors.onSurface, kDisabledOpacity);
    const quint32 inactive = on ? inactiveTrackColor(colors) : ui::withOpacity(colors.onSurface, 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(inactive));
    painter.drawRoundedRect(QRectF(left, mid - kTrackHeight / 2, right - left, kTrackHeight), 3, 3);
    painter.setBrush(QColor::fromRgba(active));
    painter.drawRoundedRect(QRectF(left, mid - kTrackHeight / 2, x - left, kTrackHeight), 3, 3);
    if (on && (m_pressed || hasFocus())) {
        painter.setBrush(QColor::fromRgba(ui::withOpacity(colors.primary, 0.24)));
        // The halo's radius equals the inset, so it just fits inside the widget at both ends of
        // the track.
        painter.drawEllipse(QPointF(x, mid), kSliderBubbleInset, kSliderBubbleInset);
    }
    painter.setBrush(QColor::fromRgba(active));
    painter.drawEllipse(QPointF(x, mid), kThumbRadius, kThumbRadius);
}

void ScrubSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_last = fractionAt(event->position().x());
    // A press already counts as a drag, so the bubble appears before the finger moves.
    if (m_onDrag)
        m_onDrag(m_last);
}

void ScrubSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_last = fractionAt(event->position().x());
    if (m_onDrag)
        m_onDrag(m_last);
}

void ScrubSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Cleared first, so that if ending the drag hides or disables the slider, cancelPress has
    // nothing left to cancel.
    m_pressed = false;
    if (m_onEnd)
        m_onEnd(m_last);
    update();
}

void ScrubSlider::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && m_onSkip) {
        m_onSkip(key == Qt::Key_Left ? -15 : 15);
        return;
    }
    // Goes to QWidget and not to QAbstractSlider, whose own key handling would move the 0..1000
    // value without seeking.
    QWidget::keyPressEvent(event);
}

// ---- the row ----------------------------------------------------------------------------------------

ScrubRow::ScrubRow(BarServices services, ScrubRowInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("scrubRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new ScrubClock(Qt::AlignRight, this);
    m_left->setObjectName(QStringLiteral("scrubLeftClock"));
    m_right = new ScrubClock(Qt::AlignLeft, this);
    m_right->setObjectName(QStringLiteral("scrubRightClock"));
    m_back = new ScrubSkipButton(kReplayGlyph, false, AppLocalizations::scrubBack(), this);
    m_back->setObjectName(QStringLiteral("scrubBack"));
    m_forward = new ScrubSkipButton(kReplayGlyph, true, AppLocalizations::scrubForward(), this);
    m_forward->setObjectName(QStringLiteral("scrubForward"));
    m_slider = new ScrubSlider(this);
    m_slider->setObjectName(QStringLiteral("scrubSlider"));
    m_waveformBox = new QWidget(this);
    auto* padded = new QVBoxLayout(m_waveformBox);
    // The margins match the inset that bubbleAnchor uses for the waveform, so the bubble stands
    // over the right bar.
    padded->setContentsMargins(int(kWaveformBubbleInset), 0, int(kWaveformBubbleInset), 0);
    m_waveform = new ui::WaveformScrub(m_waveformBox);
    m_waveform->setObjectName(QStringLiteral("scrubWaveform"));
    m_waveform->setAccessibleName(AppLocalizations::scrubPosition());
    m_waveform->setBarHeight(kWaveformHeight);
    padded->addWidget(m_waveform, 0, Qt::AlignVCenter);
    m_waveformBox->hide();

    row->addWidget(m_left);
    row->addSpacing(4);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    // The slider and the waveform box have equal stretch, but refresh shows only one of them,
    // which then takes all the free width.
    row->addWidget(m_slider, 1);
    row->addWidget(m_waveformBox, 1);
    row->addWidget(m_forward, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(m_right);
    ui::chainTabOrder(ui::widgetsOfLayout(row)); // Tab reads the row as it stands, not as it was built

    connect(m_left, &QAbstractButton::clicked, this, [this] { m_services.clockMode.toggle(); });
    connect(m_right, &QAbstractButton::clicked, this, [this] { m_services.clockMode.toggle(); });
    // The clicks above only toggle the shared mode; the readouts follow through this signal,
    // whoever made the change.
    connect(&m_services.clockMode, &StateHolder::changed, this, &ScrubRow::refresh);
    // A cancelled press never reaches dragEnd, so its dropped mark is cleared in the last
    // callback; otherwise the next drag would be ignored.
    m_slider->setCallbacks([this](double f) { dragTo(f); }, [this](double f) { dragEnd(f); },
                           [this](int seconds) { skip(seconds); }, [this] { m_dropped = false; });
    m_waveform->setOnScrub([this](double f) { dragTo(f); });
    m_waveform->setOnSeek([this](double f) { dragEnd(f); });
    m_waveform->setOnStep([this](int direction) { skip(15 * direction); });
    // Assistive technology that sets the position seeks there, as a tap on the scrub area does.
    for (QWidget* area : {static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_waveform)})
        ui::setAccessibleSlider(area, {}, [this](double seconds) { seekTo(Millis(std::llround(seconds * 1000))); });

    // Runs before refresh so that cached peaks show the waveform from the start.
    loadPeaks();
    refresh();
}

ScrubRow::~ScrubRow()
{
    *m_alive = false;
    // The bubble is a child of the window and not of the row, so it would otherwise stay behind.
    delete m_bubble;
}

void ScrubRow::setInputs(ScrubRowInputs inputs)
{
    if (inputs == m_in)
        return;
    // The reducer compares the old inputs with the new, so m_in must already hold the new ones
    // while the old are kept aside.
    const ScrubRowInputs previous = std::exchange(m_in, std::move(inputs));
    apply(reduceScrubDrag(m_drag, m_in, {ScrubDragEvent::Kind::inputsChanged, 0, previous}));
    // loadPeaks may change m_peaks at once from the cache, which is why refresh comes after it.
    if (previous.peaksUrl != m_in.peaksUrl)
        loadPeaks();
    refresh();
}

void ScrubRow::dragTo(double fraction)
{
    // Once a drag has been dropped, the remaining moves of the same press are ignored: the finger
    // is still down, but it was aimed at another song or widget.
    if (!m_in.enabled || m_dropped)
        return;
    apply(reduceScrubDrag(m_drag, m_in, {ScrubDragEvent::Kind::dragTo, fraction}));
    refresh();
}

void ScrubRow::dragEnd(double fraction)
{
    // The exchange stands first so that the mark is cleared even on a disabled row. The release
    // that ends a dropped press is swallowed, and the next press works again.
    if (std::exchange(m_dropped, false) || !m_in.enabled)
        return;
    apply(reduceScrubDrag(m_drag, m_in, {ScrubDragEvent::Kind::dragEnd, fraction}));
    refresh();
}

void ScrubRow::seekTo(Millis position)
{
    // An absolute position needs no drag, so this goes straight to the player and bypasses the
    // reducer. The length test keeps the clamp's bounds in order.
    if (m_in.enabled && m_in.duration.count() > 0)
        startDetached(m_services.player.seek(std::clamp(position, Millis(0), m_in.duration)), QStringLiteral("scrub seek"));
}

void ScrubRow::skip(int seconds)
{
    if (const std::optional<Millis> target = skipTarget(m_in, seconds))
        startDetached(m_services.player.seek(*target), QStringLiteral("scrub skip"));
}

void ScrubRow::apply(const ScrubDragResult& result)
{
    // A drag that ends without a seek was taken away, not let go: the song changed, the row was
    // disabled or the peaks arrived. This has to be tested before m_drag is overwritten.
    if (m_drag && !result.drag && !result.seek)
        m_dropped = true;
    // Stored before the player is called, so that if the calls lead to new inputs, those meet the
    // current drag.
    m_drag = result.drag;
    if (result.scrubTo)
        m_services.player.scrubTo(*result.scrubTo);
    if (result.seek)
        startDetached(m_services.player.seek(*result.seek), QStringLiteral("scrub seek"));
}

void ScrubRow::loadPeaks()
{
    if (!m_in.peaksUrl) {
        m_peaks = nullptr;
        return;
    }
    const QString address = *m_in.peaksUrl;
    // This path neither sends peaksArrived nor refreshes, so both callers call refresh after
    // loadPeaks.
    if (m_services.peaks.waveformPeaksCached(address)) {
        m_peaks = m_services.peaks.cachedWaveformPeaks(address);
        return;
    }
    // Cleared before the fetch starts: a QCoro task begins running at once, so an answer that is
    // ready could land inside the call below and must not be wiped afterwards.
    m_peaks = nullptr;
    startDetached(fetchPeaksFor(QPointer<ScrubRow>(this), m_services.peaks, address,
                                [this](WaveformPeaksPtr peaks) {
                                    m_peaks = std::move(peaks);
                                    // Drops a drag begun on the slider before refresh puts the
                                    // waveform in its place.
                                    apply(reduceScrubDrag(m_drag, m_in, {ScrubDragEvent::Kind::peaksArrived}));
                                    refresh();
                                }),
                  QStringLiteral("waveform peaks"));
}

QWidget* ScrubRow::scrubArea() const
{
    return m_peaks ? m_waveformBox : static_cast<QWidget*>(m_slider);
}

void ScrubRow::refresh()
{
    const PlaybackClockMode mode = m_services.clockMode.value();
    const ScrubClocks clocks = scrubClocksOf(m_in, m_drag, mode);
    m_left->setReadout(clocks.left, AppLocalizations::clockTimePlayed(), clocks.leftStrong);
    // Takes the opposite of the left clock's flag, so exactly one of the two is drawn strong.
    m_right->setReadout(clocks.right, clocks.rightLabel, !clocks.leftStrong);

    const double value = scrubValue(m_in, m_drag);
    // If this swap hides a pressed slider, its hideEvent cancels the press and clears m_dropped,
    // leaving the waveform ready for a new drag.
    m_waveformBox->setVisible(m_peaks != nullptr);
    m_slider->setVisible(m_peaks == nullptr);
    m_waveform->setPeaks(m_peaks);
    m_waveform->setProgress(value);
    m_waveform->setEnabled(m_in.enabled);
    m_slider->setFraction(value);
    m_slider->setEnabled(m_in.enabled);
    // Whole seconds, as the clocks show them: the bus hears of a change once a second, not at every tick.
    const Millis shown = shownScrubPosition(m_in, m_drag);
    // Integer division cuts the part second: 59,999 ms is given as 59, matching a clock of 0:59.
    const ui::AccessibleValue spoken{.current = double(shown.count() / 1000),
                                     .minimum = 0,
                                     .maximum = double(m_in.duration.count() / 1000),
                                     .step = 15,
                                     .text = AppLocalizations::scrubValue(barClockText(shown), barClockText(m_in.duration))};
    // Both areas get the value, so the hidden one is already right when it is shown.
    ui::setAccessibleSlider(m_slider, spoken);
    ui::setAccessibleSlider(m_waveform, spoken);
    // The null function disables the button too, so no separate setEnabled is needed.
    m_back->setOnTap(m_in.enabled ? std::function<void()>([this] { skip(-15); }) : nullptr);
    m_forward->setOnTap(m_in.enabled ? std::function<void()>([this] { skip(15); }) : nullptr);
    placeBubble();
}

QPointF ScrubRow::bubbleAnchor() const
{
    const QWidget* area = scrubArea();
    const double inset = m_peaks ? kWaveformBubbleInset : kSliderBubbleInset;
    // The point is the bubble's bottom centre, so -4 leaves a gap of 4 pixels above the area.
    return {bubbleCentreX(inset, m_drag.value_or(0), area->width()), -4.0};
}

void ScrubRow::placeBubble()
{
    QWidget* area = scrubArea();
    if (!m_drag || area->width() <= 0 || !isVisible()) {
        // Hidden and not deleted, so the next drag can use the same bubble again.
        if (m_bubble)
            m_bubble->hide();
        return;
    }
    // The bubble floats in the window above the row, so it may stand over what lies above it.
    QWidget* host = window();
    // The row may have been moved to another window since the last drag; a bubble left in the old
    // one is replaced.
    if (!m_bubble || m_bubble->parentWidget() != host) {
        delete m_bubble;
        m_bubble = new TimeBubble(host);
    }
    auto* bubble = static_cast<TimeBubble*>(m_bubble.data());
    bubble->setStyleFrom(ui::themeOf(this));
    bubble->setText(barClockText(shownScrubPosition(m_in, m_drag)));
    const QPointF anchor = bubbleAnchor();
    // mapTo needs an ancestor of the area, which its window is.
    const QPoint bottomCentre = area->mapTo(host, QPoint(qRound(anchor.x()), qRound(anchor.y())));
    // Needs the size that setText has just set. A bubble of 60 by 24 with its anchor at (200, 100)
    // is placed at (170, 76).
    bubble->move(bottomCentre.x() - bubble->width() / 2, bottomCentre.y() - bubble->height());
    bubble->raise();
    bubble->show();
}

void ScrubRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bubble is outside the row's layout, so nothing else moves it along when the row changes
    // size; moveEvent does the same for its position.
    placeBubble();
}

void ScrubRow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeBubble();
}

void ScrubRow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hiding the row does not hide a child of the window, so the bubble is hidden by hand.
    if (m_bubble)
        m_bubble->hide();
}

void ScrubRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // placeBubble shows nothing while the row is hidden, so a drag still held gets its bubble back
    // here.
    placeBubble();
}

// ---- loading row ------------------------------------------------------------------------------------

ScrubLoadingRow::ScrubLoadingRow(ui::AnimationDriver& driver, QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
{
    setObjectName(QStringLiteral("scrubLoadingRow"));
    setAccessibleName(AppLocalizations::scrubLoading());
}

ScrubLoadingRow::~ScrubLoadingRow() = default;

void ScrubLoadingRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // With reduced motion no sweep starts, m_t stays where it is and the segment is drawn standing
    // still.
    if (ui::reduceMotionOf(this))
        return;
    m_sweep = m_driver.animateReversing(Millis(900), ui::Easing::easeInOutCubic, [this](double t) {
        m_t = t;
        update();
    });
}

void ScrubLoadingRow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The sweep's callback repaints this widget, so it is let go while hidden; the next showEvent
    // starts a new one.
    m_sweep.reset();
}

void ScrubLoadingRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.labelSmall;
    style.tabularFigures = true;
    const QFont font = style.font(ui::textScaleOf(this));
    const QString text = AppLocalizations::scrubLoading();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // The text and a gap of 10 pixels are taken off first; in a narrow row the bar shrinks to 0
    // and not below.
    const double barWidth = std::max(0.0, width() - 10 - textWidth);
    const double mid = height() / 2.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const quint32 track = theme.colors.surfaceContainerHigh ? theme.colors.surfaceContainerHigh : theme.colors.surface;
    painter.setBrush(QColor::fromRgba(track));
    painter.drawRoundedRect(QRectF(0, mid - 2, barWidth, 4), 2, 2);
    // A third of the track sweeping back and forth.
    const double segment = barWidth / 3;
    painter.setBrush(QColor::fromRgba(ui::withOpacity(theme.colors.onSurfaceVariant, kDisabledOpacity)));
    // The start travels over barWidth - segment, so the segment stays on the track. With a bar of
    // 300 it is 100 wide: m_t at 0.5 covers 100 to 200, and at 1 it ends at 300.
    painter.drawRoundedRect(QRectF(m_t * (barWidth - segment), mid - 2, segment, 4), 2, 2);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    painter.drawText(QRectF(barWidth + 10, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// ---- watcher ----------------------------------------------------------------------------------------

ScrubRowWatcher::ScrubRowWatcher(BarServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("scrubRowWatcher"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_NoSystemBackground);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // Holds what rebuild reads from the player, with equality so that two selections can be
    // compared. If rebuild comes to depend on more of the state, it belongs here too.
    struct Selection {
        ScrubRowInputs inputs;
        bool loading = false;
        bool operator==(const Selection&) const = default;
    };
    // The lambda's capture refers to the holder itself and not to this local name, so it stays
    // valid after the constructor as long as the holder lives.
    const ValueHolder<QString>& serverUrl = m_services.serverUrl;
    watchPlayerSelection<Selection>(
        this, m_services.player,
        [&serverUrl](const audio::PlayerState& state) {
            return Selection{scrubRowInputsOf(state, serverUrl.value()), state.loading()};
        },
        [this](const Selection&) { rebuild(); });
    // The address can change without any change in the player, so it needs its own connection.
    connect(&serverUrl, &StateHolder::changed, this, &ScrubRowWatcher::rebuild);
}

void ScrubRowWatcher::rebuild()
{
    // Read afresh and not taken from the selection, so the same method serves both the player and
    // the address signal.
    const audio::PlayerState& state = m_services.player.value();
    if (state.loading()) {
        // Loading discards the row together with its drag. m_row must read as null after the
        // delete, as a QPointer does, because the test for an existing row below depends on it.
        delete m_row;
        // Repeated calls while loading keep the same widget, so its sweep is not restarted.
        if (!m_loading) {
            m_loading = new ScrubLoadingRow(m_services.driver, this);
            layout()->addWidget(m_loading);
            m_loading->show();
        }
        return;
    }
    delete m_loading;
    ScrubRowInputs inputs = scrubRowInputsOf(state, m_services.serverUrl.value());
    // An existing row is updated in place, which keeps a drag alive across position ticks.
    if (m_row) {
        m_row->setInputs(std::move(inputs));
        return;
    }
    m_row = new ScrubRow(m_services, std::move(inputs), this);
    layout()->addWidget(m_row);
    m_row->show();
    // Sent only when a new ScrubRow has been made, not after setInputs, so a listener can tell
    // that an earlier pointer to the row is out of date.
    emit rowReplaced();
}

} // namespace fc::screens
