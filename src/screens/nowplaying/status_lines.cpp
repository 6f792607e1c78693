/*
 * Builds small text rows from player, room and driver state and keeps them current. In a footnote,
 * a source's signal calls refresh; compute then gathers the state into a FootnoteView, with the
 * derived class's kindFor choosing the kind, and build replaces the row if the view differs from
 * the last one. The context line joins the player's item with the room's queue and hands the text
 * to setLine, while the up-next line reads the room alone. Because the footnote path passes
 * through a virtual call, start belongs in the derived constructors, after their own fields are
 * set.
 */
#include "screens/nowplaying/status_lines.h"

#include "audio/bridges/apple_music_driver.h"
#include "audio/bridges/youtube_driver.h"
#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/player_selection.h"
#include "screens/nowplaying/transport_buttons.h"
#include "ui/components/app_pill.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// HexArgb puts the alpha first, the order Qt style sheets read: 0x80ff0000 becomes "#80ff0000".
// The plain name() would drop the alpha.
QString colorCss(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// Plain text format makes markup in a title or an error message show literally. The Ignored width
// policy keeps a long text from widening the row: the label takes the width the layout gives it,
// and the callers shorten or wrap the text to fit. The parent also supplies the text scale.
QLabel* footnoteLabel(const ui::TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(ui::textScaleOf(parent)));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorCss(style.color)));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A tertiary colour of 0 counts as not set and gives way to the secondary one. The muted tone
// leaves the switch for the final return, which also covers a value without a case.
quint32 toneColor(StatusLine::Tone tone, const ui::AppTheme& theme)
{
    switch (tone) {
    case StatusLine::Tone::accent:
        return theme.accent.accentText;
    case StatusLine::Tone::tertiary:
        return theme.colors.tertiary ? theme.colors.tertiary : theme.colors.secondary;
    case StatusLine::Tone::muted:
        break;
    }
    return theme.colors.onSurfaceVariant;
}

// Info leaves the switch for the final return, so a value without a case of its own would show the
// info glyph too.
char16_t iconGlyph(StatusLine::Icon icon)
{
    switch (icon) {
    case StatusLine::Icon::checkCircle:
        return ui::icons::kCheckCircle;
    case StatusLine::Icon::cast:
        return ui::icons::kCast;
    case StatusLine::Icon::info:
        break;
    }
    return ui::icons::kInfo;
}

} // namespace

// ---- footnotes --------------------------------------------------------------------------------------

FootnoteBase::FootnoteBase(BarServices services, audio::PlaybackSupport support, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_support(support)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
}

// Must not be called from this class's constructor: kindFor is pure virtual here, and a refresh at
// that point would have no override to call. The drivers and the Apple Music answer may be null
// and are then left unwatched.
void FootnoteBase::start()
{
    const BarStatusSources& sources = m_services.statuses;
    // Each source only wakes the footnote; it rebuilds when what it shows differs.
    watchPlayerSelection<std::pair<std::optional<QString>, protocol::Ptr<protocol::QueueItem>>>(
        this, m_services.player, [](const audio::PlayerState& state) { return std::pair{state.error(), state.item()}; },
        [this](const auto&) { refresh(); });
    connect(&sources.isMaster, &StateHolder::changed, this, &FootnoteBase::refresh);
    connect(&sources.room, &StateHolder::changed, this, &FootnoteBase::refresh);
    if (sources.youtube)
        connect(sources.youtube, &StateHolder::changed, this, &FootnoteBase::refresh);
    if (sources.appleMusic)
        connect(sources.appleMusic, &StateHolder::changed, this, &FootnoteBase::refresh);
    // The connection comes before the request, so an answer that arrives at once still reaches
    // refresh. The task is moved into the coroutine as a parameter and so lives in its frame; a
    // capture would die with the temporary lambda while the coroutine is still waiting.
    if (AsyncValue<bool>* configured = sources.appleMusicConfigured) {
        connect(configured, &StateHolder::changed, this, &FootnoteBase::refresh);
        // The server's answer is asked for once; until it comes an Apple Music song is like any other.
        if (!configured->hasStarted())
            startDetached([](QCoro::Task<bool> asking) -> QCoro::Task<> { co_await std::move(asking); }(configured->future()),
                          QStringLiteral("apple music configured"));
    }
}

FootnoteView FootnoteBase::compute() const
{
    const audio::PlayerState& state = m_services.player.value();
    const BarStatusSources& sources = m_services.statuses;
    const bool isMaster = sources.isMaster.value();
    // Three states go on to showAppleStatus: yes, no, and nullopt for no answer yet. The value is
    // read only after loading has ended, so an unanswered question is not taken for a no.
    std::optional<bool> configured;
    if (sources.appleMusicConfigured && !sources.appleMusicConfigured->isLoading())
        configured = sources.appleMusicConfigured->value();
    const bool showApple = showAppleStatus(state.item().get(), configured);
    // At most one of error and line gets filled. Kind none leaves both empty, which build treats
    // as nothing to show.
    FootnoteView view;
    view.kind = kindFor(state.error().has_value(), isMaster, showApple);
    switch (view.kind) {
    case FootnoteKind::none:
        break;
    case FootnoteKind::error:
        view.error = state.error();
        break;
    case FootnoteKind::apple:
    case FootnoteKind::youtube:
        // The two service kinds share this branch: off the master the line comes from the room's
        // state, since the local drivers do not describe what the master plays. On the master it
        // comes from the driver of that kind, and a null driver reads as bridgeOffline.
        if (!isMaster) {
            view.line = remoteStatusLine(state.item().get(), sources.room.value().get());
        } else if (view.kind == FootnoteKind::apple) {
            view.line = appleStatusLine(sources.appleMusic ? sources.appleMusic->value().availability
                                                           : audio::AppleMusicAvailability::bridgeOffline);
        } else {
            view.line = youtubeStatusLine(sources.youtube ? sources.youtube->value().availability
                                                          : audio::YouTubeAvailability::bridgeOffline);
        }
        break;
    }
    return view;
}

void FootnoteBase::refresh()
{
    // m_built lets the first result through even if it equals the default view of kind none. The
    // view is stored before build runs, because build reads m_view and not an argument.
    FootnoteView next = compute();
    if (m_built && next == m_view)
        return;
    m_view = std::move(next);
    m_built = true;
    build();
}

void FootnoteBase::build()
{
    // Deleting the old content deletes its children as well, and the QPointers to the text,
    // dismiss and open widgets turn null by themselves. The accessors therefore return null for a
    // part that the new row does not have. On the first build m_content is null and the delete
    // does nothing.
    delete m_content;
    const ui::AppTheme& theme = ui::themeOf(this);
    // A service kind can also end up here, when its status function gave no line.
    const bool empty = m_view.kind == FootnoteKind::none || (!m_view.error && !m_view.line);
    // The gap belongs to the content: with m_gapBelow at 4, a shown row has 4 below it, while an
    // empty footnote adds no margin and can shrink to nothing.
    layout()->setContentsMargins(0, 0, 0, empty ? 0 : m_gapBelow);
    if (empty) {
        updateGeometry();
        return;
    }
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_view.error) {
        content->setObjectName(QStringLiteral("footnoteError"));
        ui::TextStyle style = theme.text.bodySmall;
        style.color = theme.colors.error;
        QLabel* text = footnoteLabel(style, content);
        text->setObjectName(QStringLiteral("footnoteText"));
        text->setWordWrap(true);
        text->setText(ui::layoutText(*m_view.error));
        // Room for two wrapped lines plus 2 spare pixels: a line spacing of 16 gives 34. A longer
        // message is cut off there instead of making the bar grow.
        text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
        row->addWidget(text, 1, Qt::AlignVCenter);
        m_text = text;
        // The button does not touch the row itself. It clears the error in the player, and the row
        // goes when the watch on the player's error leads back to refresh.
        auto* dismiss = new TransportIconButton({.tooltip = AppLocalizations::dismissButton(),
                                                 .onPressed = [this] { m_services.player.clearError(); },
                                                 .icon = ui::icons::kClose,
                                                 .color = theme.colors.onSurfaceVariant,
                                                 .size = 32,
                                                 .iconSize = 16},
                                                content);
        dismiss->setObjectName(QStringLiteral("footnoteDismiss"));
        row->addWidget(dismiss, 0, Qt::AlignVCenter);
        m_dismiss = dismiss;
    } else {
        const StatusLine& line = *m_view.line;
        content->setObjectName(QStringLiteral("footnoteStatus"));
        const quint32 color = toneColor(line.tone, theme);
        row->addWidget(new ui::GlyphView(iconGlyph(line.icon), 14, color, content), 0, Qt::AlignVCenter);
        row->addSpacing(6);
        ui::TextStyle style = theme.text.bodySmall;
        style.color = color;
        QLabel* text = footnoteLabel(style, content);
        text->setObjectName(QStringLiteral("footnoteText"));
        text->setText(ui::layoutText(line.text));
        // The accessible name and the tooltip are set from line.text directly, so they stay whole
        // when the visible text is shortened to the width.
        text->setAccessibleName(line.text);
        ui::keepElided(text, line.text);
        if (line.textTooltip)
            text->setToolTip(line.text);
        row->addWidget(text, 1, Qt::AlignVCenter);
        m_text = text;
        if (line.buttonTip) {
            // The handler copies the driver pointer and tests it on the click, so with no driver
            // the button still shows but does nothing.
            audio::AppleMusicDriver* apple = m_services.statuses.appleMusic;
            auto* open = new TransportIconButton({.tooltip = *line.buttonTip,
                                                  .onPressed =
                                                      [apple] {
                                                          if (apple)
                                                              startDetached(apple->openPlayerTab(),
                                                                            QStringLiteral("apple music player"));
                                                      },
                                                  .icon = ui::icons::kOpenInNew,
                                                  .color = color,
                                                  .size = 32,
                                                  .iconSize = 16},
                                                 content);
            open->setObjectName(QStringLiteral("footnoteOpenPlayer"));
            row->addWidget(open, 0, Qt::AlignVCenter);
            m_open = open;
        }
    }
    m_content = content;
    layout()->addWidget(content);
    // A child created after its parent became visible is not shown along with it, so the new row
    // is shown explicitly.
    content->show();
    updateGeometry();
}

StatusFootnote::StatusFootnote(BarServices services, audio::PlaybackSupport support, QWidget* parent)
    : FootnoteBase(services, support, parent)
{
    setObjectName(QStringLiteral("statusFootnote"));
    // The fixed height keeps the layout around it still when a message comes or goes; the margin
    // below stays at the default 0.
    setFixedHeight(kHeight);
    start();
}

// The master flag is ignored here, so members get a service footnote under the same conditions as
// the master. The flag still matters in compute, which uses it to choose the source of the text.
FootnoteKind StatusFootnote::kindFor(bool hasError, bool, bool showApple) const
{
    return statusFootnoteKind(hasError, showApple, m_support);
}

PhoneStatusFootnote::PhoneStatusFootnote(BarServices services, audio::PlaybackSupport support, bool showOnMembers,
                                         QWidget* parent)
    : FootnoteBase(services, support, parent)
    , m_showOnMembers(showOnMembers)
{
    setObjectName(QStringLiteral("phoneStatusFootnote"));
    // Set before start, because build reads the gap while laying out a row and nothing rebuilds
    // when the gap changes later.
    m_gapBelow = 4;
    start();
}

FootnoteKind PhoneStatusFootnote::kindFor(bool hasError, bool isMaster, bool showApple) const
{
    return phoneStatusFootnoteKind(hasError, isMaster, m_showOnMembers, showApple, m_support);
}

// ---- context line -----------------------------------------------------------------------------------

PlaybackContextLine::PlaybackContextLine(BarServices services, bool plain, bool centered, QWidget* pill, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_plain(plain)
    , m_pill(pill)
{
    setObjectName(QStringLiteral("playbackContextLine"));
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (centered)
        row->addStretch(1);
    if (plain) {
        ui::TextStyle style = theme.text.labelSmall;
        style.weight = 700;
        style.letterSpacing = 1.6;
        style.color = theme.accent.accentText;
        m_label = footnoteLabel(style, this);
        m_label->setObjectName(QStringLiteral("contextText"));
        // The height comes from the font and not from the text, so the line stays equally high
        // when it has nothing to say.
        m_label->setFixedHeight(QFontMetrics(m_label->font()).height());
        row->addWidget(m_label, 1);
    } else {
        // The box, not the pill, holds the place in the row. Its fixed height of 24 stays when
        // setLine deletes the pill, so the title below does not jump.
        m_pillBox = new QWidget(this);
        auto* box = new QHBoxLayout(m_pillBox);
        box->setContentsMargins(0, 0, 0, 0);
        m_pillBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_pillBox->setFixedHeight(24);
        row->addWidget(m_pillBox, 0, Qt::AlignVCenter);
    }
    // The line becomes the parent of the widget passed in and from then on deletes it together
    // with itself.
    if (pill) {
        pill->setParent(this);
        row->addSpacing(10);
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    // In the pill form this stretch takes the spare width and keeps the pill to the left when not
    // centred. Plain text that is not centred goes without it, as the label should have the whole
    // width.
    if (centered || !plain)
        row->addStretch(1);

    // This reference names the notifier itself and not a local copy, so recompute may hold it
    // after the constructor has returned. Both subscriptions below keep a copy of recompute.
    const RoomNotifier& room = m_services.statuses.room;
    auto recompute = [this, &room] {
        protocol::Ptr<protocol::QueueItem> item = m_services.player.value().item();
        const protocol::Room* held = room.value().get();
        // The place stays empty without an item or a held room. If no queue entry has the item's
        // id, the player's own copy is used for both the place and the text.
        std::optional<audio::PlanPlace> place;
        if (item && held) {
            // The room's copy of the entry carries its latest labels (a renamed round, say).
            for (const auto& entry : held->queue()) {
                if (entry->id() == item->id()) {
                    item = entry;
                    break;
                }
            }
            place = audio::planPlaceOf(*item, held->queue());
        }
        setLine(playbackContext(item.get(), place));
    };
    watchPlayerSelection<protocol::Ptr<protocol::QueueItem>>(
        this, m_services.player, [](const audio::PlayerState& state) { return state.item(); },
        [recompute](const auto&) { recompute(); });
    connect(&room, &StateHolder::changed, this, recompute);
}

void PlaybackContextLine::setLine(std::optional<QString> text)
{
    // m_known lets the first call through even without a text: nullopt would equal the initial
    // m_text, and the label would never get its blank filling. The comparison uses the text before
    // capitals, which is also what text() returns.
    if (m_known && text == m_text)
        return;
    m_known = true;
    m_text = std::move(text);
    const QString shown = m_text ? m_text->toUpper() : QString();
    // Without a text the line keeps its size and says nothing to a screen reader.
    setAccessibleName(shown);
    if (m_plain) {
        // The full text is kept in a property because the label's own text may be a shortened one.
        // An empty line stores a single space instead, while the accessible name stays empty.
        m_label->setProperty("fullText", shown.isEmpty() ? QStringLiteral(" ") : shown);
        m_label->setAccessibleName(shown);
        elide();
    } else {
        // The pill is looked up among the box's children rather than held in a field; null means
        // none is standing. From there a text updates or creates the pill, and no text removes it.
        auto* kept = m_pillBox->findChild<ui::AppPill*>();
        if (kept && m_text) {
            // A new text (a round's count moving on) is shown in the pill that stands.
            kept->setLabel(shown);
            kept->setAccessibleName(shown);
        } else if (m_text) {
            ui::AppPillConfig config;
            config.label = shown;
            config.icon = ui::icons::kEqualizer;
            config.tone = ui::AppPillTone::accent;
            config.dense = true;
            // Having the box as its parent is what lets the lookup above find this pill on the
            // next call.
            auto* pill = new ui::AppPill(std::move(config), m_pillBox);
            pill->setObjectName(QStringLiteral("contextPill"));
            pill->setAccessibleName(shown);
            m_pillBox->layout()->addWidget(pill);
            pill->show();
        } else {
            // kept may be null here, when there was no pill before either; deleting null does
            // nothing.
            delete kept;
        }
    }
    updateGeometry();
}

void PlaybackContextLine::elide()
{
    // In the pill form there is no label, so calls from resizeEvent end here.
    if (m_label)
        ui::elideLabelTo(m_label, m_label->property("fullText").toString());
}

QSize PlaybackContextLine::sizeHint() const
{
    // Keeps the pill form at least 24 high even when its content asks for less: a hint of 0
    // becomes 24, while one of 30 stays 30.
    QSize hint = QWidget::sizeHint();
    if (!m_plain)
        hint.setHeight(std::max(hint.height(), 24));
    return hint;
}

void PlaybackContextLine::resizeEvent(QResizeEvent* event)
{
    // Shortening starts again from the stored full text, so words cut at a narrow width come back
    // when the line widens.
    QWidget::resizeEvent(event);
    elide();
}

// ---- up next ----------------------------------------------------------------------------------------

UpNextLine::UpNextLine(BarServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("upNextLine"));
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.labelSmall;
    style.weight = 500;
    style.letterSpacing = 0.2;
    style.color = theme.colors.onSurfaceVariant;
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_label = footnoteLabel(style, this);
    m_label->setAlignment(Qt::AlignCenter);
    // A height taken from the font keeps the line's place when there is no next item.
    m_label->setFixedHeight(QFontMetrics(m_label->font()).height());
    box->addWidget(m_label);
    // The signal reports later changes only, so the constructor calls refresh itself for the state
    // that already exists.
    connect(&m_services.statuses.room, &StateHolder::changed, this, &UpNextLine::refresh);
    refresh();
}

void UpNextLine::refresh()
{
    const protocol::Room* room = m_services.statuses.room.value().get();
    // Without a room an empty preview goes through the same function, which leaves the choice of
    // wording, or of no text, in one place.
    std::optional<QString> text = upNextText(room ? audio::upNextPreview(*room, 1) : audio::UpNextPreview{});
    // An unchanged text is skipped only if the label already shows something. On the first call
    // both texts may be nullopt while the label is still empty, and the work is then done anyway.
    if (text == m_text && !m_label->text().isEmpty())
        return;
    m_text = std::move(text);
    setAccessibleName(m_text.value_or(QString()));
    ui::elideLabelTo(m_label, m_text.value_or(QString()));
}

void UpNextLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The label may hold a shortened text, so the new width is fitted from m_text.
    ui::elideLabelTo(m_label, m_text.value_or(QString()));
}

} // namespace fc::screens
