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
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;

constexpr int kRowTopGap = 16;
// The chips made at first, and then at a time as the strip nears the last one made: a library of
// thousands of top-level folders has a chip for each, and making them all held the window for
// seconds. The first ones fill the widest strip and hold the dances of most libraries.
constexpr std::size_t kChipsAtFirst = 16;
constexpr std::size_t kChipsAtATime = 8;

// Whether a library's choices are worth a worker (several thousand folders and songs).
bool choicesOnWorker(const protocol::Library& library)
{
    return library.folders().size() + library.tracks().size() >= 4000;
}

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
    connect(m_strip, &FadingStrip::nearEnd, this, &DanceChipRow::makeMoreLater);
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
    if (m_preparing && next == *m_preparing)
        return; // its choices are under way
    if (m_built && next == m_shown && !m_preparing)
        return;
    const std::uint64_t asked = ++m_asked;
    m_preparing.reset();
    DanceChoices made = next.library ? madeDanceChoices(next.library) : nullptr;
    if (made || !next.library || !choicesOnWorker(*next.library)) {
        show(std::move(next), made ? std::move(made) : danceChoicesFor(next.library));
        return;
    }
    // Tens of thousands of songs take the choices tens of milliseconds: they are made on a worker,
    // and the row shows what it showed until then.
    m_preparing = next;
    if (!m_built) // the start form offers nothing until its chips are there
        m_body->setVisible(m_mode != DanceChipMode::start);
    // A watcher reports on a later turn even when the worker is done before it is watched.
    const protocol::Ptr<protocol::Library> library = next.library;
    auto* watcher = new QFutureWatcher<DanceChoices>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, asked, next = std::move(next)]() mutable {
        watcher->deleteLater();
        if (asked != m_asked)
            return; // a newer library was asked for meanwhile
        m_preparing.reset();
        show(std::move(next), watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([library] { return danceChoicesFor(library); }));
}

void DanceChipRow::show(DanceLibrary library, DanceChoices choices)
{
    if (library.ownerId != m_shown.ownerId)
        m_made = 0; // another library starts with its first chips
    m_shown = std::move(library);
    m_choices = std::move(choices);
    m_built = true;
    placeChips();
    // The start form with nothing to offer takes no room at all.
    const bool hidden = (!m_choices || m_choices->empty()) && m_mode == DanceChipMode::start;
    m_body->setVisible(!hidden);
    updateGeometry();
}

DanceChip* DanceChipRow::makeChip(const DanceChoice& choice)
{
    auto* chip = new DanceChip(m_in.dances.scheduler, choice, m_strip->widget());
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
    return chip;
}

void DanceChipRow::placeChips()
{
    // Chips keep their landing marks across library values: they are found again by folder id. The
    // first choices have chips, as many as were made before and at least the first few.
    const std::size_t total = m_choices ? m_choices->size() : 0;
    m_made = std::min(total, std::max(m_made, kChipsAtFirst));
    std::vector<DanceChip*> order;
    std::unordered_map<std::string, QPointer<DanceChip>> kept;
    order.reserve(m_made);
    kept.reserve(m_made);
    for (std::size_t i = 0; i < m_made; ++i) {
        const DanceChoice& choice = (*m_choices)[i];
        const std::string& id = choice.folder->id();
        DanceChip* chip = nullptr;
        if (const auto found = m_chips.find(id); found != m_chips.end() && found->second) {
            chip = found->second;
            chip->tapPart()->setChoice(choice);
            m_chips.erase(found);
        } else {
            chip = makeChip(choice);
        }
        order.push_back(chip);
        kept.emplace(id, chip);
    }
    QHBoxLayout* strip = m_strip->chips();
    for (auto& [id, chip] : m_chips) {
        if (!chip)
            continue;
        strip->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips = std::move(kept);

    // The strip's chips now, in their order, after the Break chip.
    const int first = m_breakChip ? 1 : 0;
    std::unordered_map<const DanceChip*, std::size_t> placeOf;
    for (int i = first; i < strip->count(); ++i) {
        if (auto* chip = qobject_cast<DanceChip*>(strip->itemAt(i)->widget()))
            placeOf.emplace(chip, placeOf.size());
    }
    std::vector<std::optional<std::size_t>> places;
    places.reserve(order.size());
    for (const DanceChip* chip : order) {
        const auto found = placeOf.find(chip);
        places.push_back(found != placeOf.end() ? std::optional(found->second) : std::nullopt);
    }
    const std::vector<bool> stays = keptInPlace(places);
    const bool moves = std::find(stays.begin(), stays.end(), false) != stays.end();
    if (!moves)
        return;
    // Those that move are taken out first; then the strip holds the chips that stay, in order, and
    // each other one is put in at its place from the first on. Showing a chip in a shown strip lays
    // the whole strip out again: the strip is laid out once, after all of them.
    strip->setEnabled(false);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (!stays[i] && places[i])
            strip->removeWidget(order[i]);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (stays[i])
            continue;
        strip->insertWidget(first + int(i), order[i]);
        order[i]->show();
    }
    strip->setEnabled(true);
    strip->invalidate();
    // Tab goes through the chips in their order: a chip made later joins the window's focus chain
    // at its end.
    QWidget* previous = m_breakChip;
    for (DanceChip* chip : order) {
        if (previous)
            QWidget::setTabOrder(previous, chip->tapPart());
        QWidget::setTabOrder(chip->tapPart(), chip->moreButton());
        previous = chip->moreButton();
    }
}

void DanceChipRow::makeMoreLater()
{
    if (m_moreLater || !m_choices || m_made >= m_choices->size())
        return;
    // On the next turn: the strip is told it nears its end while it is being laid out.
    m_moreLater = true;
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    QTimer::singleShot(0, this, [this] {
        m_moreLater = false;
        if (!m_choices || m_made >= m_choices->size())
            return;
        m_made += kChipsAtATime;
        placeChips();
    });
}

} // namespace fc::screens
