/*
 * Paints the strip's chips, handles their input and tracks how each button's action lands. An
 * action given to land() turns the state pending, runs as a detached coroutine and ends in done or
 * idle; each change makes the button start or stop its spinner, tell assistive technology and
 * repaint. A dance chip joins a tappable left part, which holds the choice, and a menu button that
 * takes its name from it, over a pill painted by their parent. The Break chip is one undivided
 * pill on the same button base. Size hints and painting repeat the same pixel figures and must
 * change together.
 */
#include "screens/dances/dance_chips.h"

#include "l10n/app_localizations.h"
#include "ui/art/art_colors.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;

// In pixels. The size hint and the painting both apply this cap; a wider label is elided.
constexpr int kLabelMaxWidth = 200;
constexpr int kDotSize = 8;
// A left press held this long opens the menu and no longer counts as a tap.
constexpr Millis kLongPress{500};
constexpr double kSpinnerTurn = 1000.0; // ms per turn

QColor color(quint32 argb) { return QColor::fromRgba(argb); }

QString label(const DanceChoice& choice) { return choice.label(); }

// The width a text needs, rounded up: whole-pixel advances can fall short of what is painted.
int textWidth(const QFont& font, const QString& text) { return int(std::ceil(QFontMetricsF(font).horizontalAdvance(ui::layoutLine(text)))) + 1; }

// ---- accessibility ------------------------------------------------------------------------------

// A chip's tappable part: a button whose value tells how its tap lands, with the menu as its hint.
class ChipAccessible final : public ui::AppAccessibleWidget {
public:
    explicit ChipAccessible(DanceChipButton* chip)
        : ui::AppAccessibleWidget(chip, QAccessible::Button)
    {
    }

    // The cast holds because the constructor accepts nothing but a DanceChipButton.
    DanceChipButton* chip() const { return static_cast<DanceChipButton*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return chip()->accessibleName();
        // A landing without a value text reads as an empty string, so the value is present only
        // while there is something to tell.
        case QAccessible::Value: return landingValue(chip()->landing()).value_or(QString());
        case QAccessible::Description: return chip()->accessibleDescription();
        default: return QAccessibleWidget::text(t);
        }
    }
    // A disabled chip (its dance has nothing to add) offers nothing: its press would report success.
    QStringList actionNames() const override { return ui::offeredActions(chip(), {pressAction()}); }
    void doAction(const QString& action) override
    {
        // A press from assistive technology takes the same click() path as a mouse tap. Focus goes
        // to the base class, and other action names do nothing.
        if (action == pressAction() && chip()->isEnabled())
            chip()->click();
        else if (action == setFocusAction())
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* chipAccessibleFactory(const QString&, QObject* object)
{
    if (auto* chip = qobject_cast<DanceChipButton*>(object))
        return new ChipAccessible(chip);
    // Null says that this factory has no interface for the object.
    return nullptr;
}

void installChipAccessibility()
{
    // Every chip button's constructor calls this, but a static local is initialised once, so the
    // factory is added a single time however many chips are made.
    static const bool installed = [] {
        ui::addAccessibleFactory(&chipAccessibleFactory);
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
        // Focus wins over hover when both hold: 0.16 against 0.08. The inset of 6 on each side
        // leaves a circle of 36 in a 48 target.
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(color(ui::withOpacity(theme.colors.onSurface, hasFocus() ? 0.16 : 0.08)));
            p.drawEllipse(QRectF(rect()).adjusted(6, 6, -6, -6));
        }
        ui::paintIcon(p, rect(), ui::icons::kMoreVert, 18, theme.colors.onSurfaceVariant);
    }
    void enterEvent(QEnterEvent* event) override
    {
        // The hover circle depends on underMouse() at paint time, so entering and leaving must
        // each ask for a repaint.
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

// Empty when the choice has no folder. The dot's colour is derived from this name, not from the
// label shown.
QString danceFolderName(const DanceChoice& choice) { return choice.folder ? QString::fromStdString(choice.folder->name()) : QString(); }

// ---- ChipLandingState ---------------------------------------------------------------------------

ChipLandingState::ChipLandingState(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

ChipLandingState::~ChipLandingState() = default;

// Starts the action unless one is still running; a tap during the check mark is accepted and
// starts anew.
void ChipLandingState::land(std::function<QCoro::Task<bool>()> action)
{
    if (m_landing == ChipLanding::pending)
        return;
    // The check mark's timer of an earlier success must go first. With a success at 300 ms and a
    // new tap at 1000 ms, it would otherwise fire at 1500 ms and clear the new spinner.
    m_reset.reset();
    set(ChipLanding::pending);
    // Pending is set before this call because the coroutine runs at once up to its first
    // suspension: an action that finishes without waiting would otherwise have its result
    // overwritten by pending.
    startDetached(run(QPointer<ChipLandingState>(this), std::move(action)), QStringLiteral("dance chip"));
}

// Reaches the state through self, since the chip may be deleted while the action is awaited. Both
// parameters are taken by value so that the coroutine's frame keeps the pointer and the action's
// captures alive across the suspension.
QCoro::Task<> ChipLandingState::run(QPointer<ChipLandingState> self, std::function<QCoro::Task<bool>()> action)
{
    const bool ok = co_await action();
    // A chip that went away meanwhile shows nothing.
    if (!self)
        co_return;
    // A failure goes straight back to idle without a mark; only a success gets the timed return
    // below.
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
    // Setting the same state again emits nothing, so a button neither restarts its spinner nor
    // announces a value twice.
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
    setMinimumHeight(kDanceChipHeight);
    connect(m_landing, &ChipLandingState::changed, this, &DanceChipButton::followLanding);
}

// Runs on each change of the landing state. The old spinner is dropped first, so frames are
// requested only while an action is pending.
void DanceChipButton::followLanding()
{
    const ChipLanding landing = m_landing->landing();
    m_spinner.reset();
    m_spinnerAngle = 0;
    // With reduced motion, or without a driver, the angle stays 0 and pending shows as a still
    // arc.
    if (landing == ChipLanding::pending && !ui::reduceMotionOf(this)) {
        if (ui::AnimationDriver* driver = ui::animationDriverOf(this)) {
            m_spinner = driver->frameClock([this](Millis elapsed) {
                // The angle comes from the elapsed time, not from a frame count, so speed does not
                // depend on the frame rate: 250 ms gives 90°, and 1250 ms gives 450°, wrapped to
                // 90° again.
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

// Draws the mark for the current state centred in box. Only the idle mark differs between chips,
// so the caller supplies it; it is called in the idle state alone.
void DanceChipButton::paintLandingMark(QPainter& p, const QRectF& box, double spinnerSize, const std::function<void()>& idleMark)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    switch (landing()) {
    case ChipLanding::idle: idleMark(); break;
    case ChipLanding::pending: {
        // The ring is inset by half the pen's width on each side: a spinner of 14 gets a ring of
        // 12, and the 2-wide stroke fills it out to 14.
        const QRectF ring(box.center().x() - spinnerSize / 2 + 1, box.center().y() - spinnerSize / 2 + 1, spinnerSize - 2,
                          spinnerSize - 2);
        QPen pen(color(theme.accent.accentGraphic), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
        // turns the spinner clockwise. The arc spans three quarters of the circle.
        p.drawArc(ring, int(-m_spinnerAngle * 16), 270 * 16);
        break;
    }
    case ChipLanding::done: ui::paintIcon(p, box, ui::icons::kCheck, 16, theme.accent.accentText); break;
    }
}

void DanceChipButton::paintFocus(QPainter& p, const QRectF& pill)
{
    if (!hasFocus())
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    p.setPen(QPen(color(theme.accent.accentGraphic), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by 1 so that the 2-wide stroke stays inside the pill's edge.
    const QRectF ring = pill.adjusted(1, 1, -1, -1);
    p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
}

// ---- DanceChipTap -------------------------------------------------------------------------------

DanceChipTap::DanceChipTap(Scheduler& scheduler, DanceChoice choice, QWidget* parent)
    : DanceChipButton(scheduler, parent)
    , m_scheduler(scheduler)
{
    setChoice(std::move(choice));
}

// Also serves the constructor, where the previous choice has no folder yet: the comparison then
// fails and the name, tooltip and size are set up in full.
void DanceChipTap::setChoice(DanceChoice choice)
{
    // The same dance in a newer value of its library: the chip keeps the new records and shows, says
    // and measures nothing new, so a library update costs a chip next to nothing.
    const bool sameShown = m_choice.folder && choice.folder && m_choice.folder->id() == choice.folder->id()
                           && m_choice.folder->name() == choice.folder->name() && m_choice.qualifier == choice.qualifier
                           && m_choice.songCount == choice.songCount && m_choice.dance == choice.dance;
    m_choice = std::move(choice);
    if (sameShown)
        return;
    setObjectName(QStringLiteral("dance-chip-") + QString::fromStdString(m_choice.folder ? m_choice.folder->id() : std::string()));
    describe();
    updateGeometry();
    update();
    // Emitted last, when the new choice is in place, because the menu button's naming reads it
    // back from this part.
    emit choiceChanged();
}

void DanceChipTap::describe()
{
    // The chip's own action only: its menu is the "More for …" button beside it.
    setAccessibleName(Text::danceChipSemantics(label(m_choice)));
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

// Left inset, label, gap, count and right inset. With a dot the label starts at 14 + 8 + 8 = 30,
// without one at 18; a label of 60 and a count of 12 then give 30 + 60 + 8 + 16 + 12 = 126.
QSize DanceChipTap::sizeHint() const
{
    const bool dot = m_choice.dance.has_value();
    const int start = dot ? 14 + kDotSize + 8 : 18;
    const int labelWidth = std::min(kLabelMaxWidth, textWidth(labelFont(), label(m_choice)));
    // The floor of 16 leaves room for the check mark and the spinner, so the chip keeps its width
    // when they replace a one-digit count.
    const int countWidth = std::max(16, textWidth(countFont(), QString::number(m_choice.songCount)));
    return {start + labelWidth + 8 + countWidth + 12, kDanceChipHeight};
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
        p.setBrush(color(ui::danceColor(danceFolderName(m_choice))));
        p.drawEllipse(QRectF(x, mid - kDotSize / 2.0, kDotSize, kDotSize));
        x += kDotSize + 8;
    }
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const QString countText = QString::number(m_choice.songCount);
    const int countWidth = std::max(16, textWidth(countFont(), countText));
    // The inverse of sizeHint(): a width of 126 with a dot and a count of 16 leaves 126 - 30 - 8 -
    // 16 - 12 = 60 for the label. A narrower chip shortens the label, never below 0, and keeps the
    // count.
    const double labelRoom = std::max(0.0, width() - x - 8 - countWidth - 12);
    const int labelWidth = int(std::min<double>({double(kLabelMaxWidth), labelRoom, double(textWidth(font, label(m_choice)))}));
    p.setFont(font);
    p.setPen(color(theme.colors.onSurface));
    p.drawText(QRectF(x, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               ui::elidedLine(metrics, label(m_choice), labelWidth));
    x += labelWidth + 8;
    // Count, spinner and check mark share this box, so nothing shifts as the landing state
    // changes.
    const QRectF mark(x, mid - 8, countWidth, 16);
    paintLandingMark(p, mark, 14, [&] {
        p.setFont(countFont());
        p.setPen(color(theme.colors.onSurfaceVariant));
        p.drawText(mark, Qt::AlignCenter, countText);
    });
    if (hasFocus()) {
        p.setClipRect(rect());
        // The ring's right end falls outside the clip, which leaves it open towards the divider.
        paintFocus(p, pill);
    }
}

void DanceChipTap::mousePressEvent(QMouseEvent* event)
{
    // Cleared at each press, so a long press whose release never arrived cannot swallow the next
    // tap.
    m_longPressed = false;
    if (event->button() == Qt::LeftButton) {
        m_longPress = m_scheduler.singleShot(kLongPress, [this] {
            // The button is no longer down when the pointer has been dragged off it; holding on
            // there opens nothing.
            if (!isDown())
                return;
            // The flag and the raised state are settled before the callback, so whatever it opens
            // finds the press already ended.
            m_longPressed = true;
            setDown(false);
            if (onLongPress)
                onLongPress();
        });
    }
    DanceChipButton::mousePressEvent(event);
}

void DanceChipTap::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before 500 ms drops the timer, so a short tap cannot open the menu afterwards.
    m_longPress.reset();
    if (m_longPressed) {
        // The long press opened the menu; the release is not a tap.
        m_longPressed = false;
        // Qt puts a held button down again when the pointer moves over it, so it is raised once
        // more here.
        setDown(false);
        event->accept();
        return;
    }
    DanceChipButton::mouseReleaseEvent(event);
}

void DanceChipTap::keyPressEvent(QKeyEvent* event)
{
    // The keyboard's way to the menu: the Menu key or Shift+F10. Other keys keep the button's
    // usual handling.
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
    // Takes up the 1-wide gap in the layout; the chip itself paints the line, in paintEvent().
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("dance-chip-divider"));
    divider->setFixedSize(1, 22);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addWidget(m_more);
    setFixedHeight(kDanceChipHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reads the label from the tappable part, which holds the only copy of the choice, so the two
    // names cannot drift apart.
    const auto name = [this] {
        m_more->setAccessibleName(Text::roundDanceActions(label(m_tap->choice())));
        m_more->setToolTip(m_more->accessibleName());
    };
    // Called once by hand: the tappable part emitted its first choiceChanged inside its own
    // constructor, before this connection existed.
    name();
    connect(m_tap, &DanceChipTap::choiceChanged, this, name);
}

// A parent is painted before its children, so the press tint, label and focus ring of the tappable
// part land on top of this pill.
void DanceChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color(theme.colors.surfaceContainerHigh));
    const QRectF pill = rect();
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    // The divider is found by its object name, which must match the one set in the constructor. As
    // a direct child, its geometry is already in the chip's coordinates.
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

// Inset, icon, gap, text and inset: a text of 40 gives 16 + 18 + 8 + 40 + 16 = 98. The text has no
// cap, as paintEvent() does not elide it.
QSize BreakChip::sizeHint() const
{
    ui::TextStyle style = ui::themeOf(this).text.labelLarge;
    style.weight = 700;
    return {16 + 18 + 8 + textWidth(style.font(), Text::danceBreakChip()) + 16, kDanceChipHeight};
}

void BreakChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-wide outline covers whole pixels and is not cut at
    // the widget's edge.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = pill.height() / 2;
    p.setBrush(isDown() || underMouse() ? color(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.06)) : QColor(Qt::transparent));
    p.setPen(QPen(color(theme.colors.outline), 1));
    p.drawRoundedRect(pill, radius, radius);
    // The timer icon fills this 18-wide box; the spinner of 14 and the check mark of 16 are
    // centred in it, so the text beside them stays put.
    const QRectF mark(16, height() / 2.0 - 9, 18, 18);
    paintLandingMark(p, mark, 14, [&] { ui::paintIcon(p, mark, ui::icons::kTimer, 18, theme.colors.onSurfaceVariant); });
    ui::TextStyle style = theme.text.labelLarge;
    style.weight = 700;
    p.setFont(style.font());
    p.setPen(color(theme.colors.onSurface));
    p.drawText(QRectF(16 + 18 + 8, 0, width() - 16 - 18 - 8 - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, Text::danceBreakChip());
    // Drawn last, over the outline; paintFocus() itself checks for focus, so no condition is
    // needed here.
    paintFocus(p, pill);
}

} // namespace fc::screens
