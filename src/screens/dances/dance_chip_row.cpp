#include "screens/dances/dance_chip_row.h"

#include "l10n/app_localizations.h"
#include "screens/dances/dance_sheets.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/notices.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QBoxLayout>
#include <QLabel>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;

constexpr int kRowTopGap = 16;

ui::SnackBarOptions errorNotice()
{
    ui::SnackBarOptions options;
    options.tone = ui::AppToast::error;
    return options;
}

// Devices without haptics (every desktop this runs on) only note the tap.
void lightHapticTap() { log::line(QStringLiteral("[haptic] light tap")); }

// ---- the handlers -------------------------------------------------------------------------------

QCoro::Task<bool> playDance(QPointer<QWidget> row, DanceRowInputs in, DanceChoice choice, std::optional<std::string> ownerId,
                            bool playNow = false)
{
    const QString name = danceFolderName(choice);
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
    const QString name = danceFolderName(choice);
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

} // namespace

DanceLibrary watchDanceLibrary(const DanceRowInputs& inputs)
{
    const auto& user = inputs.connection.value().user();
    const std::optional<std::string> userId = user ? std::optional(user->id()) : std::nullopt;
    const auto& viewed = inputs.viewedLibrary.value();
    return danceLibraryOf(userId, inputs.viewedOwner.value(), viewed ? *viewed : std::nullopt, inputs.library.value());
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
    m_header->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurfaceVariant).name(QColor::HexArgb)));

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
