#include "screens/dances/dance_chip_row.h"

#include "l10n/app_localizations.h"
#include "screens/dances/dance_sheets.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "ui/art/art_colors.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/notices.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;

constexpr int kChipHeight = 48;
constexpr int kStripSpacing = 8;
constexpr int kRowTopGap = 16;
constexpr int kLabelMaxWidth = 200;
constexpr int kDotSize = 8;
constexpr Millis kLongPress{500};
constexpr double kSpinnerTurn = 1000.0; // ms per turn

QColor color(quint32 argb) { return QColor::fromRgba(argb); }

ui::SnackBarOptions errorNotice()
{
    ui::SnackBarOptions options;
    options.tone = ui::AppToast::error;
    return options;
}

QString label(const DanceChoice& choice) { return choice.label(); }

// The width a text needs, rounded up: whole-pixel advances can fall short of what is painted.
int textWidth(const QFont& font, const QString& text) { return int(std::ceil(QFontMetricsF(font).horizontalAdvance(ui::layoutText(text)))) + 1; }
QString plainName(const DanceChoice& choice) { return choice.folder ? QString::fromStdString(choice.folder->name()) : QString(); }

// Devices without haptics (every desktop this runs on) only note the tap.
void lightHapticTap() { log::line(QStringLiteral("[haptic] light tap")); }

// ---- the handlers -------------------------------------------------------------------------------

QCoro::Task<bool> playDance(QPointer<QWidget> row, DanceRowInputs in, DanceChoice choice, std::optional<std::string> ownerId,
                            bool playNow = false)
{
    const QString name = plainName(choice);
    const DanceQueueActions actions(in.dances);
    const bool ok = co_await actions.playDance(std::move(choice), std::move(ownerId), playNow);
    if (ok)
        lightHapticTap();
    else if (row)
        ui::showAppSnackBar(row, Text::danceAddFailed(name), errorNotice());
    co_return ok;
}

QCoro::Task<bool> addBreakNext(QPointer<QWidget> row, DanceRowInputs in)
{
    const DanceQueueActions actions(in.dances);
    const bool ok = co_await actions.addBreakNext();
    if (ok)
        lightHapticTap();
    else if (row)
        ui::showAppSnackBar(row, Text::danceBreakFailed(), errorNotice());
    co_return ok;
}

QCoro::Task<> keepPlaying(QPointer<QWidget> row, DanceRowInputs in, DanceChoice choice, std::optional<std::string> ownerId)
{
    const QString name = plainName(choice);
    std::exception_ptr failure;
    const DanceQueueActions actions(in.dances);
    try {
        if (!ownerId) {
            co_await actions.keepPlaying(choice, &Text::danceKeepPlayingName);
        } else {
            // A member's library cannot hold a social of this user: three songs of it instead.
            for (int song = 0; song < 3; ++song) {
                if (!co_await actions.playDance(choice, ownerId))
                    throw ApiTimeoutException(QStringLiteral("queue_add_random"),
                                              DanceQueueActions::kPollPause * (DanceQueueActions::kPollChecks - 1));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !row)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const KeepPlayingBlockedException& blocked) {
        ui::showAppSnackBar(row, Text::danceKeepPlayingBlocked(blocked.socialName()), errorNotice());
    } catch (...) {
        ui::showAppSnackBar(row, Text::danceKeepPlayingFailed(name, humanizeError(failure)), errorNotice());
    }
}

void openFolder(const DanceRowInputs& in, const DanceChoice& choice, const std::optional<std::string>& ownerId)
{
    if (!choice.folder)
        return;
    in.folderJump.request(choice.folder->id(), ownerId);
    in.destination.set(RoomDestination::music);
}

QCoro::Task<> showDanceMenu(QPointer<QWidget> row, DanceRowInputs in, DanceChoice choice, std::optional<std::string> ownerId)
{
    const std::optional<DanceMenuAction> action = co_await showDanceMenuSheet(row, choice, !ownerId);
    if (!action || !row)
        co_return;
    switch (*action) {
    case DanceMenuAction::playNow: co_await playDance(row, in, choice, ownerId, true); break;
    case DanceMenuAction::keepPlaying: co_await keepPlaying(row, in, choice, ownerId); break;
    case DanceMenuAction::openFolder: openFolder(in, choice, ownerId); break;
    }
}

// ---- accessibility ------------------------------------------------------------------------------

// A chip's tappable part: a button whose value tells how its tap lands, with the menu as its hint.
class ChipAccessible final : public QAccessibleWidget {
public:
    explicit ChipAccessible(DanceChipButton* chip)
        : QAccessibleWidget(chip, QAccessible::Button)
    {
    }

    DanceChipButton* chip() const { return static_cast<DanceChipButton*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return chip()->accessibleName();
        case QAccessible::Value: return landingValue(chip()->landing()).value_or(QString());
        case QAccessible::Description: return chip()->accessibleDescription();
        default: return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            chip()->click();
    }
};

QAccessibleInterface* chipAccessibleFactory(const QString&, QObject* object)
{
    if (auto* chip = qobject_cast<DanceChipButton*>(object))
        return new ChipAccessible(chip);
    return nullptr;
}

void installChipAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&chipAccessibleFactory);
        return true;
    }();
    (void)installed;
}

// The "more" button of a dance chip: vertical dots in a 48 × 48 target.
class MoreButton final : public QAbstractButton {
public:
    explicit MoreButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(ui::kMinTapTarget, ui::kMinTapTarget);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(color(ui::withOpacity(theme.colors.onSurface, hasFocus() ? 0.16 : 0.08)));
            p.drawEllipse(QRectF(rect()).adjusted(6, 6, -6, -6));
        }
        ui::paintIcon(p, rect(), danceicons::kMoreVert, 18, theme.colors.onSurfaceVariant);
    }
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

} // namespace

DanceLibrary watchDanceLibrary(const DanceRowInputs& inputs)
{
    const auto& user = inputs.connection.value().user();
    const std::optional<std::string> userId = user ? std::optional(user->id()) : std::nullopt;
    const auto& viewed = inputs.viewedLibrary.value();
    return danceLibraryOf(userId, inputs.viewedOwner.value(), viewed ? *viewed : std::nullopt, inputs.library.value());
}

// ---- ChipLandingState ---------------------------------------------------------------------------

ChipLandingState::ChipLandingState(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

ChipLandingState::~ChipLandingState() = default;

void ChipLandingState::land(std::function<QCoro::Task<bool>()> action)
{
    if (m_landing == ChipLanding::pending)
        return;
    m_reset.reset();
    set(ChipLanding::pending);
    startDetached(run(QPointer<ChipLandingState>(this), std::move(action)), QStringLiteral("dance chip"));
}

QCoro::Task<> ChipLandingState::run(QPointer<ChipLandingState> self, std::function<QCoro::Task<bool>()> action)
{
    const bool ok = co_await action();
    // A chip that went away meanwhile shows nothing.
    if (!self)
        co_return;
    self->set(ok ? ChipLanding::done : ChipLanding::idle);
    if (ok) {
        self->m_reset = self->m_scheduler.singleShot(kDoneFor, [self] {
            if (self)
                self->set(ChipLanding::idle);
        });
    }
}

void ChipLandingState::set(ChipLanding landing)
{
    if (m_landing == landing)
        return;
    m_landing = landing;
    emit changed();
}

// ---- DanceChipButton ----------------------------------------------------------------------------

DanceChipButton::DanceChipButton(Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent)
    , m_landing(new ChipLandingState(scheduler, this))
{
    installChipAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kChipHeight);
    connect(m_landing, &ChipLandingState::changed, this, &DanceChipButton::followLanding);
}

void DanceChipButton::followLanding()
{
    const ChipLanding landing = m_landing->landing();
    m_spinner.reset();
    m_spinnerAngle = 0;
    if (landing == ChipLanding::pending && !ui::reduceMotionOf(this)) {
        if (ui::AnimationDriver* driver = ui::animationDriverOf(this)) {
            m_spinner = driver->frameClock([this](Millis elapsed) {
                m_spinnerAngle = std::fmod(double(elapsed.count()) / kSpinnerTurn * 360.0, 360.0);
                update();
            });
        }
    }
    // Announced whenever it is not idle, as a live region would be.
    if (landing != ChipLanding::idle && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, landingValue(landing).value_or(QString()));
        QAccessible::updateAccessibility(&event);
    }
    updateGeometry();
    update();
}

void DanceChipButton::paintLandingMark(QPainter& p, const QRectF& box, double spinnerSize, const std::function<void()>& idleMark)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    switch (landing()) {
    case ChipLanding::idle: idleMark(); break;
    case ChipLanding::pending: {
        const QRectF ring(box.center().x() - spinnerSize / 2 + 1, box.center().y() - spinnerSize / 2 + 1, spinnerSize - 2,
                          spinnerSize - 2);
        QPen pen(color(theme.accent.accentGraphic), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, int(-m_spinnerAngle * 16), 270 * 16);
        break;
    }
    case ChipLanding::done: ui::paintIcon(p, box, danceicons::kCheck, 16, theme.accent.accentText); break;
    }
}

void DanceChipButton::paintFocus(QPainter& p, const QRectF& pill)
{
    if (!hasFocus())
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    p.setPen(QPen(color(theme.accent.accentGraphic), 2));
    p.setBrush(Qt::NoBrush);
    const QRectF ring = pill.adjusted(1, 1, -1, -1);
    p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
}

// ---- DanceChipTap -------------------------------------------------------------------------------

DanceChipTap::DanceChipTap(Scheduler& scheduler, DanceChoice choice, QWidget* parent)
    : DanceChipButton(scheduler, parent)
{
    setChoice(std::move(choice));
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(int(kLongPress.count()));
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        if (!isDown())
            return;
        m_longPressed = true;
        setDown(false);
        if (onLongPress)
            onLongPress();
    });
}

void DanceChipTap::setChoice(DanceChoice choice)
{
    m_choice = std::move(choice);
    setObjectName(QStringLiteral("dance-chip-") + QString::fromStdString(m_choice.folder ? m_choice.folder->id() : std::string()));
    describe();
    updateGeometry();
    update();
}

void DanceChipTap::describe()
{
    setAccessibleName(Text::danceChipSemantics(label(m_choice)));
    setAccessibleDescription(Text::roundDanceActions(label(m_choice)));
    setToolTip(accessibleName());
}

QFont DanceChipTap::labelFont() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    style.weight = 700;
    return style.font();
}

QFont DanceChipTap::countFont() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    return ui::AppTextStyles::from(theme.text, theme.colors).monoSmall.font();
}

QSize DanceChipTap::sizeHint() const
{
    const bool dot = m_choice.dance.has_value();
    const int start = dot ? 14 + kDotSize + 8 : 18;
    const int labelWidth = std::min(kLabelMaxWidth, textWidth(labelFont(), label(m_choice)));
    const int countWidth = std::max(16, textWidth(countFont(), QString::number(m_choice.songCount)));
    return {start + labelWidth + 8 + countWidth + 12, kChipHeight};
}

void DanceChipTap::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pill's left half; the chip paints the pill, this part only its press and focus.
    const QRectF pill = QRectF(rect()).adjusted(0, 0, height() / 2.0, 0);
    if (isDown() || underMouse()) {
        QPainterPath shape;
        shape.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.save();
        p.setClipRect(rect());
        p.fillPath(shape, color(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.06)));
        p.restore();
    }
    const bool dot = m_choice.dance.has_value();
    double x = dot ? 14 : 18;
    const double mid = height() / 2.0;
    if (dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(ui::danceColor(plainName(m_choice))));
        p.drawEllipse(QRectF(x, mid - kDotSize / 2.0, kDotSize, kDotSize));
        x += kDotSize + 8;
    }
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const QString countText = QString::number(m_choice.songCount);
    const int countWidth = std::max(16, textWidth(countFont(), countText));
    const double labelRoom = std::max(0.0, width() - x - 8 - countWidth - 12);
    const int labelWidth = int(std::min<double>({double(kLabelMaxWidth), labelRoom, double(textWidth(font, label(m_choice)))}));
    p.setFont(font);
    p.setPen(color(theme.colors.onSurface));
    p.drawText(QRectF(x, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               ui::elidedLine(metrics, label(m_choice), labelWidth));
    x += labelWidth + 8;
    const QRectF mark(x, mid - 8, countWidth, 16);
    paintLandingMark(p, mark, 14, [&] {
        p.setFont(countFont());
        p.setPen(color(theme.colors.onSurfaceVariant));
        p.drawText(mark, Qt::AlignCenter, countText);
    });
    if (hasFocus()) {
        p.setClipRect(rect());
        paintFocus(p, pill);
    }
}

void DanceChipTap::mousePressEvent(QMouseEvent* event)
{
    m_longPressed = false;
    if (event->button() == Qt::LeftButton)
        m_longPressTimer.start();
    DanceChipButton::mousePressEvent(event);
}

void DanceChipTap::mouseReleaseEvent(QMouseEvent* event)
{
    m_longPressTimer.stop();
    if (m_longPressed) {
        // The long press opened the menu; the release is not a tap.
        m_longPressed = false;
        setDown(false);
        event->accept();
        return;
    }
    DanceChipButton::mouseReleaseEvent(event);
}

void DanceChipTap::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier)) {
        if (onLongPress)
            onLongPress();
        event->accept();
        return;
    }
    DanceChipButton::keyPressEvent(event);
}

// ---- DanceChip ----------------------------------------------------------------------------------

DanceChip::DanceChip(Scheduler& scheduler, DanceChoice choice, QWidget* parent)
    : QWidget(parent)
    , m_tap(new DanceChipTap(scheduler, std::move(choice), this))
    , m_more(new MoreButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_tap);
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("dance-chip-divider"));
    divider->setFixedSize(1, 22);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addWidget(m_more);
    setFixedHeight(kChipHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto name = [this] { m_more->setAccessibleName(Text::roundDanceActions(label(m_tap->choice()))); };
    name();
    m_more->setToolTip(m_more->accessibleName());
}

void DanceChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color(theme.colors.surfaceContainerHigh));
    const QRectF pill = rect();
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    if (auto* divider = findChild<QWidget*>(QStringLiteral("dance-chip-divider")))
        p.fillRect(divider->geometry(), color(theme.colors.outlineVariant));
}

// ---- BreakChip ----------------------------------------------------------------------------------

BreakChip::BreakChip(Scheduler& scheduler, QWidget* parent)
    : DanceChipButton(scheduler, parent)
{
    setObjectName(QStringLiteral("break-chip"));
    setAccessibleName(Text::danceBreakChipSemantics());
    setToolTip(Text::danceBreakChipSemantics());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BreakChip::sizeHint() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    style.weight = 700;
    return {16 + 18 + 8 + textWidth(style.font(), Text::danceBreakChip()) + 16, kChipHeight};
}

void BreakChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = pill.height() / 2;
    p.setBrush(isDown() || underMouse() ? color(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.06)) : QColor(Qt::transparent));
    p.setPen(QPen(color(theme.colors.outline), 1));
    p.drawRoundedRect(pill, radius, radius);
    const QRectF mark(16, height() / 2.0 - 9, 18, 18);
    paintLandingMark(p, mark, 14, [&] { ui::paintIcon(p, mark, danceicons::kTimer, 18, theme.colors.onSurfaceVariant); });
    ui::TextStyle style = theme.text.labelLarge;
    style.weight = 700;
    p.setFont(style.font());
    p.setPen(color(theme.colors.onSurface));
    p.drawText(QRectF(16 + 18 + 8, 0, width() - 16 - 18 - 8 - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, Text::danceBreakChip());
    paintFocus(p, pill);
}

// ---- FadingStrip --------------------------------------------------------------------------------

// Paints the strip through an alpha mask: the strip is drawn into a transparent image, whose alpha
// is then multiplied by the mask's left-to-right gradient.
class FadingStrip::AlphaMask final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setMask(const FadeMask& mask)
    {
        m_mask = mask;
        invalidate();
    }
    // Drops the cached picture of the strip: after a resize or a scroll it shows other content.
    void invalidate()
    {
        updateBoundingRect();
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        const QRectF bounds = boundingRect();
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return;
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.translate(-bounds.topLeft());
            drawSource(&p);
            p.resetTransform();
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient gradient(QPointF(0, 0), QPointF(std::max<qreal>(1.0, bounds.width()), 0));
            for (std::size_t i = 0; i < m_mask.stops.size(); ++i) {
                QColor stop(Qt::black);
                stop.setAlphaF(float(m_mask.alpha[i]));
                gradient.setColorAt(m_mask.stops[i], stop);
            }
            p.fillRect(QRectF(QPointF(0, 0), bounds.size()), gradient);
        }
        painter->drawImage(bounds.topLeft(), image);
    }

private:
    FadeMask m_mask = fadeMaskFor(1, {});
};

FadingStrip::FadingStrip(QWidget* parent)
    : QScrollArea(parent)
    , m_mask(new AlphaMask)
{
    setObjectName(QStringLiteral("dance-chip-strip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(kChipHeight);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    m_chips = new QHBoxLayout(content);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(kStripSpacing);
    m_chips->addStretch(1);
    setWidget(content);
    // Set after setWidget, which turns it on: the strip is see-through between its chips.
    content->setAutoFillBackground(false);
    m_mask->setEnabled(false);
    viewport()->setGraphicsEffect(m_mask);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { onMetrics(); });
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onMetrics(); });
}

void FadingStrip::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    onMetrics(true);
}

void FadingStrip::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    m_mask->invalidate();
}

void FadingStrip::wheelEvent(QWheelEvent* event)
{
    // A vertical wheel moves the strip sideways: it never scrolls up and down.
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() - step / 2);
    event->setAccepted(bar->minimum() != bar->maximum());
}

void FadingStrip::onMetrics(bool force)
{
    const QScrollBar* bar = horizontalScrollBar();
    const FadingEdgeFlags edges
        = fadingEdgesFor(bar->value(), bar->minimum(), bar->maximum(), layoutDirection() == Qt::RightToLeft);
    if (edges == m_edges && !force)
        return;
    m_edges = edges;
    applyMask();
}

void FadingStrip::applyMask()
{
    m_mask->setEnabled(m_edges.left || m_edges.right);
    m_mask->setMask(fadeMaskFor(width(), m_edges));
    update();
}

// ---- DanceChipRow -------------------------------------------------------------------------------

DanceChipRow::DanceChipRow(DanceRowInputs inputs, DanceChipMode mode, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_mode(mode)
{
    setObjectName(QStringLiteral("dance-chip-row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, kRowTopGap, 0, 0);
    body->setSpacing(8);
    m_header = new QLabel(mode == DanceChipMode::next ? Text::danceRowPlayNext() : Text::danceRowPickADance(), m_body);
    m_header->setObjectName(QStringLiteral("dance-chip-header"));
    m_header->setTextFormat(Qt::PlainText);
    body->addWidget(m_header);
    m_strip = new FadingStrip(m_body);
    body->addWidget(m_strip);
    column->addWidget(m_body);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    const ui::AppTheme& theme = ui::themeOf(parent);
    const ui::TextStyle header = ui::AppTextStyles::from(theme.text, theme.colors).sectionLabel;
    m_header->setFont(header.font());
    m_header->setStyleSheet(QStringLiteral("color: %1;").arg(color(theme.colors.onSurfaceVariant).name(QColor::HexArgb)));

    if (mode == DanceChipMode::next) {
        m_breakChip = new BreakChip(m_in.dances.scheduler, m_strip->widget());
        m_strip->chips()->insertWidget(0, m_breakChip);
        connect(m_breakChip, &QAbstractButton::clicked, this, [this] {
            QPointer<QWidget> row(this);
            const DanceRowInputs in = m_in;
            m_breakChip->landingState().land([row, in] { return addBreakNext(row, in); });
        });
    }

    for (const StateHolder* input : std::initializer_list<const StateHolder*>{&m_in.connection, &m_in.viewedOwner, &m_in.viewedLibrary, &m_in.library})
        connect(input, &StateHolder::changed, this, &DanceChipRow::sync);
    sync();
}

QList<DanceChip*> DanceChipRow::danceChips() const
{
    QList<DanceChip*> chips;
    QHBoxLayout* strip = m_strip->chips();
    for (int i = 0; i < strip->count(); ++i) {
        if (auto* chip = qobject_cast<DanceChip*>(strip->itemAt(i)->widget()))
            chips.append(chip);
    }
    return chips;
}

void DanceChipRow::sync()
{
    DanceLibrary next = watchDanceLibrary(m_in);
    if (m_built && next == m_shown)
        return;
    m_shown = std::move(next);
    m_built = true;
    rebuild();
}

void DanceChipRow::rebuild()
{
    const DanceChoices choices = danceChoicesFor(m_shown.library);
    const bool empty = !choices || choices->empty();
    // Chips keep their landing marks across rebuilds: they are found again by folder id.
    std::map<std::string, QPointer<DanceChip>> kept;
    QHBoxLayout* strip = m_strip->chips();
    int index = m_breakChip ? 1 : 0;
    if (!empty) {
        for (const DanceChoice& choice : *choices) {
            const std::string id = choice.folder->id();
            DanceChip* chip = nullptr;
            if (const auto found = m_chips.find(id); found != m_chips.end() && found->second) {
                chip = found->second;
                chip->tapPart()->setChoice(choice);
                m_chips.erase(found);
            } else {
                chip = new DanceChip(m_in.dances.scheduler, choice, m_strip->widget());
                QPointer<QWidget> row(this);
                const auto tap = chip->tapPart();
                const auto menu = [row, this, tap] {
                    if (!row)
                        return;
                    startDetached(showDanceMenu(row, m_in, tap->choice(), m_shown.ownerId), QStringLiteral("dance menu"));
                };
                connect(tap, &QAbstractButton::clicked, this, [this, row, tap] {
                    const DanceRowInputs in = m_in;
                    const DanceChoice tapped = tap->choice();
                    const std::optional<std::string> owner = m_shown.ownerId;
                    tap->landingState().land([row, in, tapped, owner] { return playDance(row, in, tapped, owner); });
                });
                tap->onLongPress = menu;
                connect(chip->moreButton(), &QAbstractButton::clicked, this, menu);
            }
            strip->insertWidget(index++, chip);
            chip->show();
            kept[id] = chip;
        }
    }
    for (auto& [id, chip] : m_chips) {
        if (!chip)
            continue;
        strip->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips = std::move(kept);

    // The start form with nothing to offer takes no room at all.
    const bool hidden = empty && m_mode == DanceChipMode::start;
    m_body->setVisible(!hidden);
    updateGeometry();
}

} // namespace fc::screens
