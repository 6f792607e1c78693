/*
 * Opens the full player as a sheet over the window and keeps its page in step with the player.
 * showExpandedPlayerSheet() pushes a route whose builder makes the sheet; the sheet then watches
 * the current item, its support and whether the speed is adjustable. Each new selection is reduced
 * to a Face: an equal face just refreshes the texts, a different one rebuilds the page, and so
 * does a resize that changes the cover side or the page height. Position and speed go straight to
 * the watchers inside the page. The background tint runs apart from the page, and the sheet closes
 * itself when the item goes away.
 */
#include "screens/nowplaying/player_sheet.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/break_display.h"
#include "screens/nowplaying/cover_flight.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/nowplaying/phone_mini.h"
#include "screens/nowplaying/player_sheet_rules.h"
#include "screens/nowplaying/scrub_row.h"
#include "screens/nowplaying/speed_controls.h"
#include "screens/nowplaying/status_lines.h"
#include "screens/nowplaying/transport_buttons.h"
#include "services/rest/api_client.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/components/app_pill.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/route_stack.h"
#include "ui/playback/beat_pulse.h"
#include "ui/playback/playback_shortcuts.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "util/library/tempo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace fc::screens {

using audio::PlayerState;
using l10n::AppLocalizations;

namespace {

// Also used to centre the collapse button, which is placed by hand because the header has no
// layout.
constexpr int kHeaderHeight = 44;
constexpr double kScrimOpacity = 0.32;
constexpr Millis kTintDuration{700};

// Makes a centred label for the title or the artist. With one line the height is fixed and the
// full text is kept aside for eliding; with more lines the text wraps up to a maximum height.
QLabel* sheetLabel(const QString& text, ui::TextStyle style, int maxLines, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Song data is shown literally: a title with angle brackets must not be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(ui::textScaleOf(parent)));
    // HexArgb keeps the alpha of the colour, which the plain name would drop.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(style.color).name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(maxLines > 1);
    // Ignored width keeps a long text from widening the page.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QFontMetrics metrics(label->font());
    // A style without a line height falls back to the font's own. A size of 24 with 1.15 gives
    // 27.6, rounded up to 28.
    const int line = int(std::ceil(style.height > 0 ? style.size * style.height : metrics.height()));
    if (maxLines == 1) {
        // Never lower than the font's own height, so a tight line height does not cut the letters.
        label->setFixedHeight(std::max(line, metrics.height()));
        label->setText(text);
        // Eliding changes what text() returns, so refreshTexts() compares against this property
        // instead.
        label->setProperty("fullText", text);
    } else {
        label->setText(text);
        // Two lines of 28 give 58 with the 2 px of slack; text beyond that is cut off.
        label->setMaximumHeight(std::max(line, metrics.height()) * maxLines + 2);
    }
    label->setAccessibleName(text);
    return label;
}

// The sheet's header: the grab handle, centred, and the collapse button at the left.
class SheetHeader final : public QWidget {
public:
    explicit SheetHeader(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(ui::themeOf(this).colors.outlineVariant));
        // Centred by its own size: in a header 400 wide and 44 high the handle starts at 182, 20.
        const QRectF handle((width() - 36) / 2.0, (height() - 4) / 2.0, 36, 4);
        painter.drawRoundedRect(handle, 2, 2);
    }
};

// The box in the cover's place during a break: the countdown, centred.
class BreakBox final : public QWidget {
public:
    // The size is fixed because build() works it out from the cover side; the layout is not meant
    // to stretch it.
    BreakBox(QSize size, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sheetBreakBox"));
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(ui::themeOf(this).colors.surfaceContainerHighest));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

// ---- opening --------------------------------------------------------------------------------------

QCoro::Task<void> showExpandedPlayerSheet(QWidget* context, BarServices services, std::optional<QRectF> coverFrom)
{
    // Without a route stack above the context there is nowhere to push, and the call ends quietly.
    ui::RouteStack* stack = ui::RouteStack::of(context);
    if (!stack)
        co_return;
    // Without a start rectangle the cover has no place to fly from, which is how reduced motion
    // skips the flight.
    if (ui::reduceMotionOf(context))
        coverFrom.reset();
    // The builder may run after the root has gone, so it holds a guarded pointer and checks it.
    QPointer<QWidget> root = stack->root();
    auto route = std::make_unique<ui::Route>(QString(), ui::RouteKind::sheet, ui::RouteTransition::sheetUp(),
                                             [services, coverFrom, root](QWidget* parent) -> QWidget* {
                                                 auto* sheet = new ExpandedPlayerSheet(services, coverFrom, parent);
                                                 // Gives the sheet the size of the root at once, in
                                                 // place of the default size of a fresh widget.
                                                 if (root)
                                                     sheet->resize(root->size());
                                                 return sheet;
                                             });
    // The context is not touched after this point, so it may be destroyed while the coroutine
    // waits.
    co_await stack->push(std::move(route));
}

// ---- tempo badge ------------------------------------------------------------------------------------

NowPlayingBpmBadge::NowPlayingBpmBadge(audio::PlayerController& player, protocol::Ptr<protocol::Track> song, QWidget* parent)
    : QWidget(parent)
    , m_song(std::move(song))
{
    setObjectName(QStringLiteral("nowPlayingBpmBadge"));
    // Asked at speed 1.0, this tells whether the song has a tempo at all. If not, the badge hides,
    // watches nothing and keeps an empty value, by which build() leaves it out of the row. The
    // member is used because the parameter has been moved from.
    if (!effectiveBpm(m_song.get(), 1.0)) {
        hide();
        return;
    }
    watchPlayerSelection<double>(this, player, [](const PlayerState& state) { return state.speed(); },
                                 [this](const double& speed) {
                                     m_value = bpmBadgeValue(m_song.get(), speed);
                                     setAccessibleName(m_value ? AppLocalizations::bpmValue(QString::number(*m_value)) : QString());
                                     // The number can gain or lose a digit with the speed, so the
                                     // size hint may change with it.
                                     updateGeometry();
                                     update();
                                 });
}

// Uses the same fonts as paintEvent(); a change to one must be made in the other, or the text no
// longer fits the pill.
QSize NowPlayingBpmBadge::sizeHint() const
{
    if (!m_value)
        return {0, 0};
    const ui::AppTheme& theme = ui::themeOf(this);
    QFont number = theme.text.headlineSmall.font(ui::textScaleOf(this));
    number.setFamily(ui::kMonoFamily);
    number.setWeight(QFont::Bold);
    QFont unit = theme.text.labelSmall.font(ui::textScaleOf(this));
    unit.setWeight(QFont::Bold);
    unit.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const int width = std::max(QFontMetrics(number).horizontalAdvance(QString::number(*m_value)),
                               QFontMetrics(unit).horizontalAdvance(AppLocalizations::bpmBadgeUnit()));
    const int height = int(std::ceil(theme.text.headlineSmall.size)) + 2 + int(std::ceil(theme.text.labelSmall.size));
    // The width has 12 px of padding on each side but is at least 70: a text 40 wide gives 64 and
    // so 70, one 60 wide gives 84. The height adds 6 px above and below.
    return {std::max(70, width + 24), height + 12};
}

void NowPlayingBpmBadge::paintEvent(QPaintEvent*)
{
    if (!m_value)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(theme.colors.primary);
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF box(rect());
    // A radius of half the height makes the ends fully round.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QFont number = theme.text.headlineSmall.font(ui::textScaleOf(this));
    number.setFamily(ui::kMonoFamily);
    number.setWeight(QFont::Bold);
    QFont unit = theme.text.labelSmall.font(ui::textScaleOf(this));
    unit.setWeight(QFont::Bold);
    unit.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    painter.setPen(QColor::fromRgba(theme.accent.accentText));
    const double numberHeight = std::ceil(theme.text.headlineSmall.size);
    painter.setFont(number);
    // The 6 px at the top and the 2 px between the lines match the sums in sizeHint(). With a
    // number 24 high, the unit starts at 32.
    painter.drawText(QRectF(0, 6, width(), numberHeight), Qt::AlignCenter, QString::number(*m_value));
    painter.setFont(unit);
    painter.drawText(QRectF(0, 6 + numberHeight + 2, width(), std::ceil(theme.text.labelSmall.size)), Qt::AlignCenter,
                     AppLocalizations::bpmBadgeUnit());
}

// ---- the sheet --------------------------------------------------------------------------------------

ExpandedPlayerSheet::ExpandedPlayerSheet(BarServices services, std::optional<QRectF> coverFrom, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_coverFrom(coverFrom)
    , m_tint(new ui::AmbientTintBuilder(nullptr, this))
{
    setObjectName(QStringLiteral("expandedPlayerSheet"));
    setAccessibleName(AppLocalizations::openFullScreenPlayer());
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("playerSheetBox"));
    auto* boxLayout = new QVBoxLayout(m_box);
    // pageSizeNow() subtracts these same margins, 48 across and 12 below, so the two must change
    // together.
    boxLayout->setContentsMargins(24, 0, 24, 12);
    boxLayout->setSpacing(0);
    m_scroll = new QScrollArea(m_box);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the whole viewport, which gives its stretches room to share out; a
    // page that is too high scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    boxLayout->addWidget(m_scroll);

    // Connected before the watch below, whose first call already configures the tint.
    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &ExpandedPlayerSheet::updateTint);
    // Calls back at once, still inside the constructor, so the box, the scroll area and the tint
    // builder must exist before this line.
    watchPlayerSelection<Selection>(
        this, m_services.player,
        [](const PlayerState& state) { return Selection{state.item(), state.support(), speedAdjustable(state)}; },
        [this](const Selection& selection) {
            // This and the face comparison need the old selection, so they come before it is
            // replaced.
            const bool had = m_selection.item != nullptr;
            const bool sameFace = had && selection.item && m_content && faceOf(selection) == faceOf(m_selection);
            m_selection = selection;
            if (!selection.item) {
                // With no item the page goes, and with it the watchers it owns.
                delete m_content.data();
                // Closes only when an item was there before. The first call, made while the sheet
                // is being constructed, must not pop a route.
                if (had)
                    closeSelf();
                return;
            }
            if (sameFace)
                refreshTexts();
            else if (!areaSize().isEmpty())
                build();
            // Runs after a refresh as well as a build, because the cover or the colour seed can
            // differ in both cases.
            updateTint();
        });
}

ExpandedPlayerSheet::~ExpandedPlayerSheet() = default;

// No server address means no base for pictures, which callers see as an empty optional.
std::optional<QString> ExpandedPlayerSheet::httpBase() const
{
    const QString address = m_services.serverUrl.value();
    if (address.isEmpty())
        return std::nullopt;
    return wsUrlToHttpBase(address);
}

void ExpandedPlayerSheet::closeSelf()
{
    // Only as the top route: a dialog above it keeps it open.
    ui::Route* route = routeOf(this);
    if (route && route->stack() && route->stack()->isTop(route))
        route->stack()->pop();
}

QSize ExpandedPlayerSheet::areaSize() const
{
    // The sheet covers its root view once in place; while its layer is still being placed its own
    // size passes through other values, which must not rebuild the cover.
    if (const ui::RouteStack* stack = ui::RouteStack::of(this))
        return stack->root()->size();
    // A sheet outside a route stack goes by its own size.
    return size();
}

// The room for the page inside the box margins. An area 400 wide, if under kMaxWidth, leaves 352.
// The height is the sheet's share of the area less the bottom margin.
QSize ExpandedPlayerSheet::pageSizeNow() const
{
    const QSize area = areaSize();
    return {std::min(area.width(), kMaxWidth) - 48, int(std::round(area.height() * kSheetHeightFactor)) - 12};
}

double ExpandedPlayerSheet::coverSideNow() const
{
    const QSize page = pageSizeNow();
    // Whole pixels, so the exact comparison in resizeEvent() does not react to tiny fractions.
    return std::floor(sheetCoverSide(page.width(), page.height()));
}

// Gathers what decides which pieces the page has. Two selections with equal faces can share one
// page, so a new input that changes the structure in build() belongs here too. The title is left
// out on purpose of that rule: refreshTexts() can replace it in place. A spacer contributes no
// track values, even if its item has a track.
ExpandedPlayerSheet::Face ExpandedPlayerSheet::faceOf(const Selection& s)
{
    Face face;
    face.itemId = s.item ? s.item->id() : std::string();
    face.support = s.support;
    face.adjustable = s.adjustable;
    const protocol::Track* song = s.item && s.support != audio::PlaybackSupport::spacer ? s.item->track().get() : nullptr;
    if (song) {
        face.trackId = song->id();
        // Just the presence of an artist counts, since it decides whether the label exists. An
        // empty name counts as none, as in build().
        face.hasArtist = song->artist() && !song->artist()->empty();
        // Taken at speed 1.0, so moving the speed slider does not rebuild the page; the badge
        // follows the speed itself.
        face.bpm = effectiveBpm(song, 1.0);
        face.cover = song->coverUrl();
        face.pill = sourcePillFor(song);
    }
    return face;
}

// Updates the labels of a page that is kept. It runs when the face is unchanged, so no widget has
// to be added or removed.
void ExpandedPlayerSheet::refreshTexts()
{
    const protocol::Track* song =
        m_selection.item && m_selection.support != audio::PlaybackSupport::spacer ? m_selection.item->track().get() : nullptr;
    // A break page has neither title nor artist to refresh.
    if (!song)
        return;
    if (auto* title = qobject_cast<QLabel*>(m_title.data())) {
        const QString text = QString::fromStdString(song->title());
        // An unchanged text is left alone, which spares a new layout and an accessibility change.
        if (title->text() != text) {
            title->setText(text);
            title->setAccessibleName(text);
        }
    }
    if (m_artist && song->artist()) {
        const QString text = QString::fromStdString(*song->artist());
        // Compares full texts: the label may show a shortened one, which would look like a change
        // each time.
        if (m_artist->property("fullText").toString() != text) {
            ui::elideLabelTo(m_artist, text);
            m_artist->setAccessibleName(text);
        }
    }
}

// Throws the page away and makes a new one from m_selection, for a song or for a break. The
// selection must hold an item, which both callers check first.
void ExpandedPlayerSheet::build()
{
    ++m_rebuilds;
    // The old page goes first, taking its child widgets along; their player watches end with them,
    // so two pages never follow the player together.
    delete m_content.data();
    const Selection& s = m_selection;
    const protocol::Ptr<protocol::Track> song = s.support == audio::PlaybackSupport::spacer ? nullptr : s.item->track();
    const ui::AppTheme& theme = ui::themeOf(this);
    const double side = coverSideNow();
    // Remembered for resizeEvent(), which rebuilds when either number no longer fits.
    m_builtSide = side;
    m_builtHeight = pageSizeNow().height();

    // Made inside the sheet, so its texts find the theme and the desktop's text size at once (the
    // scroll area takes it over below).
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("playerSheetContent"));
    content->setAutoFillBackground(false);
    // As wide as the sheet, whatever its pieces would like: only the height scrolls.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new SheetHeader(content);
    auto* collapse = new TransportIconButton({.tooltip = AppLocalizations::collapsePlayer(),
                                              .onPressed = [this] {
                                                  // The route is looked up at the click, and a sheet
                                                  // without a stack ignores the button.
                                                  if (ui::Route* route = routeOf(this); route && route->stack())
                                                      route->stack()->maybePop();
                                              },
                                              .icon = ui::icons::kKeyboardArrowDown,
                                              .color = theme.colors.onSurfaceVariant,
                                              .size = 40,
                                              .iconSize = 28},
                                             header);
    collapse->setObjectName(QStringLiteral("collapsePlayer"));
    // Centred by hand: with a height of 40 the button sits 2 px from the top of the 44 px header.
    collapse->move(0, (kHeaderHeight - collapse->height()) / 2);
    m_collapse = collapse;
    column->addWidget(header);
    // Works with the stretch before the scrub row: together they centre the cover and texts
    // between the header and the controls.
    column->addStretch(1);

    // The cover's place: it is made last, once the rest shows how much height it leaves.
    const int coverAt = column->count();
    // The first widget below the cover, kept so the cover can later be put before it in the child
    // order.
    QWidget* afterCover = nullptr;
    if (song) {
        column->addSpacing(20);
        afterCover = new PlaybackContextLine(m_services, false, true, nullptr, content);
        column->addWidget(afterCover);
        column->addSpacing(8);
        ui::TextStyle titleStyle = theme.text.headlineSmall;
        titleStyle.weight = 700;
        titleStyle.letterSpacing = -0.3;
        titleStyle.height = 1.15;
        titleStyle.color = theme.colors.onSurface;
        QLabel* title = sheetLabel(QString::fromStdString(song->title()), titleStyle, 2, content);
        title->setObjectName(QStringLiteral("title"));
        m_title = title;
        column->addWidget(title);
        // Must be the same test as hasArtist in faceOf(), or a kept page could lack the label.
        if (song->artist() && !song->artist()->empty()) {
            column->addSpacing(4);
            ui::TextStyle artistStyle = theme.text.bodyMedium;
            artistStyle.color = theme.colors.onSurfaceVariant;
            QLabel* artist = sheetLabel(QString::fromStdString(*song->artist()), artistStyle, 1, content);
            artist->setObjectName(QStringLiteral("artist"));
            ui::keepElided(artist);
            m_artist = artist;
            column->addWidget(artist);
        }
        column->addSpacing(10);
        auto* badges = new QHBoxLayout;
        badges->setContentsMargins(0, 0, 0, 0);
        badges->setSpacing(0);
        badges->addStretch(1);
        auto* badge = new NowPlayingBpmBadge(m_services.player, song, content);
        m_badge = badge;
        // A song without a tempo has a badge that has hidden itself. It stays a child of the page
        // but gets no place or gap in the row.
        if (badge->value()) {
            badges->addSpacing(10);
            badges->addWidget(badge, 0, Qt::AlignVCenter);
        }
        if (std::optional<StreamingPillSpec> pill = sourcePillFor(song.get())) {
            ui::AppPillConfig config;
            config.label = pill->label;
            config.tone = ui::AppPillTone::accent;
            config.color = pill->color;
            config.dense = true;
            config.dot = true;
            auto* widget = new ui::AppPill(std::move(config), content);
            widget->setObjectName(QStringLiteral("streamingPill"));
            badges->addSpacing(10);
            badges->addWidget(widget, 0, Qt::AlignVCenter);
        }
        badges->addStretch(1);
        column->addLayout(badges);
    } else {
        // A break shows a countdown box in the cover's place, sized from the cover side. It gets
        // no scrub row, no speed slider and no flight.
        auto* box = new BreakBox(QSize(int(side), int(sheetBreakBoxHeight(side))), content);
        m_breakBox = box;
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        auto* countdown = new SpacerCountdownWatcher(m_services, box);
        m_countdown = countdown;
        inner->addWidget(countdown, 0, Qt::AlignCenter);
        column->addWidget(box, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    // Only songs can be scrubbed; the transport buttons below are there during a break as well.
    if (song) {
        auto* scrub = new ScrubRowWatcher(m_services, content);
        m_scrub = scrub;
        column->addWidget(scrub);
        column->addSpacing(8);
    }
    auto* transport = new QHBoxLayout;
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(0);
    transport->addStretch(1);
    transport->addWidget(makePreviousButton(m_services.player, content), 0, Qt::AlignVCenter);
    transport->addSpacing(16);
    auto* playPause = new PlayPauseWatcher(m_services.player, 88, content);
    m_playPause = playPause;
    transport->addWidget(playPause, 0, Qt::AlignVCenter);
    transport->addSpacing(16);
    transport->addWidget(makeNextButton(m_services.player, content), 0, Qt::AlignVCenter);
    transport->addStretch(1);
    column->addLayout(transport);
    if (song) {
        column->addSpacing(12);
        // Adjustability is fixed when the slider is made, which is why it is part of the face: a
        // change builds a new slider.
        auto* speed = new SpeedSliderWatcher(m_services.player, m_services.scheduler, s.adjustable, false, content);
        speed->setObjectName(QStringLiteral("sheetSpeed"));
        m_speed = speed;
        column->addWidget(speed);
    }
    column->addSpacing(10);
    column->addWidget(new UpNextLine(m_services, content));
    // The slot makes the page grow and shrink smoothly when the footnote comes or goes.
    column->addWidget(new SizeAnimatedSlot(m_services.driver, new PhoneStatusFootnote(m_services, s.support, true), content));

    if (song) {
        // The cover gives up height before anything below it would leave the window: the transport
        // and the speed stay where a keyboard and a screen reader reach them without scrolling.
        const QSize page = pageSizeNow();
        // The height of everything except the cover, so it has to be measured before the cover is
        // inserted. Wrapped texts get taller as the page gets narrower, hence the height for the
        // actual page width where the layout offers it.
        const int rest = (column->hasHeightForWidth() ? column->totalHeightForWidth(page.width()) : column->totalSizeHint().height())
                         + 2 * ui::BeatPulse::glowMargin(); // the cover's glow around it
        // The fitted side can differ from the one in m_builtSide. That is intended: resizeEvent()
        // compares the side before fitting with the same kind of number.
        const double fitted = std::floor(sheetFittedCoverSide(side, rest, page.height()));
        // The flight happens once, when the sheet opens.
        auto* flight = new CoverFlight(m_services, s.item, httpBase(), fitted, std::exchange(m_coverFrom, std::nullopt), content);
        // resizeEvent() reads its state to hold back a rebuild. The start rectangle has been taken
        // out of m_coverFrom by now, so a later page shows its cover without a flight.
        m_coverFlight = flight;
        // The index still points just behind the header and the first stretch, since later pieces
        // were added after it.
        column->insertWidget(coverAt, flight, 0, Qt::AlignHCenter);
        flight->stackUnder(afterCover); // read where it stands, before the texts under it
    }

    m_content = content;
    // The scroll area becomes the parent and owner of the page, which is complete by now.
    m_scroll->setWidget(content);
}

// Puts the box at the bottom, centred, and at most kMaxWidth wide; in a wider window the rest is
// split evenly between both sides. No layout manages the box, so each resize has to come through
// here.
void ExpandedPlayerSheet::placeBox()
{
    const int boxWidth = std::min(width(), kMaxWidth);
    const int boxHeight = int(std::round(height() * kSheetHeightFactor));
    m_box->setGeometry((width() - boxWidth) / 2, height() - boxHeight, boxWidth, boxHeight);
}

void ExpandedPlayerSheet::resizeEvent(QResizeEvent*)
{
    placeBox();
    // The box is placed even without an item, but build() needs one.
    if (!m_selection.item)
        return;
    // A new cover side or height builds the sheet again, but never under a cover about to fly or in flight.
    const bool flying = m_coverFlight
                        && (m_coverFlight->state() == CoverFlightState::flying || m_coverFlight->state() == CoverFlightState::waiting);
    // Both numbers are compared because the page height can change while the cover side stays the
    // same, and the fitted cover depends on that height.
    if ((coverSideNow() != m_builtSide || pageSizeNow().height() != m_builtHeight) && !flying)
        build();
}

// Works out the colour at the top of the sheet and fades to it. It runs on each new selection and
// again when the tint builder reports a change, so a cover's colour may arrive later than its
// song.
void ExpandedPlayerSheet::updateTint()
{
    const protocol::QueueItem* item = m_selection.item.get();
    const protocol::Track* song = item && m_selection.support != audio::PlaybackSupport::spacer ? item->track().get() : nullptr;
    std::optional<QString> cover;
    if (song && song->coverUrl())
        cover = QString::fromStdString(*song->coverUrl());
    m_tint->configure(cover, ui::queueItemColorSeed(item), httpBase());
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    // The tint is laid over the surface at 16 percent. Without a tint the goal is the plain
    // surface, so an old colour fades out.
    const quint32 target = m_tint->tint() ? ui::blendOver(*m_tint->tint(), 0.16, colors.surface) : colors.surface;
    // The first colour is taken at once; there is nothing yet to fade from.
    if (!m_topKnown) {
        m_topKnown = true;
        m_topColor = m_topTo = target;
        update();
        return;
    }
    // Compared with the goal of the running fade, so a repeated report does not start it again.
    if (target == m_topTo)
        return;
    // Starts from the colour now on screen, so a song change in mid-fade does not flash.
    m_topFrom = m_topColor;
    m_topTo = target;
    m_topAnimation = m_services.driver.animate(kTintDuration, ui::Easing::easeInOutCubic, [this](double t) {
        m_topColor = ui::lerpArgb(m_topFrom, m_topTo, t);
        // Only the box shows this colour, so the dimmed area around it need not be repainted on
        // each frame.
        update(m_box->geometry());
    });
}

void ExpandedPlayerSheet::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = m_box->geometry();
    // The dimmed window around the sheet.
    QColor scrim = QColor::fromRgba(colors.scrim ? colors.scrim : 0xFF000000);
    // Replaces whatever alpha the scheme's colour carries, so the dimming is the same in each
    // theme.
    scrim.setAlphaF(float(kScrimOpacity));
    QPainterPath around;
    around.addRect(QRectF(rect()));
    QPainterPath boxShape;
    boxShape.addRoundedRect(box, 12, 12);
    boxShape.addRect(box.adjusted(0, 12, 0, 0));
    painter.fillPath(around.subtracted(boxShape.simplified()), scrim);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    // Covers all but the top 12 px with square corners, so only the top corners of the sheet look
    // rounded.
    path.addRect(box.adjusted(0, 12, 0, 0));
    // The two shapes overlap. The winding rule fills the overlap, where the default odd-even rule
    // would leave a hole.
    path.setFillRule(Qt::WindingFill);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    // A top colour of zero falls back to the surface, which makes the fill plain from top to
    // bottom.
    fill.setColorAt(0, QColor::fromRgba(m_topColor ? m_topColor : colors.surface));
    fill.setColorAt(1, QColor::fromRgba(colors.surface));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(path.simplified());
}

void ExpandedPlayerSheet::mousePressEvent(QMouseEvent* event)
{
    // A tap above the sheet dismisses it.
    if (!m_box->geometry().contains(event->position().toPoint())) {
        // A sheet with another route above it ignores the tap.
        if (ui::Route* route = routeOf(this); route && route->stack() && route->stack()->isTop(route))
            route->stack()->maybePop();
        // The press ends here whether or not the sheet closes, so it does not travel on to a
        // parent widget.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace fc::screens
