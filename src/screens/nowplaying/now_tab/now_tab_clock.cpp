/*
 * Shows how much of the current song is left, or the wait for a clap, and turns taps, drags, arrow
 * keys and screen-reader actions into seeks. State flows down: a player change makes the clock
 * compute a model from the player's values and its own drag preview, then hand the rail a fresh
 * set of fields with three callbacks. Input flows back up through those callbacks, and only the
 * clock talks to the player. The rail keeps just the gesture in progress, so pointer, keyboard and
 * assistive input end in the same seek code.
 */
#include "screens/nowplaying/now_tab/now_tab.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// The Now tab's countdown clock and its seek rail (one slider to screen readers).

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// The seek rail as one slider for screen readers: the label, the position in seconds within the
// song (set, it seeks there), the time left as its description and ±15 s actions.
class SeekRailAccessible final : public ui::AppAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SeekRailAccessible(NowSeekRail* rail)
        : ui::AppAccessibleWidget(rail, QAccessible::Slider)
    {
    }
    // The cast holds because the factory below creates this object only after qobject_cast has
    // confirmed a NowSeekRail.
    NowSeekRail* rail() const { return static_cast<NowSeekRail*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return AppLocalizations::nowPositionInSong();
        // Value and description share one text, which is why setFields announces a change of both.
        if (t == QAccessible::Value || t == QAccessible::Description)
            return rail()->fields().current;
        return QAccessibleWidget::text(t);
    }
    // Only while it can seek: the bridge answers an increase of any control with a value with success.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return rail()->fields().enabled && ui::assistiveActionsReach(rail()) ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        return ui::AppAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return rail()->fields().seconds; }
    QVariant maximumValue() const override { return rail()->fields().lengthSeconds; }
    QVariant minimumValue() const override { return 0.0; }
    // The nudge is in milliseconds and the slider in seconds, so 15000 becomes a step of 15.
    QVariant minimumStepSize() const override { return double(kNowNudge.count() / 1000); }
    // Takes a position in seconds and commits it as a fraction, as a tap on the rail does: 50 in a
    // song of 200 s commits 0.25. The length check prevents a division by zero while no length is
    // known, and the clamp keeps a request past either end within the song.
    void setCurrentValue(const QVariant& value) override
    {
        const NowSeekRail::Fields& fields = rail()->fields();
        if (fields.enabled && fields.commit && fields.lengthSeconds > 0)
            fields.commit(std::clamp(value.toDouble() / fields.lengthSeconds, 0.0, 1.0));
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !rail()->fields().enabled;
        return s;
    }
    // Offers no actions while the rail is disabled. The steps check the same flag again, so an
    // action requested from an outdated list does nothing.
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
        if (name == increaseAction())
            rail()->stepUp();
        else if (name == decreaseAction())
            rail()->stepDown();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The class name is compared as text, so renaming the class or its namespace means changing this
// string as well; otherwise the rail loses its slider interface without a build error.
QAccessibleInterface* nowTabAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("fc::screens::NowSeekRail"))
        if (auto* rail = qobject_cast<NowSeekRail*>(object))
            return new SeekRailAccessible(rail);
    return nullptr;
}

void installNowTabAccessibility()
{
    // Every rail's constructor gets here, but a function-local static is initialised once, so the
    // factory is registered a single time however many clocks are built.
    static const bool installed = [] {
        ui::addAccessibleFactory(nowTabAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

// ---- NowSeekRail ----

NowSeekRail::NowSeekRail(QWidget* parent)
    : QWidget(parent)
{
    installNowTabAccessibility();
    setObjectName(QStringLiteral("now-seek"));
    setAccessibleName(AppLocalizations::nowPositionInSong());
    // Lets the rail take focus by Tab and by click; without focus the arrow keys and Escape would
    // not reach it.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NowSeekRail::setFields(Fields fields)
{
    // Compared before the move below, which overwrites the old fields.
    const bool valueChanged = fields.current != m_fields.current || fields.seconds != m_fields.seconds;
    m_fields = std::move(fields);
    setCursor(m_fields.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Losing the right to seek in mid-gesture ends the gesture, so the release that follows finds
    // no press and commits nothing.
    if (!m_fields.enabled && m_pressed) {
        m_pressed = false;
        m_dragging = false;
    }
    // The events are built only while an assistive client is active. The description gets its own
    // event because it carries the same changing text.
    if (valueChanged && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_fields.seconds);
        QAccessible::updateAccessibility(&event);
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
    update();
}

void NowSeekRail::stepUp()
{
    if (m_fields.enabled && m_fields.nudge)
        m_fields.nudge(kNowNudge);
}

void NowSeekRail::stepDown()
{
    if (m_fields.enabled && m_fields.nudge)
        m_fields.nudge(-kNowNudge);
}

// Reads the drag flag before clearing it, and clears both flags before the callback, which comes
// back into setFields through the clock's refresh. A press that never became a drag has shown no
// preview, so there is none to withdraw.
void NowSeekRail::cancelDrag()
{
    const bool dragging = m_dragging;
    m_pressed = false;
    m_dragging = false;
    if (dragging && m_fields.preview)
        m_fields.preview(std::nullopt);
}

// Only records where the gesture began. Nothing is previewed yet, because the press may still turn
// out to be a tap.
void NowSeekRail::mousePressEvent(QMouseEvent* event)
{
    if (!m_fields.enabled || event->button() != Qt::LeftButton)
        return;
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
    // The threshold applies only until the drag starts. With a start distance of 10, a press at
    // 100 ignores a move to 105, begins dragging at 112, and then still follows the pointer back
    // to 103.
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
    const bool dragging = m_dragging;
    m_pressed = false;
    m_dragging = false;
    if (!m_fields.enabled || !m_fields.commit)
        return;
    // A drag commits the fraction it last previewed, so the seek lands where the clock said it
    // would; a tap has no preview and uses the point of release.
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
    // Escape is consumed only when there is a drag to cancel. Otherwise it falls through to the
    // base class, which ignores it and so lets a parent widget handle it.
    case Qt::Key_Escape:
        if (m_dragging) {
            cancelDrag();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// A rail hidden in mid-drag cannot count on receiving the release, so the drag ends here and the
// clock drops its preview.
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
    // Centres the 6 px track: in the fixed height of 48 its top is at 21.
    const double trackTop = (height() - 6) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(theme.colors.surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(0, trackTop, w, 6), 3, 3);
    const double value = std::clamp(m_fields.value, 0.0, 1.0);
    if (value > 0) {
        painter.setBrush(colorOf(theme.accent.accentGraphic));
        painter.save();
        // The filled part is the full-width track clipped at the value, not a shorter rounded
        // rectangle. At 0.01 of 240 px the fill is 2.4 px wide, too narrow for corners of radius
        // 3, yet it still follows the track's round end.
        painter.setClipRect(QRectF(0, 0, value * w, height()));
        painter.drawRoundedRect(QRectF(0, trackTop, w, 6), 3, 3);
        painter.restore();
    }
    if (m_fields.enabled) {
        const double diameter = m_fields.dragging ? 20 : 14;
        const double left = nowThumbLeft(value, w, diameter);
        painter.setBrush(colorOf(theme.accent.accentGraphic));
        painter.drawEllipse(QRectF(left, (height() - diameter) / 2.0, diameter, diameter));
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colorOf(theme.colors.primary), 2));
        // The ring is inset by 1 px because its 2 px pen is centred on the outline; at 0 its outer
        // half would be cut off by the widget's edge.
        painter.drawRoundedRect(QRectF(1, trackTop - 6, w - 2, 18), 9, 9);
    }
}

// ---- NowClock ----

namespace {

struct ClockStyles {
    ui::TextStyle countdown, left, clap;
};

// Measuring and painting both take their styles from here, so a size changed here reaches the
// height calculation and the drawing together.
ClockStyles clockStylesOf(const ui::AppTheme& theme, bool compact)
{
    ClockStyles styles;
    styles.countdown = styled(theme.text.displayLarge, 700, 0, 1.0);
    styles.countdown.size = compact ? 52 : 68;
    // Digits of equal width keep the centred countdown from shifting sideways as the seconds
    // change.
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
    m_rail = new NowSeekRail(this);
    // Holds the five player values that refresh passes to nowClockOf. If refresh starts to use
    // another one, add it here too, or a change of that value alone will not bring a refresh.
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
            return Selection{s.position(), s.duration(), s.item(), s.clapListening(), s.canControlTransport()};
        },
        [this](const Selection&) { refresh(); });
}

void NowClock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_rail->setGeometry(0, clockHeight(), width(), 48);
}

// The height above the rail: 52 + 8 = 60 when compact, 68 + 8 = 76 otherwise. The rail is placed
// at this offset, and sizeHint adds its 48 to it.
int NowClock::clockHeight() const
{
    const ClockStyles styles = clockStylesOf(ui::themeOf(this), m_compact);
    return int(std::ceil(styles.countdown.size * 1.0)) + 8;
}

// Depends on the kind of the stored model: no height without a countdown or clap wait, room for
// the icon and two lines of text during a clap wait, and the countdown plus rail otherwise.
QSize NowClock::sizeHint() const
{
    if (m_model.kind == NowClockModel::Kind::none)
        return {0, 0};
    if (m_model.kind == NowClockModel::Kind::clap) {
        const ClockStyles styles = clockStylesOf(ui::themeOf(this), m_compact);
        return {320, (m_compact ? 44 : 56) + 8 + int(std::ceil(QFontMetricsF(styles.clap.font(ui::textScaleOf(this))).height())) * 2};
    }
    return {320, clockHeight() + 48};
}

// The width may shrink to nothing, since painting scales the countdown down to fit, but the height
// is kept.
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
    // Compares what can be seen or read out, with the rail's value rounded to whole pixels. On a
    // rail 240 px wide, 0.500 and 0.501 give 120 and 120.24, which both count as 120, so such a
    // tick repaints nothing.
    const bool sameLook = next.countdown == m_model.countdown && next.kind == m_model.kind && next.listening == m_model.listening &&
                          next.railEnabled == m_model.railEnabled && next.dragging == m_model.dragging &&
                          next.currentText == m_model.currentText &&
                          std::lround(next.railValue * m_rail->width()) == std::lround(m_model.railValue * m_rail->width());
    // Stored before the rail is hidden below. Hiding it in mid-drag cancels the drag, and that
    // callback clears the preview and enters refresh again; the inner pass must already find the
    // new kind. The size hint reads the stored kind too.
    m_model = std::move(next);
    if (kindBefore != m_model.kind) {
        m_rail->setVisible(m_model.kind == NowClockModel::Kind::countdown);
        setFixedHeight(sizeHint().height());
        updateGeometry();
    }
    // The model is already replaced at this point, so a later commit or nudge uses the current
    // length even when nothing was repainted.
    if (sameLook && kindBefore == m_model.kind)
        return;
    m_rail->setGeometry(0, clockHeight(), width(), 48);
    const std::optional<std::string> itemId =
        state.item() ? std::optional<std::string>(state.item()->id()) : std::nullopt;
    m_rail->setFields({.value = m_model.railValue,
                       .seconds = double(m_model.shownMs / 1000),
                       .lengthSeconds = double(m_model.lengthMs / 1000),
                       .enabled = m_model.railEnabled,
                       .dragging = m_model.dragging,
                       .current = m_model.currentText,
                       .up = m_model.upText,
                       .down = m_model.downText,
                       .preview = [this](std::optional<double> f) { setPreview(f); },
                       .commit = [this](double f) { commit(f); },
                       .nudge = [this](Millis d) { nudge(d); }});
    // The text is painted and not held in a label, so the accessible name is what gives it to a
    // screen reader.
    if (m_model.kind == NowClockModel::Kind::clap)
        setAccessibleName(m_model.listening ? AppLocalizations::breakListeningForClap() : AppLocalizations::breakWaitingForClap());
    else
        setAccessibleName(m_model.countdown + QLatin1Char(' ') + AppLocalizations::nowLeft());
    update();
}

// Ties the preview to the id of the item being dragged, so that it can be told apart from a
// preview of the item that plays next. No fraction, or no item, clears it.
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
    // Copied before the preview is cleared, because the target is decided from both the item that
    // was dragged and the item active now. After a plain tap there was no preview and this is
    // empty.
    const std::optional<std::string> previewItem = m_preview.itemId;
    m_preview = {};
    // Runs before the target is worked out, so the length used below belongs to the player's
    // present state.
    refresh();
    const auto& item = m_in.player.value().item();
    const std::optional<std::string> active = item ? std::optional<std::string>(item->id()) : std::nullopt;
    // No target means no seek is sent.
    if (const std::optional<std::int64_t> target = nowCommitSeekMs(fraction, m_model.lengthMs, previewItem, active))
        seekTo(*target);
}

void NowClock::nudge(Millis delta)
{
    // Steps from the player's own position, not from a preview.
    seekTo(nowNudgeSeekMs(m_in.player.value().position(), delta, m_model.lengthMs));
}

// The seek is started without waiting for its result. The clock does not move itself to the
// target; it follows the position the player reports.
void NowClock::seekTo(std::int64_t positionMs)
{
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
        // The icon sizes and the gap of 8 repeat the numbers in sizeHint; change them together, or
        // the text will not fit the height reserved for it.
        const int icon = m_compact ? 44 : 56;
        ui::paintIcon(painter, QRectF((width() - icon) / 2.0, 0, icon, icon), ui::icons::kPanTool, icon,
                      m_model.listening ? theme.accent.accentText : theme.colors.onSurfaceVariant);
        const QFont font = styles.clap.font(ui::textScaleOf(this));
        painter.setFont(font);
        painter.setPen(colorOf(styles.clap.color));
        const QString text =
            m_model.listening ? AppLocalizations::breakListeningForClap() : AppLocalizations::breakWaitingForClap();
        painter.drawText(QRectF(0, icon + 8, width(), height() - icon - 8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        return;
    }
    const QFont countdownFont = styles.countdown.font(ui::textScaleOf(this)), leftFont = styles.left.font(ui::textScaleOf(this));
    const QFontMetricsF countdown(countdownFont), left(leftFont);
    const QString leftText = AppLocalizations::nowLeft();
    // The width of the countdown, a gap of 8 and the "LEFT" text before any scaling.
    const double natural = countdown.horizontalAdvance(m_model.countdown) + 8 + left.horizontalAdvance(leftText);
    // The pair shrinks to fit the width, never grows.
    const double scale = natural > width() && natural > 0 ? width() / natural : 1.0;
    painter.save();
    // Moved before scaling, so the offset is in widget pixels. A pair 300 wide in 240 is scaled by
    // 0.8 and starts at 0; one 200 wide keeps its size and starts at 20.
    painter.translate((width() - natural * scale) / 2, 0);
    painter.scale(scale, scale);
    // Centres the font's line box on a box as high as the font size. With an ascent of 62, a
    // height of 80 and a size of 68, the baseline is 62 + (68 - 80) / 2 = 56. Both texts stand on
    // it, despite their different sizes.
    const double baseline = countdown.ascent() + (styles.countdown.size - countdown.height()) / 2;
    painter.setFont(countdownFont);
    painter.setPen(colorOf(styles.countdown.color));
    painter.drawText(QPointF(0, baseline), m_model.countdown);
    painter.setFont(leftFont);
    painter.setPen(colorOf(styles.left.color));
    painter.drawText(QPointF(countdown.horizontalAdvance(m_model.countdown) + 8, baseline), leftText);
    painter.restore();
}

} // namespace fc::screens
