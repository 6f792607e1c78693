/*
 * Builds the sheet body once in attached(), then keeps it in step with the room by writing new
 * values into the same widgets. readSubject() takes a fresh summary of the round into m_shown,
 * showSubject() hands its two lengths to m_music and m_break, and refresh() draws everything from
 * those three. The slider callbacks change only m_music or m_break and then call refresh(), so a
 * drag and a room change end in the same drawing code. showRoundSettingsSheet() is the way in: it
 * passes the sheet runner a factory that makes the sheet.
 */
#include "screens/queue/settings/round_settings_sheet.h"

#include "l10n/app_localizations.h"
#include "screens/queue/settings/queue_settings_rules.h"
#include "screens/queue/settings/queue_sheet_frame.h"
#include "ui/components/icons.h"
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QBoxLayout>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// The room stays the source of truth: m_shown is a snapshot of it, and m_music and m_break hold
// what the sliders display in between. Lengths are kept in milliseconds, while the sliders work in
// seconds.
class RoundSettingsSheet final : public LiveSettingsSheet {
public:
    RoundSettingsSheet(const QueueSettingsServices& services, std::string roundInstanceId)
        : LiveSettingsSheet(services, QStringLiteral("roundSettingsSheet"), AppLocalizations::roundSettingsSheet())
        , m_id(std::move(roundInstanceId))
    {
    }

private:
    // Built once the sheet is in its window, so it paints with the window's theme.
    void attached() override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QWidget* body = content();
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(20, 4, 20, 16);
        column->setSpacing(0);

        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        auto* icon = new QLabel(QString(QChar(ui::icons::kFormatListNumbered)), body);
        QFont iconFont(QStringLiteral("Material Icons"));
        iconFont.setPixelSize(22);
        icon->setFont(iconFont);
        icon->setFixedSize(22, 22);
        setLabelColor(icon, theme.accent.accentText);
        header->addWidget(icon, 0, Qt::AlignTop);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        m_title = new ui::ElidedLabel(body);
        m_title->setObjectName(QStringLiteral("roundSettingsTitle"));
        ui::TextStyle titleStyle = theme.text.titleMedium;
        titleStyle.weight = 700;
        titleStyle.letterSpacing = -0.2;
        m_title->setFont(titleStyle.font());
        setLabelColor(m_title, theme.colors.onSurface);
        titles->addWidget(m_title);
        ui::TextStyle small = theme.text.bodySmall;
        small.tabularFigures = true;
        m_subtitle = sheetLabel(QString(), small, theme.colors.onSurfaceVariant, body);
        m_subtitle->setObjectName(QStringLiteral("roundSettingsSubtitle"));
        titles->addWidget(m_subtitle);
        // The stretch of 1 gives the titles all the width the 22 px icon leaves, so a long round
        // name is elided inside that space.
        header->addLayout(titles, 1);
        column->addLayout(header);

        column->addSpacing(8);
        auto* note = sheetLabel(AppLocalizations::roundSettingsNote(), theme.text.bodySmall, theme.colors.onSurfaceVariant, body, true);
        note->setObjectName(QStringLiteral("roundSettingsNote"));
        column->addWidget(note);
        column->addSpacing(14);

        m_musicBlock = new QWidget(body);
        auto* music = new QVBoxLayout(m_musicBlock);
        music->setContentsMargins(0, 0, 0, 0);
        music->setSpacing(2);
        // The slider starts with an empty config; refresh() supplies its label, range, value and
        // callbacks, so it must run before the slider is of use.
        m_musicSlider = new ui::LabeledSlider(m_services.scheduler, {}, m_musicBlock);
        m_musicSlider->setObjectName(QStringLiteral("roundMusicSlider"));
        music->addWidget(m_musicSlider);
        music->addWidget(hint(AppLocalizations::roundMusicLengthHint(), m_musicBlock));
        column->addWidget(m_musicBlock);

        m_breakBlock = new QWidget(body);
        auto* breaks = new QVBoxLayout(m_breakBlock);
        // The 16 px gap above the breaks belongs to the block itself, so it disappears together
        // with the block when refresh() hides it.
        breaks->setContentsMargins(0, 16, 0, 0);
        breaks->setSpacing(2);
        m_breakSlider = new ui::LabeledSlider(m_services.scheduler, {}, m_breakBlock);
        m_breakSlider->setObjectName(QStringLiteral("roundBreakSlider"));
        breaks->addWidget(m_breakSlider);
        breaks->addWidget(hint(AppLocalizations::roundBreakLengthHint(), m_breakBlock));
        column->addWidget(m_breakBlock);
    }

    QLabel* hint(const QString& text, QWidget* parent)
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        return sheetLabel(text, theme.text.bodySmall, ui::withOpacity(theme.colors.onSurfaceVariant, 0.8), parent, true);
    }

    // Looks the round up anew at each call and keeps no pointer into the room. The result is empty
    // without a room, and also when roundSettingsOf() finds nothing for m_id.
    std::optional<RoundSettingsSummary> summary() const
    {
        const protocol::Room* room = m_services.room.value().get();
        return room ? roundSettingsOf(room->queue(), m_id) : std::nullopt;
    }

    // Asks the room itself rather than m_shown, which may be older than the queue.
    bool gone() const override { return !summary().has_value(); }

    bool readSubject() override
    {
        // The snapshot is replaced even when the round is missing, so refresh() and the callbacks
        // must expect m_shown to be empty.
        m_shown = summary();
        return m_shown.has_value();
    }

    // Dereferences m_shown unchecked, so it may only run after readSubject() has returned true.
    void showSubject() override
    {
        // The lengths must be handed over before refresh(), which takes the slider positions from
        // local() and not from m_shown.
        m_music.follow(m_shown->musicMs);
        m_break.follow(m_shown->breakMs);
        refresh();
    }

    void refresh()
    {
        // A slider callback can call this after the round has gone; the widgets then keep what
        // they last showed.
        if (!m_shown)
            return;
        m_title->setFullText(m_shown->name);
        m_subtitle->setText(roundSettingsSubtitle(*m_shown));
        const auto format = [](double seconds) { return formatDurationSec(seconds); };
        // A round without a music length hides the whole block, hint included. The slider is still
        // configured below, so it is ready when a length appears.
        m_musicBlock->setVisible(m_shown->musicMs.has_value());
        // The config is rebuilt at each refresh because label and value change with the drag.
        // Milliseconds become seconds here: a local value of 95000 puts the slider at 95.0.
        m_musicSlider->setConfig({
            .label = m_music.showsVaries(m_shown->musicVaries) ? AppLocalizations::roundMusicLengthVaries()
                                                               : AppLocalizations::roundMusicLength(),
            .value = double(m_music.local()) / 1000.0,
            .min = 0,
            .max = kRoundMusicMaxSeconds,
            .divisions = kRoundMusicDivisions,
            .format = format,
            .onChanged =
                [this](double seconds) {
                    // Dragging moves only the local value and sends nothing. The refresh redraws
                    // label and slider, while title and subtitle still come from the unchanged
                    // m_shown.
                    m_music.drag(seconds);
                    refresh();
                },
            .onChangeEnd =
                [this](double seconds) {
                    const std::int64_t ms = m_music.release(seconds);
                    // updateRound() takes the break length before the music length; the empty one
                    // is the length that did not move. If report() returns false, the slider goes
                    // back to the snapshot's length, or to none if the round has vanished
                    // meanwhile.
                    if (!report(m_services.connection.updateRound(m_id, std::nullopt, ms)))
                        m_music.revert(m_shown ? m_shown->musicMs : std::nullopt);
                    refresh();
                },
        });
        // Independent of the music block: a round can show one slider, both or neither.
        m_breakBlock->setVisible(m_shown->breakMs.has_value());
        m_breakSlider->setConfig({
            .label = m_break.showsVaries(m_shown->breakVaries) ? AppLocalizations::roundBreakLengthVaries()
                                                               : AppLocalizations::roundBreakLength(),
            .value = double(m_break.local()) / 1000.0,
            .min = 0,
            .max = kRoundBreakMaxSeconds,
            .divisions = kRoundBreakDivisions,
            .format = format,
            .onChanged =
                [this](double seconds) {
                    m_break.drag(seconds);
                    refresh();
                },
            .onChangeEnd =
                [this](double seconds) {
                    const std::int64_t ms = m_break.release(seconds);
                    // Here the length goes in the first place, the break's, and the music length
                    // stays empty. Swapping the two would compile, as both are optional lengths,
                    // but would change the wrong one.
                    if (!report(m_services.connection.updateRound(m_id, ms, std::nullopt)))
                        m_break.revert(m_shown ? m_shown->breakMs : std::nullopt);
                    refresh();
                },
        });
    }

    std::string m_id;
    std::optional<RoundSettingsSummary> m_shown;
    RoundLengthSlider m_music{kRoundDefaultMusicMs};
    RoundLengthSlider m_break{0};
    ui::ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_musicBlock = nullptr;
    QWidget* m_breakBlock = nullptr;
    ui::LabeledSlider* m_musicSlider = nullptr;
    ui::LabeledSlider* m_breakSlider = nullptr;
};

} // namespace

QCoro::Task<> showRoundSettingsSheet(QWidget* context, QueueSettingsServices inputs, std::string roundInstanceId)
{
    // This is a plain function that returns a task, so its parameters may be gone before the
    // factory runs; services and id are therefore captured by value. The sheet gets its own copy
    // of the id.
    return runLiveSettingsSheet(context, [inputs, id = std::move(roundInstanceId)] { return new RoundSettingsSheet(inputs, id); });
}

} // namespace fc::screens
