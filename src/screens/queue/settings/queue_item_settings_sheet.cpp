/*
 * Shows and edits one queued song's own settings: play length, fade, speed and, for a random pick,
 * a swap for another song. The sheet keeps only the song's id and looks the entry up in the room
 * each time it draws; the first draw builds the sections, later ones refill them. The fade and
 * speed sections each own a model with the local value. A drag changes the model and repaints, a
 * release sends through the section's Send callback, and a false result makes the model revert.
 */
#include "screens/queue/settings/queue_item_settings_sheet.h"

#include "l10n/app_localizations.h"
#include "screens/queue/settings/queue_settings_rules.h"
#include "screens/queue/settings/queue_sheet_frame.h"
#include "screens/queue/settings/queue_target_tempo_row.h"
#include "services/rest/api_client.h"
#include "ui/art/cover_image.h"
#include "ui/components/icons.h"
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/settings/override_badge.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "util/library/tempo.h"
#include "util/queue_durations.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;

namespace {

constexpr int kHeaderCoverSize = 56;
constexpr int kSectionIconSize = 20;

// A glyph of the icon font filled with a gradient of the theme's primary and tertiary colours.
class GradientGlyph final : public QWidget {
public:
    GradientGlyph(char16_t glyph, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        // The widget is as large as the glyph's pixel size, so the gradient below spans just the
        // icon.
        setFixedSize(kSectionIconSize, kSectionIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at each paint instead of being stored, so a repaint after a theme change uses the
        // new colours.
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, QColor::fromRgba(theme.accent.accentText));
        gradient.setColorAt(1, QColor::fromRgba(theme.colors.tertiary));
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(kSectionIconSize);
        p.setFont(font);
        // QPainter draws text with the pen, not the brush, so the gradient has to be wrapped in
        // the pen.
        p.setPen(QPen(QBrush(gradient), 1));
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    }

private:
    char16_t m_glyph;
};

// The single-colour counterpart of GradientGlyph, made as a label. The font size is in pixels and
// equals the fixed widget size, which keeps the icon in a square of `size`.
QLabel* sectionGlyph(char16_t glyph, int size, quint32 color, QWidget* parent)
{
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    label->setFont(font);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    setLabelColor(label, color);
    return label;
}

// The heading of a section: its icon, its title and the badge.
QHBoxLayout* sectionHeading(QWidget* icon, const QString& title, ui::OverrideBadge* badge, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    // Created without a parent: the caller has to add the row to a layout, which then takes it
    // over.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(icon);
    ui::TextStyle style = theme.text.titleSmall;
    style.weight = 700;
    // The stretch gives the title the spare width and so pushes the badge to the far edge.
    row->addWidget(sheetLabel(title, style, theme.colors.onSurface, parent), 1);
    row->addWidget(badge);
    return row;
}

// Starts empty; the section's refresh() writes the text, which depends on whether the song has its
// own value.
QLabel* sectionNote(const QString& objectName, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    QLabel* note = sheetLabel(QString(), theme.text.bodySmall, theme.colors.onSurfaceVariant, parent, true);
    note->setObjectName(objectName);
    return note;
}

// ---- Header ----

class SheetHeader final : public QWidget {
public:
    // Lays out the cover and two elided lines without a song; setSong() has to follow before there
    // is anything to read.
    SheetHeader(ui::CoverImagePipeline* covers, QWidget* parent)
        : QWidget(parent)
    {
        const ui::AppTheme& theme = ui::themeOf(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        m_cover = new ui::CoverImage({.title = QString(), .size = kHeaderCoverSize, .radius = 8}, this, covers);
        m_cover->setObjectName(QStringLiteral("sheetHeaderCover"));
        m_cover->setFixedSize(kHeaderCoverSize, kHeaderCoverSize);
        row->addWidget(m_cover);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        // Together with the stretch after the artist, this centres the text beside the cover, also
        // when the artist line is hidden and only the title remains.
        column->addStretch(1);
        m_title = new ui::ElidedLabel(this);
        m_title->setObjectName(QStringLiteral("sheetHeaderTitle"));
        ui::TextStyle titleStyle = theme.text.titleMedium;
        titleStyle.weight = 700;
        m_title->setFont(titleStyle.font());
        setLabelColor(m_title, theme.colors.onSurface);
        column->addWidget(m_title);
        m_artist = new ui::ElidedLabel(this);
        m_artist->setObjectName(QStringLiteral("sheetHeaderArtist"));
        m_artist->setFont(theme.text.bodyMedium.font());
        setLabelColor(m_artist, theme.colors.onSurfaceVariant);
        column->addWidget(m_artist);
        column->addStretch(1);
        row->addLayout(column, 1);
    }

    // Can be called again for another song under the same header, as happens after a swap, so it
    // sets each song-dependent field, including those the new song lacks.
    void setSong(const protocol::Track& track, const QString& httpBase)
    {
        const QString title = QString::fromStdString(track.title());
        m_title->setFullText(title);
        const QString artist = QString::fromStdString(track.artist().value_or(std::string()));
        m_artist->setFullText(artist);
        // A missing and an empty artist both end as an empty string here, and the line is hidden
        // so that it takes no height.
        m_artist->setVisible(!artist.isEmpty());
        // Starts from the cover's current fields and replaces only the song's, so the size and
        // radius given in the constructor are kept.
        ui::CoverImage::Fields fields = m_cover->fields();
        fields.title = title;
        fields.coverUrl = track.coverUrl() ? std::optional(QString::fromStdString(*track.coverUrl())) : std::nullopt;
        fields.httpBase = httpBase;
        m_cover->setFields(std::move(fields));
    }

private:
    ui::CoverImage* m_cover;
    ui::ElidedLabel* m_title;
    ui::ElidedLabel* m_artist;
};

// ---- Swap song ----

class SwapSongSection final : public QWidget {
public:
    // The button only calls onSwap; the section neither knows the song's id nor changes its own
    // text. The new source arrives through setSource().
    SwapSongSection(std::function<void()> onSwap, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("swapSongSection"));
        const ui::AppTheme& theme = ui::themeOf(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        m_text = new ui::ElidedLabel(this);
        m_text->setObjectName(QStringLiteral("swapSongText"));
        m_text->setFont(theme.text.bodyMedium.font());
        setLabelColor(m_text, theme.colors.onSurfaceVariant);
        row->addWidget(m_text, 1);
        auto* swap = new QPushButton(AppLocalizations::queueSwapSong(), this);
        swap->setObjectName(QStringLiteral("swapSongButton"));
        swap->setAccessibleName(AppLocalizations::queueSwapSong());
        swap->setIcon(ui::glyphIcon(ui::icons::kShuffle, 18, theme.colors.onSecondaryContainer));
        swap->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 8px 16px; }")
                                .arg(QColor::fromRgba(theme.colors.secondaryContainer).name(QColor::HexArgb),
                                     QColor::fromRgba(theme.colors.onSecondaryContainer).name(QColor::HexArgb)));
        swap->setCursor(Qt::PointingHandCursor);
        connect(swap, &QPushButton::clicked, this, [onSwap = std::move(onSwap)] { onSwap(); });
        row->addWidget(swap);
    }

    void setSource(const protocol::QueueRandomSource& source) { m_text->setFullText(randomPickText(source)); }

private:
    ui::ElidedLabel* m_text;
};

// ---- Length ----

class FadeOverrideSection final : public QWidget {
public:
    using Send = std::function<bool(const ConnectionController::FadeChange&)>;

    // The model and the song's length are taken from the item before any widget exists. refresh()
    // must come last, since it writes to the badge, the note and both sliders.
    FadeOverrideSection(const QueueItem& item, const protocol::QueueDefaults& defaults, Scheduler& scheduler, Send send, QWidget* parent)
        : QWidget(parent)
        , m_model(FadeOverrideSource::of(item, defaults))
        , m_songMs(item.track() ? item.track()->durationMs() : std::nullopt)
        , m_send(std::move(send))
    {
        setObjectName(QStringLiteral("fadeOverrideSection"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        m_badge = new ui::OverrideBadge(false, this);
        column->addLayout(sectionHeading(new GradientGlyph(ui::icons::kTimer, this), AppLocalizations::queueSongLength(), m_badge, this));
        m_note = sectionNote(QStringLiteral("songLengthNote"), this);
        column->addWidget(m_note);
        column->addSpacing(4);
        m_playFor = new ui::LabeledSlider(scheduler, {}, this);
        m_playFor->setObjectName(QStringLiteral("playForSlider"));
        column->addWidget(m_playFor);
        m_fade = new ui::LabeledSlider(scheduler, {}, this);
        m_fade->setObjectName(QStringLiteral("fadeOutSlider"));
        column->addWidget(m_fade);
        refresh();
    }

    // Hands the new values to the existing model instead of making a new one, so follow() decides
    // what becomes of a local value. The track's length is read again because a swap can put
    // another song under the same id.
    void setItem(const QueueItem& item, const protocol::QueueDefaults& defaults)
    {
        m_model.follow(FadeOverrideSource::of(item, defaults));
        m_songMs = item.track() ? item.track()->durationMs() : std::nullopt;
        refresh();
    }

private:
    // Repaints the whole section from the model. Both sliders are configured even if only one
    // moved, because the play length's text depends on the fade duration as well as on the start.
    void refresh()
    {
        m_badge->setCustom(m_model.custom());
        m_note->setText(songLengthNote(m_model.custom(), m_model.source().roomStart, m_model.source().roomDuration));
        // The model counts in milliseconds and the slider in seconds: a start of 90,000 ms sits at
        // 90. A reset handler is given only while the song overrides the start, so there is
        // nothing to reset on a song that follows the room.
        m_playFor->setConfig({
            .label = AppLocalizations::queuePlayFor(),
            .value = double(m_model.start()) / 1000.0,
            .min = 0,
            .max = kPlayForMaxSeconds,
            .divisions = kPlayForDivisions,
            // A song that plays in full reads its own length, never the start it does not use.
            .format = [this](double seconds) { return playForText(secondsToMs(seconds), m_model.duration(), m_songMs); },
            .onChanged =
                [this](double seconds) {
                    m_model.dragStart(seconds);
                    refresh();
                },
            .onChangeEnd = [this](double seconds) { commitStart(seconds); },
            .onReset = m_model.startOverridden() ? std::function<void()>([this] { resetStart(); }) : nullptr,
        });
        // The label is made from the duration too, so it changes during the drag, when onChanged
        // calls refresh().
        m_fade->setConfig({
            .label = fadeOutLabel(m_model.duration()),
            .value = double(m_model.duration()) / 1000.0,
            .min = 0,
            .max = kFadeOutMaxSeconds,
            .divisions = kFadeOutDivisions,
            .format = [](double seconds) { return fadeSecondsText(seconds); },
            .onChanged =
                [this](double seconds) {
                    m_model.dragDuration(seconds);
                    refresh();
                },
            .onChangeEnd = [this](double seconds) { commitDuration(seconds); },
            .onReset = m_model.durationOverridden() ? std::function<void()>([this] { resetDuration(); }) : nullptr,
        });
    }

    // Stores the released value in the model before sending, so the slider stays there while the
    // room has yet to answer. Only the start is set in the change; an override of the duration is
    // not touched. A failed send reverts the start alone.
    void commitStart(double seconds)
    {
        m_model.dragStart(seconds);
        if (!m_send({.fadeStartAtMs = secondsToMs(seconds)}))
            m_model.revertStart();
        refresh();
    }

    // Mirrors commitStart() for the other field: the change carries just the duration, and a
    // failure leaves the start's local value in place.
    void commitDuration(double seconds)
    {
        m_model.dragDuration(seconds);
        if (!m_send({.fadeDurationMs = secondsToMs(seconds)}))
            m_model.revertDuration();
        refresh();
    }

    // Sends a clear flag, not the room's current number. Sending the number would give the song a
    // value of its own again instead of letting it follow the room's default.
    void resetStart()
    {
        m_model.resetStart();
        if (!m_send({.clearFadeStart = true}))
            m_model.revertStart();
        refresh();
    }

    // Clears the duration only; a start of the song's own survives, and the badge then still
    // depends on it through custom().
    void resetDuration()
    {
        m_model.resetDuration();
        if (!m_send({.clearFadeDuration = true}))
            m_model.revertDuration();
        refresh();
    }

    FadeOverrideModel m_model;
    // Empty when the item has no track or the track's length is unknown. It is used for the play
    // length's text and does not limit the slider.
    std::optional<std::int64_t> m_songMs;
    Send m_send;
    ui::OverrideBadge* m_badge;
    QLabel* m_note;
    ui::LabeledSlider* m_playFor;
    ui::LabeledSlider* m_fade;
};

// ---- Speed ----

class SpeedOverrideSection final : public QWidget {
public:
    using Send = std::function<bool(double speed)>;

    // The tempo row is set up after the slider is in the column, so it lands below it, and before
    // refresh(), which passes the row its speed.
    SpeedOverrideSection(const QueueItem& item, Scheduler& scheduler, Send send, QWidget* parent)
        : QWidget(parent)
        , m_scheduler(scheduler)
        , m_model(item.speedMultiplier())
        , m_send(std::move(send))
    {
        setObjectName(QStringLiteral("speedOverrideSection"));
        const ui::AppTheme& theme = ui::themeOf(parent);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(6);
        m_badge = new ui::OverrideBadge(false, this);
        m_column->addLayout(
            sectionHeading(sectionGlyph(ui::icons::kSpeed, kSectionIconSize, theme.accent.accentText, this), AppLocalizations::queueSpeed(), m_badge, this));
        m_note = sectionNote(QStringLiteral("speedNote"), this);
        m_column->addWidget(m_note);
        m_column->addSpacing(4);
        m_slider = new ui::LabeledSlider(scheduler, {}, this);
        m_slider->setObjectName(QStringLiteral("speedSlider"));
        m_column->addWidget(m_slider);
        setTempo(targetTempoOf(item));
        refresh();
    }

    // The model has to follow the item first: setTempo() may create the row, and the row starts
    // from the model's local speed.
    void setItem(const QueueItem& item)
    {
        m_model.follow(item.speedMultiplier());
        setTempo(targetTempoOf(item));
        refresh();
    }

private:
    // Keeps the row in line with the song's target tempo: none removes it, a first one creates it,
    // and a further one updates the row already there.
    void setTempo(std::optional<double> tempo)
    {
        if (!tempo) {
            // Deleting the widget also takes it out of the layout, and deleting null does nothing.
            // The pointer must be cleared, as refresh() and the next setTempo() test it.
            delete m_row;
            m_row = nullptr;
            return;
        }
        if (m_row) {
            m_row->setTempo(*tempo);
            return;
        }
        // The row drives the same model as the slider, so moving either one moves the other
        // through refresh(). Its second callback commits the model's local speed, which is the
        // last one dragged.
        m_row = new QueueTargetTempoRow(
            m_scheduler, *tempo, m_model.local(),
            [this](double speed) {
                m_model.drag(speed);
                refresh();
            },
            [this] { commit(m_model.local()); }, this);
        m_column->addWidget(m_row);
    }

    // Paints the badge, the note, the slider and, if present, the row from the one model. The
    // slider gets a clamped speed so that it stays within its range, while the row gets the
    // model's speed as it is.
    void refresh()
    {
        m_badge->setCustom(m_model.custom());
        m_note->setText(speedNote(m_model.custom()));
        m_slider->setConfig({
            .label = AppLocalizations::queueSpeed(),
            .value = clampSpeed(m_model.local()),
            .min = kMinSpeed,
            .max = kMaxSpeed,
            .divisions = kSpeedDivisions,
            .format = [](double speed) { return formatSpeedMultiplier(speed); },
            .onChanged =
                [this](double speed) {
                    // Rounded to two decimals both here and at the release, so the speed seen
                    // during the drag is the one sent: 1.234 becomes 1.23 in both.
                    m_model.drag(roundSpeedToHundredths(speed));
                    refresh();
                },
            .onChangeEnd = [this](double speed) { commit(roundSpeedToHundredths(speed)); },
            .onReset = m_model.custom() ? std::function<void()>([this] { reset(); }) : nullptr,
        });
        if (m_row)
            m_row->setSpeed(m_model.local());
    }

    // Reached from the slider and from the tempo row. The speed goes into the model first, so that
    // the display holds it after the send; on failure revert() undoes that before the repaint.
    void commit(double speed)
    {
        m_model.drag(speed);
        if (!m_send(speed))
            m_model.revert();
        refresh();
    }

    // Speed has no clear flag like the fade's: normal speed is sent as the value 1.0.
    void reset()
    {
        m_model.reset();
        if (!m_send(1.0))
            m_model.revert();
        refresh();
    }

    // Kept because the tempo row is created later than the constructor, whenever a song first has
    // a target tempo.
    Scheduler& m_scheduler;
    SpeedOverrideModel m_model;
    Send m_send;
    QVBoxLayout* m_column;
    ui::OverrideBadge* m_badge;
    QLabel* m_note;
    ui::LabeledSlider* m_slider;
    // Null while the song has no target tempo; each use outside setTempo() has to check it.
    QueueTargetTempoRow* m_row = nullptr;
};

// ---- Caveat ----

class SourceCaveat final : public QWidget {
public:
    // The margins leave room between the text and the edge of the box that paintEvent() draws.
    explicit SourceCaveat(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sourceCaveat"));
        const ui::AppTheme& theme = ui::themeOf(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(sectionGlyph(ui::icons::kInfoOutline, 18, theme.colors.onSurfaceVariant, this), 0, Qt::AlignTop);
        m_text = sheetLabel(QString(), theme.text.bodySmall, theme.colors.onSurfaceVariant, this, true);
        m_text->setObjectName(QStringLiteral("sourceCaveatText"));
        row->addWidget(m_text, 1);
    }

    // Without a caveat the whole widget is hidden, not just its text, so no empty box is painted
    // and the column closes up.
    void setTrack(const protocol::Track& track)
    {
        const std::optional<QString> caveat = sourceCaveatOf(track);
        m_text->setText(caveat.value_or(QString()));
        setVisible(caveat.has_value());
    }

protected:
    // Draws the rounded background by hand. Qt paints child widgets after their parent, so the
    // icon and text appear on top of it.
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHighest));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QLabel* m_text;
};

// ---- The sheet ----

class QueueItemSettingsSheet final : public LiveSettingsSheet {
public:
    // Creates only the column. The sections need a song and the room's defaults, so they wait for
    // the first build().
    QueueItemSettingsSheet(const QueueSettingsServices& services, std::string itemId)
        : LiveSettingsSheet(services, QStringLiteral("queueItemSettingsSheet"), AppLocalizations::queueSongSettings())
        , m_id(std::move(itemId))
    {
        m_column = new QVBoxLayout(content());
        m_column->setContentsMargins(20, 4, 20, 16);
        m_column->setSpacing(14);
    }

private:
    // Worked out from the server URL at each use, so a changed server is taken up by the next
    // draw.
    QString httpBase() const { return wsUrlToHttpBase(m_services.serverUrl.value()); }

    // The cover's base address comes from the server URL, not the room, so a change of that URL
    // needs its own trigger to update the header.
    void attached() override { connect(&m_services.serverUrl, &StateHolder::changed, this, [this] { followRoom(); }); }
    // The entry is looked up by id in the current room, so a song that was moved in the queue is
    // still found.
    bool gone() const override { return !songEntryOf(m_services.room.value().get(), m_id); }

    // Dereferences the entry and the room's defaults without a check, so it must run only while
    // gone() is false and the room has its defaults.
    void showSubject() override
    {
        const protocol::Room* room = m_services.room.value().get();
        build(*songEntryOf(room, m_id), *room->queueDefaults());
    }

    // The first call creates the sections in the order they appear on the sheet; that call and
    // each later one then fill them. Keeping the widgets lets a section's model carry its local
    // value from one room update to the next. The item must have a track, which is dereferenced
    // below.
    void build(const QueueItem& item, const protocol::QueueDefaults& defaults)
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        // The header's pointer stands for the whole group: the sections are created together in
        // this block, so a new one belongs in here too.
        if (!m_header) {
            m_header = new SheetHeader(m_services.covers, content());
            m_column->addWidget(m_header);
            m_swap = new SwapSongSection(
                [this] {
                    // The sheet stays open; a redraw under the same id changes it in place.
                    report(m_services.connection.rerollRandomItem(m_id));
                },
                content());
            m_column->addWidget(m_swap);
            // The callback returns what report() says about the send, and the section relies on
            // that result to keep or revert its local value.
            m_fade = new FadeOverrideSection(
                item, defaults, m_services.scheduler,
                [this](const ConnectionController::FadeChange& change) { return report(m_services.connection.setQueueItemFade(m_id, change)); },
                content());
            m_column->addWidget(m_fade);
            auto* divider = new QWidget(content());
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(theme.colors.outlineVariant).name(QColor::HexArgb)));
            m_column->addWidget(divider);
            m_speed = new SpeedOverrideSection(
                item, m_services.scheduler, [this](double speed) { return report(m_services.connection.setQueueItemSpeed(m_id, speed)); },
                content());
            m_column->addWidget(m_speed);
            m_caveat = new SourceCaveat(content());
            m_column->addWidget(m_caveat);
        }
        m_header->setSong(*item.track(), httpBase());
        // Only an entry that came from a random pick has a source to draw from again; for other
        // songs the row is hidden and its text left as it was.
        m_swap->setVisible(item.randomSource() != nullptr);
        if (item.randomSource())
            m_swap->setSource(*item.randomSource());
        m_fade->setItem(item, defaults);
        m_speed->setItem(item);
        m_caveat->setTrack(*item.track());
    }

    // The id is stored instead of the item, because each draw takes the item afresh from the room.
    std::string m_id;
    QVBoxLayout* m_column;
    SheetHeader* m_header = nullptr;
    SwapSongSection* m_swap = nullptr;
    FadeOverrideSection* m_fade = nullptr;
    SpeedOverrideSection* m_speed = nullptr;
    SourceCaveat* m_caveat = nullptr;
};

} // namespace

// The item is needed only during this call: its id is copied into the factory along with the
// services, so the caller's item may go away while the sheet is open.
QCoro::Task<> showQueueItemSettingsSheet(QWidget* context, QueueSettingsServices inputs, const protocol::QueueItem& item)
{
    return runLiveSettingsSheet(context, [inputs, id = item.id()] { return new QueueItemSettingsSheet(inputs, id); });
}

} // namespace fc::screens
