/*
 * Works out how one dance of a round reads in a list, and runs the row widget that shows it.
 * compactSource() and slotSummary() turn the dance, its round, the library and the playlists into
 * text pieces without touching a widget. The row feeds them its local play time and break, and
 * redraw() spreads the result over the summary label, the warning, the tooltips and the accessible
 * texts. Number and name are painted by hand into rectangles that spacer items reserve in the
 * layout. User actions run as coroutines that may outlive the row, so they hold a QPointer to it
 * and check that after waiting.
 */
#include "screens/plans/rounds_slot_card.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/plans/round_rules.h"
#include "screens/plans/rounds_controls.h"
#include "screens/plans/rounds_dialogs.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/library/bidi.h"
#include "util/library/library_tree.h"
#include "util/queue_durations.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QStyle>
#include <QTextLayout>

#include <cmath>
#include <exception>

namespace fc::screens {

using protocol::Library;
using protocol::Playlist;
using protocol::Ptr;
using protocol::PtrList;
using protocol::RoundSlot;
using protocol::RoundSlotSourceFolder;
using protocol::RoundSlotSourcePlaylist;
using protocol::RoundSlotSourceTrack;
using protocol::RoundTemplate;
using L = l10n::AppLocalizations;
using RT = l10n::RoundTexts;

namespace {

constexpr QChar kNoBreakSpace(0x00A0);

// Swaps plain spaces for no-break ones in its own copy of the text, so that word wrap breaks the
// summary between pieces and not inside one such as a play time.
QString keptTogether(QString text) { return text.replace(QLatin1Char(' '), kNoBreakSpace); }

// Trims and lower-cases a name for comparison, so " Waltz" and "waltz" count as the same; the
// result is not meant to be shown.
QString foldedLabel(const std::string& text) { return QString::fromStdString(text).trimmed().toLower(); }

// The room a painted text takes in the row's layout, as the label that stood there took: never
// empty to the layout (the spacing around it stays), and no lower than its line.
class TextRoom final : public QSpacerItem {
public:
    TextRoom(QSize size, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
        : QSpacerItem(size.width(), size.height(), horizontal, vertical)
    {
    }
    bool isEmpty() const override { return false; }
    // The base class reports a minimum height of 0 for a policy that may shrink, which would let a
    // tight column squeeze the name below its line. The height therefore comes from the size hint,
    // while the width may still shrink.
    QSize minimumSize() const override { return {QSpacerItem::minimumSize().width(), sizeHint().height()}; }
};

constexpr int kNumberTile = 28;

// The summary: its pieces in one text, the source's icon in the icon font, the dance's own values
// semi-bold in the full text colour, the rest muted; wrapped to the width, two lines at most (the
// label is held to their height). Laid out once per text and width and painted, where a rich text
// label would parse and lay out a document for every size it is asked.
class SlotSummaryLabel final : public QLabel {
public:
    explicit SlotSummaryLabel(QWidget* parent)
        : QLabel(parent)
    {
        // Ignored keeps a long summary from widening the row: the label takes the width it is
        // given. The height-for-width flag makes the layout ask heightForWidth() for the matching
        // height.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Joins the pieces into one string with a format range for each part. The text goes into
    // m_text and not into QLabel's own text, so callers must set the accessible name themselves.
    void setPieces(const std::vector<SlotSummaryPiece>& pieces, const ui::AppTheme& theme)
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QTextCharFormat muted;
        muted.setForeground(QColor::fromRgba(theme.colors.onSurfaceVariant));
        QTextCharFormat icon = muted;
        icon.setFontFamilies({QStringLiteral("Material Icons")});
        icon.setProperty(QTextFormat::FontPixelSize, 14);
        QTextCharFormat strong;
        strong.setFontWeight(600);
        strong.setForeground(QColor::fromRgba(theme.colors.onSurface));
        // The range starts at the text's length before the part is added, so the format must be
        // recorded first. With an icon, the icon takes position 0, the no-break space position 1,
        // and the first piece's text starts at 2.
        const auto append = [&](const QString& part, const QTextCharFormat& format) {
            formats.append({int(text.size()), int(part.size()), format});
            text += part;
        };
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const SlotSummaryPiece& piece = pieces[i];
            if (i > 0)
                append(QStringLiteral(" \u00b7 "), muted);
            if (piece.icon) {
                append(QString(QChar(*piece.icon)), icon);
                append(QString(QChar(0x00A0)), muted);
            }
            // A piece may carry a folder's name: one directional run each.
            append(isolatedRun(piece.text), piece.emphasized ? strong : muted);
        }
        // Formats are compared as well as text, because a theme change can alter the colours while
        // the words stay the same. When both match, the cached layout is kept and nothing is
        // repainted.
        if (text == m_text && formats == m_formats)
            return;
        m_text = text;
        m_formats = formats;
        m_layoutWidth = -1;
        m_idealWidth = -1;
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // idealWidth() has to be called before m_lineHeight is read, since that call fills it.
    // Narrower widths go through laidOut(), which wraps the text and replaces the lines held in
    // m_layout.
    int heightForWidth(int width) const override
    {
        // At its one-line width or wider the text takes one line: no layout at each width asked.
        if (width >= idealWidth())
            return qRound(m_lineHeight);
        return qRound(laidOut(width));
    }
    // As a label's: the text on one line, however wide.
    QSize sizeHint() const override
    {
        const int width = idealWidth();
        return {width, heightForWidth(width)};
    }
    // A width of 0 lets the row shrink freely; the height never goes below one line of text.
    QSize minimumSizeHint() const override { return {0, heightForWidth(idealWidth())}; }

protected:
    void changeEvent(QEvent* event) override
    {
        // Both cached widths were measured with the old font. Resetting them makes the next size
        // request or paint measure again.
        if (event->type() == QEvent::FontChange)
            m_layoutWidth = m_idealWidth = -1;
        QLabel::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        // This must come before the draw: m_layout may still hold the lines of another width that
        // heightForWidth() asked about. If the width matches, the cached height comes back at
        // once.
        const double height = laidOut(width());
        QPainter painter(this);
        // Text taller than the label is cut at its edge. For shorter text the offset is rounded
        // down: a label 40 high with text 33 high starts at 3, not 3.5.
        painter.setClipRect(rect());
        // Centred on whole pixels when it is shorter than the label, from the top when it is cut.
        m_layout.draw(&painter, QPointF(0, std::floor(std::max((this->height() - height) / 2, 0.0))));
    }

private:
    // Measures the text on one line in a temporary layout, leaving the lines in m_layout alone,
    // and stores that line's height too. The width is rounded up, so 120.2 becomes 121 and the
    // text still fits. Empty text is cached as 0 but returned as 1.
    int idealWidth() const
    {
        if (m_idealWidth < 0) {
            QTextLayout line(m_text, font());
            line.setFormats(m_formats);
            QTextOption option(Qt::AlignLeft);
            option.setTextDirection(layoutDirection());
            line.setTextOption(option);
            line.beginLayout();
            QTextLine only = line.createLine();
            line.endLayout();
            if (only.isValid())
                only.setLeadingIncluded(true);
            m_idealWidth = only.isValid() ? int(std::ceil(only.naturalTextWidth())) : 0;
            m_lineHeight = only.isValid() ? only.height() : 0;
        }
        return std::max(m_idealWidth, 1);
    }
    // Lays the text out at `width` (once per text, font and width); its height.
    double laidOut(int width) const
    {
        width = std::max(width, 1);
        if (width == m_layoutWidth)
            return m_height;
        m_layout.clearLayout();
        m_layout.setText(m_text);
        m_layout.setFont(font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(layoutDirection());
        m_layout.setTextOption(option);
        m_layout.setFormats(m_formats);
        double y = 0;
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            // Leading has to be included before height() is read, or the running y would leave it
            // out. Two lines of 16 are placed at 0 and 16 and give a total height of 32.
            line.setLeadingIncluded(true);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        m_layoutWidth = width;
        m_height = y;
        return y;
    }

    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    // The layout and its measurements are mutable because const size queries fill them. There is
    // one slot: m_layout, m_layoutWidth and m_height belong together and describe the last width
    // laid out.
    mutable QTextLayout m_layout;
    // -1 means that nothing valid is cached. laidOut() raises a requested width to at least 1, so
    // no request can match it by accident.
    mutable int m_layoutWidth = -1;
    mutable int m_idealWidth = -1;
    mutable double m_lineHeight = 0; // of the text on one line
    mutable double m_height = 0;
};

} // namespace

// Finds the icon and short text for the dance's source by testing its concrete type. The library
// may be null: a track then reads as missing, and a folder keeps its icon with an empty text.
// Playlists are looked up in their own list and do not need the library.
CompactSource compactSource(const RoundSlot& slot, const Library* library, const PtrList<Playlist>& playlists)
{
    const protocol::RoundSlotSource* source = slot.source().get();
    if (const auto* song = dynamic_cast<const RoundSlotSourceTrack*>(source)) {
        if (library) {
            for (const auto& track : library->tracks())
                if (track->id() == song->trackId())
                    return {roundIcons::kMusicNote, QString::fromStdString(track->title())};
        }
        return {roundIcons::kMusicNote, RT::songMissing()};
    }
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(source)) {
        // The folder id is optional and is dereferenced in the loop below, so the unset case has
        // to leave here first.
        if (!folder->folderId())
            return {roundIcons::kWarning, RT::noDanceFolder()};
        if (library) {
            for (const auto& candidate : library->folders()) {
                if (candidate->id() != *folder->folderId())
                    continue;
                const QString count = L::roundDanceSongs(countTracksInFolder(*library, folder->folderId(), true));
                // The row already shows the dance's label, so a folder of the same name is not
                // repeated: a dance "Waltz" from the folder "waltz" shows just the song count,
                // while any other folder shows its name and the count.
                if (foldedLabel(candidate->name()) == foldedLabel(slot.label()))
                    return {roundIcons::kFolderOpen, count};
                return {roundIcons::kFolderOpen, L::roundDanceSource(QString::fromStdString(candidate->name()), count)};
            }
        }
        return {roundIcons::kFolderOpen, QString()};
    }
    if (const auto* list = dynamic_cast<const RoundSlotSourcePlaylist*>(source)) {
        for (const auto& playlist : playlists)
            if (playlist->id() == list->playlistId())
                return {roundIcons::kPlaylist, L::roundDanceSource(QString::fromStdString(playlist->name()),
                                                                   L::roundDanceSongs(qint64(playlist->items().size())))};
        return {roundIcons::kPlaylist, RT::playlistMissing()};
    }
    // Reached for a null source, where all three casts give null, and for a source of some other
    // type.
    return {roundIcons::kWarning, QString()};
}

// Play time and break come in as separate arguments so that the row's local values win over those
// in the slot. Fade, tempo and source are read from the slot itself. Pieces are shown in the order
// they are pushed.
std::vector<SlotSummaryPiece> slotSummary(std::int64_t localBreakMs, std::optional<std::int64_t> localPlayMs, const Library* library,
                                          const PtrList<Playlist>& playlists, const RoundTemplate& round, const RoundSlot& slot)
{
    std::vector<SlotSummaryPiece> pieces;
    const CompactSource source = compactSource(slot, library, playlists);
    pieces.push_back({source.text, false, source.icon});

    // The play piece counts as the dance's own value when either a play time or a fade is set on
    // it; otherwise it shows the round's setting in the muted style.
    const bool ownPlay = localPlayMs.has_value() || slot.fadeDurationMs().has_value();
    // An unset fade does not equal 0, so this branch needs a fade explicitly set to 0, and any
    // play time is then left out. Otherwise the time is the local value, then the round's, then
    // the default: a local 90000 ms wins over a round's 120000 ms.
    if (slot.fadeDurationMs() == 0)
        pieces.push_back({keptTogether(RT::fullSong()), ownPlay, std::nullopt});
    else
        pieces.push_back({keptTogether(L::roundPlayFor(formatDuration(localPlayMs.value_or(round.fadeStartAtMs().value_or(kDefaultDancePlayMs))))),
                          ownPlay, std::nullopt});

    // A local break of 0 means the dance has none of its own. With 0 locally and 10000 ms on the
    // round, the round's break appears muted; with 5000 ms locally, that appears emphasized
    // instead. If neither is above 0, there is no break piece.
    if (localBreakMs > 0)
        pieces.push_back({keptTogether(L::roundBreakAfter(formatDuration(localBreakMs))), true, std::nullopt});
    else if (round.defaultBreakMs().value_or(0) > 0)
        pieces.push_back({keptTogether(L::roundBreakAfter(formatDuration(*round.defaultBreakMs()))), false, std::nullopt});

    // The tempo is rounded to a whole number, so 127.6 is shown as 128. Without a target there is
    // no tempo piece.
    if (slot.targetBpm())
        pieces.push_back({keptTogether(bidiIsolateValue(int(std::lround(*slot.targetBpm())))), true, std::nullopt});
    return pieces;
}

// Compares the dance's old value with its new one, never with the local one. With a local play
// time of 90000, a change from 60000 to 60000 leaves 90000 in place, while a change from 60000 to
// 75000 gives 75000. Play time and break are decided separately, so one can follow while the other
// stays.
SlotRowLocals SlotRowLocals::followed(const RoundSlot& before, const RoundSlot& now) const
{
    SlotRowLocals next = *this;
    if (now.durationMs() != before.durationMs())
        next.playMs = now.durationMs();
    if (now.breakAfterMs() != before.breakAfterMs())
        next.breakMs = now.breakAfterMs();
    return next;
}

// ---- SlotRow ----

SlotRow::SlotRow(RoundDanceInputs inputs, Ptr<RoundTemplate> round, Ptr<RoundSlot> slot, int index, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_round(std::move(round))
    , m_slot(std::move(slot))
    , m_index(index)
    , m_locals(SlotRowLocals::of(*m_slot))
    , m_numberRoom(new TextRoom(QSize(kNumberTile, kNumberTile), QSizePolicy::Fixed, QSizePolicy::Fixed))
    , m_nameRoom(new TextRoom(QSize(0, 0), QSizePolicy::Ignored, QSizePolicy::Preferred))
    , m_summary(new SlotSummaryLabel(this))
    , m_settings(new ui::GlyphButton(roundIcons::kTune, RT::danceSettings(), 22, this))
    , m_menu(new ui::GlyphButton(roundIcons::kMoreVert, QString(), 22, this))
{
    setObjectName(QStringLiteral("roundSlotRow"));
    // Pressed, it opens its settings as a click does; its number and name read before its summary.
    ui::presentPaintedTexts(this, QAccessible::ListItem);
    // Strong focus lets the row be reached by Tab as well as by click, which keyPressEvent() needs
    // to receive its keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The two spacer items have no parent of their own; the layouts own them once they are added.
    // The row keeps plain pointers to them to read their geometry.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 4, 10);
    row->setSpacing(12);
    // The number's tile at the top of the row.
    row->addItem(m_numberRoom);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_summary->setObjectName(QStringLiteral("roundSlotSummary"));
    // A click anywhere but the two buttons opens the settings.
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addItem(m_nameRoom);
    column->addWidget(m_summary);
    // Kept because redraw() invalidates this column when the name's height changes and appends the
    // warning label to it later.
    m_column = column;
    row->addLayout(column, 1);
    row->addWidget(m_settings, 0, Qt::AlignVCenter);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
    m_settings->setFixedSize(40, 40);
    m_menu->setFixedSize(40, 40);
    m_settings->setObjectName(QStringLiteral("roundSlotSettings"));
    m_menu->setObjectName(QStringLiteral("roundSlotMenu"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] { startDetached(openSettings(), QStringLiteral("dance settings")); });
    connect(m_menu, &QAbstractButton::clicked, this, [this] { startDetached(openMenu(), QStringLiteral("dance menu")); });
    // Names, song counts and whether the dance can play all depend on the library and the
    // playlists, so a change in either one refreshes the row without a new slot arriving.
    connect(&m_inputs.plan.library, &StateHolder::changed, this, [this] { redraw(); });
    connect(&m_inputs.plan.playlists, &StateHolder::changed, this, [this] { redraw(); });
    // Has to come last: it uses the layout, the column, the summary label and both buttons.
    redraw();
}

// The local values must be worked out first, while m_slot is still the old dance and `slot` has
// not been moved from. Swapping these steps would lose the comparison that decides whether a local
// value survives.
void SlotRow::setInputs(Ptr<RoundTemplate> round, Ptr<RoundSlot> slot, int index)
{
    m_locals = m_locals.followed(*m_slot, *slot);
    m_round = std::move(round);
    m_slot = std::move(slot);
    m_index = index;
    redraw();
}

std::vector<SlotSummaryPiece> SlotRow::summary() const
{
    // The local handle keeps the library object held while the summary reads it through a raw
    // pointer.
    const Ptr<Library> library = m_inputs.plan.library.value();
    return slotSummary(m_locals.breakMs, m_locals.playMs, library.get(), m_inputs.plan.playlists.list(), *m_round, *m_slot);
}

// Brings everything shown or read out in line with the current round, slot, local values, library
// and playlists. It can be called repeatedly: widgets are reused, and the warning label is made at
// most once.
void SlotRow::redraw()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    const QString label = QString::fromStdString(m_slot->label());

    ui::TextStyle numberStyle = theme.text.labelLarge;
    numberStyle.tabularFigures = true;
    numberStyle.weight = 700;
    m_numberFont = numberStyle.font(scale);
    const QString number = QString::number(m_index + 1);

    ui::TextStyle labelStyle = theme.text.titleMedium;
    labelStyle.weight = 700;
    const QFont nameFont = labelStyle.font(scale);
    // A new font or name makes the cached cut text stale even at the same width. The test has to
    // run before m_nameFont and m_name are overwritten below.
    if (nameFont != m_nameFont || label != m_name)
        m_shownWidth = -1;
    m_nameFont = nameFont;
    // One line of the name's font, as its label was.
    const int nameHeight = QFontMetrics(m_nameFont).height();
    // A spacer's changed size is not noticed by its layout, so both the column and the row layout
    // have to be invalidated, the inner one first.
    if (m_nameRoom->sizeHint().height() != nameHeight) {
        m_nameRoom->changeSize(0, nameHeight, QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_column->invalidate();
        if (layout())
            layout()->invalidate();
    }
    // Differences are noted first, then both texts are stored, and only then are the changes
    // announced, so that paintedTexts() already returns the new values. The indexes 0 and 1 follow
    // the order of that list.
    const bool numberChanged = number != m_number;
    const bool nameChanged = label != m_name;
    m_number = number;
    m_name = label;
    if (numberChanged)
        ui::paintedTextChanged(this, 0);
    if (nameChanged)
        ui::paintedTextChanged(this, 1);

    // The summary: muted pieces, the dance's own values stronger, the source's icon before it.
    ui::TextStyle summaryStyle = theme.text.bodySmall;
    summaryStyle.tabularFigures = true;
    // The font is set before the pieces and before the height limit, which is computed from it: a
    // line spacing of 16 allows 2 * 16 + 2 = 34 pixels.
    m_summary->setFont(summaryStyle.font(scale));
    const std::vector<SlotSummaryPiece> pieces = summary();
    // The member is declared as QLabel because the concrete class is local to this file; the cast
    // holds because the constructor puts a SlotSummaryLabel there.
    static_cast<SlotSummaryLabel*>(m_summary)->setPieces(pieces, theme);
    // The spoken summary joins the same pieces but leaves out the icon, whose character means
    // nothing when read aloud.
    QStringList plain;
    for (const SlotSummaryPiece& piece : pieces)
        plain << isolatedRun(piece.text);
    m_summary->setAccessibleName(plain.join(QStringLiteral(" \u00b7 ")));
    m_summary->setMaximumHeight(2 * QFontMetrics(m_summary->font()).lineSpacing() + 2);

    const Ptr<Library> library = m_inputs.plan.library.value();
    // The source is dereferenced here, so the slot must have one, although compactSource() copes
    // with null.
    m_cannotPlay = !roundSlotResolvable(*m_slot->source(), library.get(), m_inputs.plan.playlists.list());
    if (m_cannotPlay && !m_reason) {
        m_reason = new QLabel(this);
        m_reason->setObjectName(QStringLiteral("roundSlotReason"));
        m_reason->setTextFormat(Qt::PlainText);
        m_reason->setWordWrap(true);
        m_reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_reason->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Read with the texts, before the buttons, as if it had been made with them.
        m_reason->stackUnder(m_settings);
        m_column->addWidget(m_reason);
    }
    // Once made, the label stays and is merely hidden while the dance can play. Its text and style
    // are refreshed only when it is shown.
    if (m_reason)
        m_reason->setVisible(m_cannotPlay);
    if (m_cannotPlay) {
        ui::TextStyle reasonStyle = theme.text.bodySmall;
        reasonStyle.weight = 600;
        m_reason->setFont(reasonStyle.font(scale));
        m_reason->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(theme.colors.error).name()));
        m_reason->setText(roundSlotInvalidReason(*m_slot->source(), library.get()));
    }

    m_settings->setTip(L::roundDanceSettings(label));
    m_menu->setTip(L::roundDanceActions(label));
    setAccessibleName(label);
    // m_reason may be null, but not when m_cannotPlay is set, because the label was created above
    // in that case.
    setAccessibleDescription(m_summary->accessibleName() + (m_cannotPlay ? QStringLiteral(". ") + m_reason->text() : QString()));
    updateGeometry();
    update();
}

// The layout may give the room more height than the tile needs, so only its top left corner is
// used and the size stays fixed.
QRect SlotRow::numberRect() const
{
    const QRect room = m_numberRoom->geometry();
    return {room.topLeft(), QSize(kNumberTile, kNumberTile)};
}

QRect SlotRow::nameRect() const { return m_nameRoom->geometry(); }

// Cuts the name again only when the width differs from the last one. The width is at least 0, so
// the -1 set by redraw() forces a new cut.
QString SlotRow::shownName() const
{
    const int width = std::max(0, nameRect().width());
    if (width != m_shownWidth) {
        m_shown = ui::elidedLine(QFontMetrics(m_nameFont), m_name, width);
        m_shownWidth = width;
    }
    return m_shown;
}

QList<ui::PaintedTexts::Text> SlotRow::paintedTexts() const
{
    // The name whole, however it is cut on screen.
    return {{m_number, numberRect()}, {m_name, nameRect()}};
}

// The height is worked out for a nominal width of 360, since it depends on how the summary and the
// warning wrap.
QSize SlotRow::sizeHint() const { return {360, heightForWidth(360)}; }

int SlotRow::heightForWidth(int width) const { return layout() ? layout()->heightForWidth(width) : QWidget::heightForWidth(width); }

void SlotRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.5 pen width, so that the error outline lies wholly inside the widget; without
    // the inset its outer half would be clipped. The focus ring below does the same with a pen of
    // 2 and an inset of 1.
    const double inset = m_cannotPlay ? 0.75 : 0;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 14, 14);
    painter.fillPath(card, QColor::fromRgba(underMouse() ? theme.colors.surfaceContainerHigh : theme.colors.surfaceContainer));
    if (m_cannotPlay) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.error), 1.5));
        painter.drawPath(card);
    }

    // The number on its rounded tile.
    const QRect tile = numberRect();
    QPainterPath tilePath;
    tilePath.addRoundedRect(QRectF(tile), 8, 8);
    painter.fillPath(tilePath, QColor::fromRgba(theme.colors.secondaryContainer));
    painter.setFont(m_numberFont);
    painter.setPen(QColor::fromRgba(theme.colors.onSecondaryContainer));
    painter.drawText(tile, Qt::AlignCenter, m_number);

    // The name on one line, cut to its room, set as a label sets a plain text: to the side its
    // own direction starts from.
    const QString name = shownName();
    // The direction comes from the name itself and not from the widget's layout: a Hebrew name is
    // aligned right even in a left-to-right window.
    const Qt::LayoutDirection direction = name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    // Not clipped to its room: a name drawn partly in a taller fallback face (an ideograph, an
    // emoji) keeps its ink, centred on the line.
    const int flags = int(QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignVCenter))
                      | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft) | Qt::TextDontClip;
    // Saved so that antialiasing, switched off for the name, is back on when the focus ring is
    // drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(m_nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(nameRect(), flags, name);
    painter.restore();

    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
}

// Accepting the press makes the row receive the matching release; the base class would pass it on
// to the parent.
void SlotRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// The release reaches the row even when the pointer has left it, so the position is checked:
// dragging off before letting go cancels the click.
void SlotRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        startDetached(openSettings(), QStringLiteral("dance settings"));
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SlotRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        startDetached(openSettings(), QStringLiteral("dance settings"));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> SlotRow::openSettings()
{
    // The sheet's callbacks may run after the row is gone, so they capture this guard instead of
    // `this`.
    const QPointer<SlotRow> guard(this);
    SlotSheetOpener opener{
        .onChanged =
            [guard](SlotRowReport report) {
                if (!guard)
                    return;
                guard->m_locals = {report.playMs, report.breakAfterMs};
                guard->redraw();
            },
        .onSendFailed =
            [guard] {
                if (guard)
                    guard->dropLocals();
            },
    };
    // Copies of the handles as they are when the sheet opens; setInputs() may replace the members
    // while the sheet is waited for.
    const Ptr<RoundTemplate> round = m_round;
    const Ptr<RoundSlot> slot = m_slot;
    co_await showSlotSettingsSheet(this, m_inputs, m_locals.breakMs, m_locals.playMs, std::move(opener), round, slot);
}

// Discards both local values, even if just one of them was being sent.
void SlotRow::dropLocals()
{
    m_locals = SlotRowLocals::of(*m_slot);
    redraw();
}

QCoro::Task<> SlotRow::openMenu()
{
    const QPointer<SlotRow> guard(this);
    QList<ui::AppMenuItem> items{
        {.label = RT::changeSongs(), .value = int(SlotAction::changeSongs), .icon = roundIcons::kFolderOpen},
        {.label = RT::renameDance(), .value = int(SlotAction::rename), .icon = roundIcons::kEdit},
        ui::AppMenuItem::separator(),
        {.label = RT::removeDance(), .value = int(SlotAction::remove), .icon = roundIcons::kDelete, .destructive = true},
    };
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(m_menu, items);
    // No choice ends here, as does a row destroyed while its menu was open; no member is touched
    // after the wait before this check.
    if (!chosen || !guard)
        co_return;
    co_await guard->onAction(SlotAction(chosen->toInt()));
}

QCoro::Task<> SlotRow::onAction(SlotAction action)
{
    switch (action) {
    case SlotAction::changeSongs:
        co_await changeSongs();
        break;
    case SlotAction::rename:
        co_await rename();
        break;
    case SlotAction::remove: {
        const QString roundId = QString::fromStdString(m_round->id());
        const QString slotId = QString::fromStdString(m_slot->id());
        // Named values only in the awaited call: a temporary there may be ended twice by this compiler.
        std::function<QCoro::Task<>(const RoundsApi&)> remove = [roundId, slotId](const RoundsApi& api) -> QCoro::Task<> {
            co_await api.removeSlot(roundId, slotId);
        };
        co_await patch(std::move(remove));
        break;
    }
    }
}

QCoro::Task<> SlotRow::rename()
{
    const QPointer<SlotRow> guard(this);
    const QString current = QString::fromStdString(m_slot->label());
    const QString title = RT::renameDance();
    const ui::PromptOptions options{.hint = RT::nameHint(), .initial = current, .submitLabel = std::nullopt};
    const std::optional<QString> name = co_await ui::promptText(this, title, options);
    // A dismissed prompt, an empty name or an unchanged one sends no request. After a rename the
    // row keeps its old label until setInputs() brings a slot with the new one.
    if (!guard || !name || name->isEmpty() || *name == current)
        co_return;
    const QString roundId = QString::fromStdString(m_round->id());
    const QString slotId = QString::fromStdString(m_slot->id());
    RoundSlotChanges changes;
    changes.label = name->toStdString();
    std::function<QCoro::Task<>(const RoundsApi&)> update = [roundId, slotId, changes](const RoundsApi& api) -> QCoro::Task<> {
        co_await api.updateSlot(roundId, slotId, changes);
    };
    co_await guard->patch(std::move(update));
}

QCoro::Task<> SlotRow::changeSongs()
{
    const QPointer<SlotRow> guard(this);
    const Ptr<protocol::RoundSlotSource> current = m_slot->source();
    const Ptr<protocol::RoundSlotSource> picked = co_await showSourcePicker(this, m_inputs.picker, current);
    // A null result means no new source was picked, and the dance is left as it is.
    if (!guard || !picked)
        co_return;
    const QString roundId = QString::fromStdString(m_round->id());
    const QString slotId = QString::fromStdString(m_slot->id());
    RoundSlotChanges changes;
    changes.source = picked;
    std::function<QCoro::Task<>(const RoundsApi&)> update = [roundId, slotId, changes](const RoundsApi& api) -> QCoro::Task<> {
        co_await api.updateSlot(roundId, slotId, changes);
    };
    co_await guard->patch(std::move(update));
}

// Does nothing when there is no rounds API at the moment. Exceptions from the request end here as
// a message and do not reach the caller.
QCoro::Task<> SlotRow::patch(std::function<QCoro::Task<>(const RoundsApi&)> operation)
{
    const QPointer<SlotRow> guard(this);
    const std::shared_ptr<RoundsApi> api = m_inputs.plan.roundsApi.value();
    if (!api)
        co_return;
    std::exception_ptr failure;
    try {
        // The lambdas passed in are coroutines that read their captures while running. `operation`
        // and `api` live in this coroutine's frame, so both last until the request has finished.
        QCoro::Task<> running = operation(*api);
        co_await running;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // After the wait the row is reached through the guard alone; if it has been destroyed, the
    // failure is dropped without a message.
    if (guard)
        ui::showAppSnackBar(guard, L::roundDanceUpdateFailed(humanizeError(failure)),
                            {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

} // namespace fc::screens
