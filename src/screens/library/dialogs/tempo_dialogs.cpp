/*
 * Asks for a tempo in a modal dialog and hands the answer to the library's actions. A handler
 * checks the service and its song or folder, awaits a show function, and that one opens a dialog
 * in an overlay and waits for it to close. Three endings must stay apart: dismiss() gives no
 * result, close() with an invalid QVariant gives a result without a tempo, which clears the stored
 * value, and close() with a double gives a tempo to store. Until then the edited value lives in
 * the dialog alone.
 */
#include "screens/library/dialogs/tempo_dialogs.h"

#include "l10n/library_dialog_texts.h"
#include "screens/library/dialogs/library_dialog_parts.h"
#include "screens/library/dialogs/library_dialog_rules.h"
#include "screens/library/library_screen.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/settings/settling_slider.h"
#include "ui/components/theme_scope.h"
#include "util/library/bidi.h"
#include "util/library/track_ext.h"
#include "util/library/tempo.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace fc::screens {

using l10n::LibraryDialogTexts;
using protocol::Folder;
using protocol::Ptr;
using protocol::Track;

namespace {

// The result travels through the overlay as a double, or as an invalid value for "none".
std::optional<double> tempoOf(const QVariant& value)
{
    // A QVariant made from a double is valid even for 0.0, so the validity, not the number, tells
    // a cleared tempo from a set one.
    return value.isValid() ? std::optional(value.toDouble()) : std::nullopt;
}

// The text field holds the edited tempo: typing and tapping both write to it, and save() reads
// nothing else. Taps are kept in the dialog, so they start from none at the next opening.
class CorrectBpmDialog final : public DialogColumn {
public:
    // The song is read during construction and not kept, while the clock is kept by reference and
    // must outlive the dialog.
    CorrectBpmDialog(ui::ModalOverlay& route, const Clock& clock, const Track& song)
        : DialogColumn(route, LibraryDialogTexts::correctBpmTitle(QString::fromStdString(song.title())),
                       QStringLiteral("correctBpmDialog"))
        , m_clock(clock)
    {
        const ui::AppTheme& theme = ui::themeOf(&route);
        // The explanation quotes the detected tempo, while the field below starts from
        // sourceBpm(), so the two numbers can differ.
        const std::optional<double> detected = song.detectedBpm();
        addText(detected ? LibraryDialogTexts::correctBpmDetected(formatBpm(*detected)) : LibraryDialogTexts::correctBpmNoDetected(),
                QStringLiteral("correctBpmExplanation"));

        auto* label = new QLabel(LibraryDialogTexts::bpmField(), this);
        label->setFont(theme.text.labelMedium.font());
        label->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
        body()->addWidget(label);
        const std::optional<double> source = TrackCommon::sourceBpm(song);
        // Without a source tempo the field starts empty, and refresh() lets parsedBpm() decide
        // what that means for Save.
        m_field = new QLineEdit(source ? formatBpm(*source) : QString(), this);
        m_field->setObjectName(QStringLiteral("correctBpmField"));
        m_field->setAccessibleName(LibraryDialogTexts::bpmField());
        // The hint only suggests a keyboard layout for on-screen input; it rejects no text. The
        // check is parsedBpm()'s.
        m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ui::TextStyle mono = theme.text.bodyLarge;
        mono.family = ui::kMonoFamily;
        m_field->setFont(mono.font());
        label->setBuddy(m_field);
        body()->addWidget(m_field);
        auto* hint = new QLabel(LibraryDialogTexts::bpmRange(formatBpm(kMinBpm), formatBpm(kMaxBpm)), this);
        hint->setObjectName(QStringLiteral("correctBpmRange"));
        hint->setFont(theme.text.bodySmall.font());
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
        body()->addWidget(hint);

        m_tap = new QPushButton(this);
        m_tap->setObjectName(QStringLiteral("correctBpmTap"));
        m_tap->setProperty("variant", QStringLiteral("outlined"));
        m_tap->setMinimumHeight(56);
        m_tap->setIcon(ui::glyphIcon(ui::icons::kTouchApp, 20, theme.accent.accentText));
        body()->addWidget(m_tap);

        // Going back to the detected tempo is offered only while a manual one is stored, since
        // otherwise there is nothing to drop.
        if (song.manualBpm()) {
            auto* detectedButton = dialogButton(LibraryDialogTexts::useDetected(), QStringLiteral("correctBpmUseDetected"),
                                                DialogButtonStyle::text, this);
            // Closing with an invalid value is a real answer: showCorrectBpmDialog() turns it into
            // a result whose bpm is none. `this->` is needed because the constructor's parameter
            // `route` hides the method of that name.
            connect(detectedButton, &QPushButton::clicked, this, [this] { this->route().close(QVariant()); });
            addAction(detectedButton);
        }
        auto* cancel = dialogButton(LibraryDialogTexts::cancel(), QStringLiteral("correctBpmCancel"), DialogButtonStyle::text, this);
        // dismiss(), unlike close(QVariant()), leaves the stored tempo alone: the handler then
        // gets no result and sends nothing.
        connect(cancel, &QPushButton::clicked, this, [this] { this->route().dismiss(); });
        addAction(cancel);
        m_save = dialogButton(LibraryDialogTexts::save(), QStringLiteral("correctBpmSave"), DialogButtonStyle::filled, this);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        addAction(m_save);

        connect(m_field, &QLineEdit::textChanged, this, [this] { refresh(); });
        // Return in the field does not pass through the Save button, so its disabled state cannot
        // stop it; save() makes the check itself.
        connect(m_field, &QLineEdit::returnPressed, this, [this] { save(); });
        connect(m_tap, &QPushButton::clicked, this, [this] { tap(); });
        // The field got its first text before textChanged was connected, so the caption and Save's
        // state are set here by hand. Both buttons must exist by now.
        refresh();
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
    }

private:
    void save()
    {
        // Text that does not parse leaves the dialog open and unchanged, whichever way save() was
        // reached.
        if (const std::optional<double> bpm = parsedBpm(m_field->text()))
            route().close(QVariant(*bpm));
    }

    void tap()
    {
        // The cast comes before the multiplication so that the product is computed in 64 bits: a
        // clock count of 2500 becomes 2500000.
        const std::int64_t instantUs = std::int64_t(m_clock.now().count()) * 1000;
        // A tap that yields no tempo yet leaves the field's text, typed or tapped, as it is.
        if (const std::optional<double> bpm = m_taps.tap(instantUs))
            m_field->setText(formatBpm(*bpm));
        // Needed even after setText(): a steady beat can give the same text again, which emits no
        // textChanged, yet the tap count in the caption has gone up.
        refresh();
    }

    void refresh()
    {
        // One tap spans no interval, so counts 0 and 1 show the invitation; from the second tap on
        // the caption carries the count.
        const QString label = m_taps.count() < 2 ? LibraryDialogTexts::tapAlong() : LibraryDialogTexts::keepTapping(m_taps.count());
        m_tap->setText(label);
        // The accessible name is set along with the caption, or a screen reader would keep
        // announcing an old count.
        m_tap->setAccessibleName(label);
        m_save->setEnabled(parsedBpm(m_field->text()).has_value());
    }

    const Clock& m_clock;
    TapTempo m_taps;
    QLineEdit* m_field;
    QPushButton* m_tap;
    QPushButton* m_save;
};

// The target dialogs' shared body: the value, the −1 / slider / +1 row and the range's ends.
class TargetBpmDialog final : public DialogColumn {
public:
    // `start` is the value first shown and saved if nothing is touched; `hasTarget` only decides
    // whether Clear is offered.
    TargetBpmDialog(ui::ModalOverlay& route, Scheduler& scheduler, const QString& name, const QString& explanation, double start,
                    bool hasTarget)
        : DialogColumn(route, LibraryDialogTexts::targetBpmTitle(name), QStringLiteral("targetBpmDialog"))
        , m_value(start)
    {
        const ui::AppTheme& theme = ui::themeOf(&route);
        addText(explanation, QStringLiteral("targetBpmExplanation"));
        m_readout = new QLabel(this);
        m_readout->setObjectName(QStringLiteral("targetBpmValue"));
        m_readout->setTextFormat(Qt::PlainText);
        m_readout->setAlignment(Qt::AlignCenter);
        ui::TextStyle big = theme.text.headlineMedium;
        big.family = ui::kMonoFamily;
        big.weight = 700;
        m_readout->setFont(big.font());
        m_readout->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurface)));
        body()->addWidget(m_readout);

        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        m_minus = new ui::GlyphButton(ui::icons::kRemove, LibraryDialogTexts::minusOne(), ui::GlyphButtonLook::toolbar(), this);
        m_minus->setObjectName(QStringLiteral("targetBpmMinus"));
        row->addWidget(m_minus);
        // config() reads m_value, which the initializer list has already set, so the slider begins
        // at `start`.
        m_slider = new ui::LabeledSlider(scheduler, config(), this, ui::LabeledSliderLook::sheet);
        m_slider->setObjectName(QStringLiteral("targetBpmSlider"));
        // The slider's own label and readout would repeat the title and the large value above, so
        // both are hidden.
        m_slider->labelWidget()->hide();
        m_slider->readout()->hide();
        row->addWidget(m_slider, 1);
        m_plus = new ui::GlyphButton(ui::icons::kAdd, LibraryDialogTexts::plusOne(), ui::GlyphButtonLook::toolbar(), this);
        m_plus->setObjectName(QStringLiteral("targetBpmPlus"));
        row->addWidget(m_plus);
        body()->addLayout(row);
        auto* ends = new QHBoxLayout;
        for (const double end : {kMinTargetBpm, kMaxTargetBpm}) {
            auto* label = new QLabel(formatBpm(end), this);
            label->setFont(theme.text.bodySmall.font());
            label->setStyleSheet(QStringLiteral("color: %1;").arg(dialogCss(theme.colors.onSurfaceVariant)));
            // Comparing doubles for equality is exact here, since `end` is an unchanged copy of
            // one of the two constants.
            ends->addWidget(label, 0, end == kMinTargetBpm ? Qt::AlignLeft : Qt::AlignRight);
        }
        // The side margins bring the two labels in from the edges, where the row above has its
        // buttons.
        ends->setContentsMargins(52, 0, 52, 0);
        body()->addLayout(ends);

        // The step starts from m_value as it is at the click, and setValue() then moves the slider
        // along, since the slider did not cause this change.
        connect(m_minus, &QAbstractButton::clicked, this, [this] { setValue(nudgedTarget(m_value, -1)); });
        connect(m_plus, &QAbstractButton::clicked, this, [this] { setValue(nudgedTarget(m_value, +1)); });

        auto* cancel = dialogButton(LibraryDialogTexts::cancel(), QStringLiteral("targetBpmCancel"), DialogButtonStyle::text, this);
        connect(cancel, &QPushButton::clicked, this, [this] { this->route().dismiss(); });
        addAction(cancel);
        // Clear stands for "no target" and closes with an invalid value; it appears only when the
        // folder or song has a target to remove.
        if (hasTarget) {
            auto* clear = dialogButton(LibraryDialogTexts::clear(), QStringLiteral("targetBpmClear"), DialogButtonStyle::text, this);
            connect(clear, &QPushButton::clicked, this, [this] { this->route().close(QVariant()); });
            addAction(clear);
        }
        auto* save = dialogButton(LibraryDialogTexts::save(), QStringLiteral("targetBpmSave"), DialogButtonStyle::filled, this);
        // No parsing is needed as in the correct-BPM dialog: m_value is the start value, a nudged
        // one or a clamped slider value.
        connect(save, &QPushButton::clicked, this, [this] { this->route().close(QVariant(m_value)); });
        addAction(save);
        refresh();
    }

    double value() const { return m_value; }

private:
    // The rounding is for display. m_value keeps what it was given, and that is what Save returns.
    static QString valueText(double bpm) { return bidiIsolateValue(roundedBpm(bpm)); }

    // Builds the whole configuration from the current m_value, both for the first setup and for
    // moving the slider later.
    ui::LabeledSliderConfig config()
    {
        // The number of divisions equals the width of the range, so a step is 1 BPM: a range 60
        // wide would get 60 divisions. onChanged passes false so that the slider is not configured
        // again from within its own report.
        return {.label = LibraryDialogTexts::targetBpm(),
                .value = m_value,
                .min = kMinTargetBpm,
                .max = kMaxTargetBpm,
                .divisions = int(kMaxTargetBpm - kMinTargetBpm),
                .format = [](double bpm) { return valueText(bpm); },
                .onChanged = [this](double bpm) { setValue(clampTargetBpm(bpm), false); }};
    }

    void setValue(double value, bool moveSlider = true)
    {
        // Stored before config() runs, because config() takes the slider's position from m_value.
        m_value = value;
        if (moveSlider)
            m_slider->setConfig(config());
        refresh();
    }

    void refresh() { m_readout->setText(valueText(m_value)); }

    double m_value;
    QLabel* m_readout;
    ui::GlyphButton* m_minus;
    ui::GlyphButton* m_plus;
    ui::LabeledSlider* m_slider;
};

// Shared ending of both target dialogs. A dialog that could not be opened and one that was
// dismissed both give nothing, so callers need a single test.
QCoro::Task<std::optional<TargetBpmResult>> awaitTarget(ui::ModalOverlay* overlay)
{
    if (!overlay)
        co_return std::nullopt;
    const std::optional<QVariant> value = co_await overlay->closed();
    // The outer optional tells only whether the dialog was dismissed. An invalid QVariant inside
    // it still passes this test.
    if (!value)
        co_return std::nullopt;
    // close(QVariant(120.0)) becomes a result with 120, close(QVariant()) a result whose bpm is
    // none.
    co_return TargetBpmResult{tempoOf(*value)};
}

} // namespace

// The song is held by value, which keeps it alive while the coroutine waits; `clock` is a
// reference and must stay valid until the dialog has closed.
QCoro::Task<std::optional<CorrectBpmResult>> showCorrectBpmDialog(QWidget* context, const Clock& clock, Ptr<Track> song)
{
    if (!song)
        co_return std::nullopt;
    ui::ModalOverlay* overlay =
        openLibraryDialog(context, [&](ui::ModalOverlay& route) { return new CorrectBpmDialog(route, clock, *song); });
    if (!overlay)
        co_return std::nullopt;
    const std::optional<QVariant> value = co_await overlay->closed();
    if (!value)
        co_return std::nullopt;
    co_return CorrectBpmResult{tempoOf(*value)};
}

QCoro::Task<std::optional<TargetBpmResult>> showFolderTargetBpmDialog(QWidget* context, Scheduler& scheduler, Ptr<Folder> folder)
{
    if (!folder)
        co_return std::nullopt;
    // The start value and the presence of a target are read once, as the dialog opens; later
    // changes to the folder do not reach it.
    ui::ModalOverlay* overlay = openLibraryDialog(context, [&](ui::ModalOverlay& route) {
        return new TargetBpmDialog(route, scheduler, QString::fromStdString(folder->name()), LibraryDialogTexts::folderTargetExplanation(),
                                   folderTargetStart(*folder), folder->targetBpm().has_value());
    });
    co_return co_await awaitTarget(overlay);
}

QCoro::Task<std::optional<TargetBpmResult>> showTrackTargetBpmDialog(QWidget* context, Scheduler& scheduler, Ptr<Track> song)
{
    if (!song)
        co_return std::nullopt;
    const std::optional<double> source = TrackCommon::sourceBpm(*song);
    // The source tempo shapes the explanation alone; the slider's start comes from
    // trackTargetStart().
    const QString explanation = source ? LibraryDialogTexts::trackTargetExplanation(QString::number(roundedBpm(*source)))
                                       : LibraryDialogTexts::trackTargetNoTempo();
    ui::ModalOverlay* overlay = openLibraryDialog(context, [&](ui::ModalOverlay& route) {
        return new TargetBpmDialog(route, scheduler, QString::fromStdString(song->title()), explanation, trackTargetStart(*song),
                                   song->targetBpm().has_value());
    });
    co_return co_await awaitTarget(overlay);
}

QCoro::Task<> correctTrackBpm(LibraryScreen& screen, Ptr<Track> song)
{
    if (!screen.api() || !song)
        co_return;
    // The screen can be destroyed while the dialog is open, which would leave the `screen`
    // reference dangling. After the co_await only the guard may be used.
    const QPointer<LibraryScreen> guard(&screen);
    const std::optional<CorrectBpmResult> result = co_await showCorrectBpmDialog(&screen, screen.inputs().actions.clock, song);
    if (!result || !guard)
        co_return;
    // An empty bpm is passed on as it is, since it is the request to drop the manual tempo.
    co_await guard->actions().correctTrackBpm(song->id(), result->bpm);
}

QCoro::Task<> setTrackTargetBpm(LibraryScreen& screen, Ptr<Track> song)
{
    // Checked before the dialog opens, so the user is not asked for a value that could not be
    // sent.
    if (!screen.api() || !song)
        co_return;
    const QPointer<LibraryScreen> guard(&screen);
    const std::optional<TargetBpmResult> result = co_await showTrackTargetBpmDialog(&screen, screen.inputs().playlists.scheduler, song);
    // Only a dismissed dialog or a vanished screen stops here; a result without a tempo goes on
    // and clears the target.
    if (!result || !guard)
        co_return;
    co_await guard->actions().setTrackTargetBpm(song->id(), result->bpm);
}

QCoro::Task<> setFolderTargetBpm(LibraryScreen& screen, Ptr<Folder> folder)
{
    if (!screen.api() || !folder)
        co_return;
    // Same guard as in the song handlers: the wait below can outlast the screen.
    const QPointer<LibraryScreen> guard(&screen);
    const std::optional<TargetBpmResult> result =
        co_await showFolderTargetBpmDialog(&screen, screen.inputs().playlists.scheduler, folder);
    if (!result || !guard)
        co_return;
    co_await guard->actions().setFolderTargetBpm(folder->id(), result->bpm);
}

} // namespace fc::screens
