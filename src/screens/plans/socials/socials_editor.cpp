/*
 * Builds the pane from widgets made for one value of the social and thrown away for the next. The
 * header and the dance list are replaced separately: a room change or the busy flag concerns the
 * header, while setSocial renews both. User actions run as detached coroutines that send a request
 * and leave m_social as it is, so a result shows once setSocial brings the next value. A widget
 * can be destroyed while its coroutine waits, so the code holds a QPointer to it and tests that
 * before touching members again. Focus is handed from old widgets to new ones around each
 * replacement.
 */
#include "screens/plans/socials/socials_editor.h"

#include "l10n/app_localizations.h"
#include "l10n/message_format.h"
#include "l10n/social_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/plan_queue_button.h"
#include "screens/plans/socials/socials_actions.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/app_pill.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/retire_widget.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/plan/plan_controls.h"
#include "util/detached_task.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <set>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::SocialTexts;
using protocol::Ptr;
using protocol::SocialSlot;
using protocol::SocialTemplate;

namespace {

// The value travels through the menu as an int in a QVariant and is cast back in openMenu. The
// numbers stay within one run of the menu, so the order of the names here is free to change.
enum class SocialDanceAction { changeSongs, rename, remove };

} // namespace

// ---- a dance row ----

SocialDanceRow::SocialDanceRow(SocialEditorInputs inputs, Ptr<SocialTemplate> social, Ptr<SocialSlot> slot, QWidget* parent)
    : QFrame(parent)
    , m_inputs(inputs)
    , m_social(std::move(social))
    , m_slot(std::move(slot))
{
    // focusAddedDance finds the row by this name: a slot with id "7" gives "dance-7". Change the
    // prefix in both places or an added dance no longer gets the focus.
    setObjectName(QStringLiteral("dance-") + QString::fromStdString(m_slot->id()));
    ui::setAccessiblePressable(this); // pressed, it opens its settings as a click does
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_label = new QLabel(this);
    // The label is a name somebody typed, so it is shown literally: a dance called "<b>Tango</b>"
    // keeps its angle brackets. The summary below needs rich text for its icon and colours.
    m_label->setTextFormat(Qt::PlainText);
    ui::TextStyle title = theme.text.titleMedium;
    title.weight = 700;
    m_label->setFont(title.font());
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("danceSummary"));
    m_summary->setTextFormat(Qt::RichText);
    m_summary->setWordWrap(true);
    m_summary->setFont(theme.textStyles ? theme.textStyles->tabularSmall.font() : theme.text.bodySmall.font());
    m_summary->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSurfaceVariant)));
    m_error = new QLabel(SocialTexts::danceUnplayable(), this);
    m_error->setObjectName(QStringLiteral("danceUnplayable"));
    m_error->setWordWrap(true);
    m_error->setFont(theme.text.bodySmall.font());
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.error)));
    texts->addWidget(m_label);
    texts->addWidget(m_summary);
    texts->addWidget(m_error);
    row->addLayout(texts, 1);
    m_settings = new ui::GlyphButton(socialIcons::kTune, SocialTexts::danceSettings(), 22, this);
    m_settings->setObjectName(QStringLiteral("danceSettingsButton"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] { openSettings(); });
    m_menu = new ui::GlyphButton(socialIcons::kMoreVert, AppLocalizations::roundDanceActions(QString::fromStdString(m_slot->label())), 22,
                                 this);
    m_menu->setObjectName(QStringLiteral("danceMenuButton"));
    connect(m_menu, &QAbstractButton::clicked, this, [this] { startDetached(openMenu(), QStringLiteral("social dance menu")); });
    row->addWidget(m_settings, 0, Qt::AlignVCenter);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
    // Whether a dance can be played depends on the library and the playlists as well as on the
    // slot, so a row made before they are loaded corrects its summary and error line when they
    // change.
    connect(&m_inputs.plans.library, &StateHolder::changed, this, [this] { refresh(); });
    connect(&m_inputs.plans.playlists, &StateHolder::changed, this, [this] { refresh(); });
    // Comes last because refresh writes to the labels and both buttons, whose pointers have no
    // value until the lines above have set them.
    refresh();
}

// Recomputes all that depends on the library and playlists; the slot itself is fixed for the row's
// lifetime. The playlists holder must hold a list, even an empty one, since it is dereferenced
// here, whereas the library is passed on as a pointer.
void SocialDanceRow::refresh()
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const Ptr<protocol::Library> library = m_inputs.plans.library.value();
    const SharedList<protocol::Playlist> playlists = m_inputs.plans.playlists.value();
    const QString label = QString::fromStdString(m_slot->label());
    // The cut follows the label's present width but counts at least 80 pixels: at a width of 50
    // the text is still fitted to 80, so a narrow label does not lose its whole name.
    m_label->setText(ui::elidedLine(m_label->fontMetrics(), label, std::max(80, m_label->width())));
    m_label->setAccessibleName(l10n::oneLine(label)); // whole, however it is cut on screen
    m_settings->setTip(AppLocalizations::roundDanceSettings(label));
    m_menu->setTip(AppLocalizations::roundDanceActions(label));
    const DanceSummary summary = danceSummary(*m_social, *m_slot, library.get(), *playlists);
    const QString icon = QStringLiteral("<span style=\"font-family:'Material Icons'\">%1</span>&nbsp;").arg(QChar(summary.icon));
    m_summary->setText(icon + summary.richText(room_parts::css(theme.colors.onSurface)));
    m_summary->setAccessibleName(summary.plainText()); // read without the icon font's glyph
    // A dance with no source is not marked unplayable; the mark is for a source that is set but
    // cannot be resolved against the current library and playlists.
    m_unplayable = m_slot->source() && !socialDanceResolvable(*m_slot->source(), library.get(), *playlists);
    m_error->setVisible(m_unplayable);
    setAccessibleName(l10n::oneLine(label));
    setAccessibleDescription(summary.plainText());
    // The outline is painted by paintEvent from m_unplayable, so a changed flag needs a repaint
    // even where the labels stay the same.
    update();
}

void SocialDanceRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.5 pen width, as the stroke is centred on the path. For a row 300
    // wide the card runs from 0.75 to 299.25 and the outline covers 0 to 300, so nothing is
    // clipped at the edge.
    const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter.fillPath(path, QColor::fromRgba(theme.colors.surfaceContainerLow));
    // One outline serves two states. An unplayable row keeps the error colour even while it has
    // the focus; the primary colour shows on a focused row that can be played.
    if (m_unplayable || hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(m_unplayable ? theme.colors.error : theme.colors.primary), 1.5));
        painter.drawPath(path);
    }
}

// Opens on release, not on press, and only if the pointer is still inside: pressing the row and
// dragging off it before letting go cancels the click.
void SocialDanceRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openSettings();
}

void SocialDanceRow::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are different keys in Qt (main block and keypad), so both are listed.
    // Handled keys stop here; others go to the base class, which lets them pass on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openSettings();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SocialDanceRow::openSettings()
{
    startDetached(showDanceSettingsSheet(this, m_inputs, m_social, m_slot), QStringLiteral("social dance settings"));
}

// Shows the menu, then carries out the choice in the same coroutine. Each case may wait for a
// picker or a prompt, and a new social from the server replaces all rows meanwhile, so self is
// tested again after each of those waits before a member is used.
QCoro::Task<> SocialDanceRow::openMenu()
{
    const QPointer<SocialDanceRow> self(this);
    QList<ui::AppMenuItem> items;
    const auto entry = [](const QString& label, SocialDanceAction action, bool destructive) {
        ui::AppMenuItem item;
        item.label = label;
        item.value = QVariant(int(action));
        item.destructive = destructive;
        return item;
    };
    items.append(entry(SocialTexts::changeSongs(), SocialDanceAction::changeSongs, false));
    items.append(entry(SocialTexts::renameDance(), SocialDanceAction::rename, false));
    items.append(ui::AppMenuItem::separator());
    items.append(entry(SocialTexts::removeDance(), SocialDanceAction::remove, true));
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(m_menu, items);
    if (!self || !chosen)
        co_return;
    switch (SocialDanceAction(chosen->toInt())) {
    case SocialDanceAction::changeSongs: {
        const Ptr<protocol::RoundSlotSource> picked = co_await pickDanceSource(this, m_inputs.picker);
        if (!self || !picked)
            co_return;
        // Only the source is set: the dance keeps its label even if that was derived from the old
        // folder or playlist. addDance is where a label is derived.
        SocialSlotChanges changes;
        changes.source = picked;
        co_await patch(std::move(changes));
        break;
    }
    case SocialDanceAction::rename: {
        const QString current = QString::fromStdString(m_slot->label());
        const QString title = SocialTexts::renameDance();
        const ui::PromptOptions options{.hint = AppLocalizations::planNameHint(), .initial = current, .submitLabel = std::nullopt};
        const std::optional<QString> name = co_await ui::promptText(this, title, options);
        // Dismissing the prompt, clearing the name or submitting it unchanged sends nothing:
        // "Waltz" entered over "Waltz" costs no request.
        if (!self || !name || name->isEmpty() || *name == current)
            co_return;
        SocialSlotChanges changes;
        changes.label = name->toStdString();
        co_await patch(std::move(changes));
        break;
    }
    case SocialDanceAction::remove:
        co_await remove();
        break;
    }
}

// Sends the given changes for this slot and leaves the row as it is; the new value arrives with a
// new row. Without an API nothing is sent and no notice is shown.
QCoro::Task<> SocialDanceRow::patch(SocialSlotChanges changes)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<SocialsApi> api = m_inputs.plans.socialsApi.value();
    if (!api)
        co_return;
    // The lambda refers to locals of this coroutine, which stay alive because runPlanCall is
    // awaited below. Do not detach that call. It is also good for one run only, since the changes
    // are moved out of it.
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        const QString socialId = QString::fromStdString(m_social->id());
        const QString slotId = QString::fromStdString(m_slot->id());
        co_await api->updateSlot(socialId, slotId, std::move(changes));
    };
    const std::function<QString(const QString&)> lead = &AppLocalizations::roundDanceUpdateFailed;
    co_await runPlanCall(guard, call, lead);
}

QCoro::Task<> SocialDanceRow::remove()
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<SocialsApi> api = m_inputs.plans.socialsApi.value();
    if (!api)
        co_return;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        const QString socialId = QString::fromStdString(m_social->id());
        const QString slotId = QString::fromStdString(m_slot->id());
        co_await api->removeSlot(socialId, slotId);
    };
    const std::function<QString(const QString&)> lead = &AppLocalizations::roundDanceUpdateFailed;
    // Nothing of the row is used after this wait: once the dance is removed, the list is rebuilt
    // and the row may be gone by the time the call ends.
    co_await runPlanCall(guard, call, lead);
}

// ---- the editor ----

SocialEditorView::SocialEditorView(SocialEditorInputs inputs, Ptr<SocialTemplate> social, std::optional<PlanFixRequest> fix,
                                   QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_social(std::move(social))
    , m_fix(std::move(fix))
{
    setObjectName(QStringLiteral("social-editor-") + QString::fromStdString(m_social->id()));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The header has to exist before the dances, because rebuildDances sets the tab order from
    // m_header to the list. setSocial keeps the same order.
    rebuildHeader();
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(room_parts::css(ui::themeOf(this).colors.outlineVariant)));
    m_layout->addWidget(divider);
    rebuildDances();
    connect(&m_inputs.plans.room, &StateHolder::changed, this, [this] { rebuildHeader(); });
    maybeOpenFix();
}

void SocialEditorView::setSocial(Ptr<SocialTemplate> social, std::optional<PlanFixRequest> fix)
{
    // A null social is ignored along with its fix request, so the editor goes on showing the last
    // one. The rest of the class relies on m_social being set and does not test it.
    if (!social)
        return;
    m_social = std::move(social);
    m_fix = std::move(fix);
    rebuildHeader();
    rebuildDances();
    maybeOpenFix();
}

QList<SocialDanceRow*> SocialEditorView::rows() const
{
    // m_dances already points to the new list while a replaced one waits for deletion, so rows of
    // the old list are not returned.
    return m_dances ? m_dances->findChildren<SocialDanceRow*>() : QList<SocialDanceRow*>();
}

// The plan list may hand over the same request again with each new social. With sequence 4 already
// opened, another 4 does nothing and 5 opens its dance. The number is recorded before the timer
// fires, so two calls in one turn still open one sheet.
void SocialEditorView::maybeOpenFix()
{
    if (!m_fix || m_lastFix == m_fix->sequence)
        return;
    m_lastFix = m_fix->sequence;
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // After this frame: the plan list may still be putting the editor in place.
    QTimer::singleShot(0, this, [this, slotId = m_fix->slotId] { openDance(slotId); });
}

// Looks the dance up in the current social, not in the rows, and uses the editor as the sheet's
// view, so it works without the dance's row. A fix request's dance that was removed before the
// timer fired is simply not found.
void SocialEditorView::openDance(const std::string& slotId)
{
    for (const auto& slot : m_social->slotList()) {
        if (slot && slot->id() == slotId) {
            startDetached(showDanceSettingsSheet(this, m_inputs, m_social, slot), QStringLiteral("social dance settings"));
            return;
        }
    }
}

// The flag is part of canStart, so changing it usually makes a new header, and m_queue and
// m_startNow then point to new buttons. The dance list is not rebuilt, hence the separate switch
// for "Add dance".
void SocialEditorView::setBusy(bool busy)
{
    m_busy = busy;
    rebuildHeader();
    if (m_addDance)
        m_addDance->setEnabled(!busy);
}

void SocialEditorView::rebuildHeader()
{
    const Ptr<protocol::Room> room = m_inputs.plans.room.value();
    const auto running = room ? room->activeSocial() : nullptr;
    const bool runsHere = running && running->templateId() == m_social->id();
    // Another social running in the room does not prevent a start: the note names that social
    // while the start buttons stay on. Being outside a room, having no dances or being busy does
    // prevent it.
    const bool canStart = room && !m_social->slotList().empty() && !m_busy;
    std::optional<QString> note;
    if (!room)
        note = SocialTexts::joinRoomToStart();
    else if (running && !runsHere)
        note = SocialTexts::runningNote(QString::fromStdString(running->name()));
    const QString summary = socialSummary(*m_social);
    const QString cap = socialCapLabel(*m_social);
    // Joins what the header shows into one string, so room changes that alter none of it leave the
    // header, and a focus or edit in it, alone. The unit separator keeps neighbouring fields
    // apart: "ab" and "c" differ from "a" and "bc". Anything new the header displays must be added
    // here, or it will go stale. The handlers read m_social when they run, so they need no
    // rebuild.
    const QString key = QStringList{QString::fromStdString(m_social->name()), summary, cap, QString::number(runsHere),
                                    QString::number(canStart), note.value_or(QString()), QString::number(bool(room))}
                            .join(QChar(0x1f));
    if (m_header && key == m_headerKey)
        return;
    m_headerKey = key;
    // Must run while the old header is still in place, since it notes which of its controls has
    // the focus; arrive below passes that on to the new header.
    m_headerFocus.leave(m_header, this);

    QList<QWidget*> actions;
    auto* pill = new ui::AppEditableChip({.label = cap,
                                          .onTap = [this] { startDetached(showSocialCapDialog(this, m_inputs.plans, m_social), QStringLiteral("social cap")); },
                                          .icon = socialIcons::kTimer,
                                          .iconSize = 16,
                                          .selected = m_social->defaultDurationMs().has_value(),
                                          .tooltip = SocialTexts::capPillTip(),
                                          .maxLabelWidth = std::nullopt});
    pill->setObjectName(QStringLiteral("socialCapPill"));
    actions << pill;
    // Each branch makes only its own buttons, so the pointers are cleared first; otherwise the
    // accessors would return buttons of the header being replaced.
    m_stop = nullptr;
    m_queue = nullptr;
    m_startNow = nullptr;
    if (runsHere) {
        m_stop = room_parts::glyphButton(SocialTexts::stopSocial(), socialIcons::kStop, QStringLiteral("tonal"), false, nullptr);
        m_stop->setObjectName(QStringLiteral("socialStop"));
        connect(m_stop, &QPushButton::clicked, this, [this] { stop(); });
        actions << m_stop;
    } else {
        // Stays empty when the social cannot start; that is how the queue button is told, as it is
        // not disabled here like "Start now".
        PlanQueueButton::QueueAction queue;
        if (canStart)
            queue = [this](PlanStartMode mode) { startDetached(start(mode), QStringLiteral("social start")); };
        m_queue = new PlanQueueButton(m_inputs.plans.room, queue, false);
        m_queue->setObjectName(QStringLiteral("socialAddToQueue"));
        m_startNow = room_parts::glyphButton(SocialTexts::startNow(), socialIcons::kPlay, QString(), false, nullptr);
        m_startNow->setObjectName(QStringLiteral("socialStartNow"));
        m_startNow->setEnabled(canStart);
        connect(m_startNow, &QPushButton::clicked, this, [this] { startDetached(start(PlanStartMode::now), QStringLiteral("social start")); });
        actions << m_queue << m_startNow;
    }
    auto* header = new ui::PlanEditorHeader({.title = QString::fromStdString(m_social->name()),
                                             .onRename = [this](const QString& name) { startDetached(renameTo(name), QStringLiteral("social rename")); },
                                             .summary = summary,
                                             .actions = actions,
                                             .note = note},
                                            this);
    header->setObjectName(QStringLiteral("socialEditorHeader"));
    ui::replaceInLayout(*m_layout, m_header, header);
    m_header = header;
    if (m_headerFocus.waiting()) {
        header->show(); // now, not on the layout's next turn: a control of it takes the focus back
        m_headerFocus.arrive(this);
    }
}

// Makes a whole new list and swaps it in, instead of matching old rows with new slots: a row keeps
// the social and slot it was made with, so an old one would go on editing old values.
void SocialEditorView::rebuildDances()
{
    m_dancesFocus.leave(m_dances, this);
    auto* dances = new QWidget(this);
    auto* column = new QVBoxLayout(dances);
    column->setContentsMargins(0, 0, 0, 0);
    m_addDance = nullptr;
    if (m_social->slotList().empty()) {
        m_addDance = room_parts::glyphButton(SocialTexts::addDance(), socialIcons::kAdd, QStringLiteral("tonal"), false, nullptr);
        ui::AppEmptyStateConfig config;
        config.icon = socialIcons::kLibraryMusic;
        config.title = AppLocalizations::plansRoundNoDances();
        config.message = SocialTexts::emptyMessage();
        config.actions = {m_addDance};
        auto* empty = new ui::AppEmptyState(config, dances);
        empty->setObjectName(QStringLiteral("socialEmpty"));
        column->addWidget(empty);
    } else {
        auto* scroll = new QScrollArea(dances);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget(scroll);
        list->setAccessibleName(SocialTexts::danceListName());
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(16, 12, 16, 16);
        rows->setSpacing(8);
        for (const auto& slot : m_social->slotList())
            if (slot)
                rows->addWidget(new SocialDanceRow(m_inputs, m_social, slot, list));
        m_addDance = room_parts::glyphButton(SocialTexts::addDance(), socialIcons::kAdd, QStringLiteral("outlined"), false, list);
        rows->addWidget(m_addDance, 0, Qt::AlignLeft);
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll);
    }
    m_addDance->setObjectName(QStringLiteral("socialAddDance"));
    m_addDance->setEnabled(!m_busy);
    connect(m_addDance, &QPushButton::clicked, this, [this] { startDetached(addDance(), QStringLiteral("social add dance")); });
    if (m_dances) {
        m_layout->replaceWidget(m_dances, dances);
        // Hidden at once so that the old list does not show beside the new one, and deleted later
        // because this can run while one of its widgets is still handling an event.
        m_dances->hide();
        m_dances->deleteLater();
    } else {
        m_layout->addWidget(dances, 1);
    }
    m_dances = dances;
    setTabOrder(m_header, m_dances);
    if (m_dancesFocus.waiting() || m_focusDance) {
        dances->show(); // now, not on the layout's next turn: a row of it takes the focus
        // The order decides who wins: the carried focus is placed first, then the row of a dance
        // just added takes it over.
        m_dancesFocus.arrive(this);
        focusAddedDance();
    }
}

// Called both when the add request is answered and when the list is rebuilt, as either may come
// first. If the row is not there or not visible yet, m_focusDance stays set for the next rebuild;
// it is cleared once the row takes the focus, so later rebuilds do not pull the focus back.
void SocialEditorView::focusAddedDance()
{
    if (!m_focusDance || !isVisible() || !m_dances)
        return;
    auto* row = m_dances->findChild<SocialDanceRow*>(QStringLiteral("dance-") + QString::fromStdString(*m_focusDance));
    if (!row || !row->isVisible())
        return;
    m_focusDance.reset();
    row->setFocus(Qt::OtherFocusReason);
    if (auto* scroll = m_dances->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(row, 0, 0);
}

QCoro::Task<> SocialEditorView::addDance()
{
    const QPointer<SocialEditorView> self(this);
    const std::shared_ptr<SocialsApi> api = m_inputs.plans.socialsApi.value();
    if (!api || m_busy)
        co_return;
    const Ptr<protocol::RoundSlotSource> source = co_await pickDanceSource(this, m_inputs.picker);
    if (!self || !source)
        co_return;
    // Busy starts only after a source is picked, so dismissing the picker leaves nothing to undo.
    setBusy(true);
    const Ptr<protocol::Library> library = m_inputs.plans.library.value();
    const SharedList<protocol::Playlist> playlists = m_inputs.plans.playlists.value();
    const QString label = deriveDanceLabel(*source, library.get(), *playlists);
    const QString socialId = QString::fromStdString(m_social->id());
    // Taken before the request, because setSocial may replace m_social during the wait. The new
    // dance is the id in the answer that is missing here: with a and b before and a, b and c in
    // the answer, c gets the focus.
    std::set<std::string> before;
    for (const auto& slot : m_social->slotList())
        if (slot)
            before.insert(slot->id());
    Ptr<SocialTemplate> answer;
    std::exception_ptr failure;
    try {
        answer = co_await api->addSlot(socialId, label, source);
    } catch (...) {
        // The exception is kept rather than handled here, so that the test for a destroyed editor
        // comes before any notice or member is touched.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showPlanFailure(self.data(), SocialTexts::addDanceFailed(humanizeError(failure)));
    // Has to come before the focus is moved: "Add dance" is disabled while busy and would fail the
    // isEnabled test below.
    setBusy(false);
    // The keyboard goes on from the new dance's row once the social shows it; a refused add leaves
    // it on "Add dance".
    if (answer)
        for (const auto& slot : answer->slotList())
            if (slot && !before.contains(slot->id()))
                m_focusDance = slot->id();
    if (m_focusDance)
        focusAddedDance();
    else if (m_addDance && m_addDance->isVisible() && m_addDance->isEnabled())
        m_addDance->setFocus(Qt::OtherFocusReason);
}

// Serves the queue button and "Start now", which differ in the mode. Busy lasts for the whole of
// startSocial, so a second press meanwhile returns at once.
QCoro::Task<> SocialEditorView::start(PlanStartMode mode)
{
    const QPointer<SocialEditorView> self(this);
    if (m_busy)
        co_return;
    setBusy(true);
    // Holds the guarded pointer instead of this, because the callback is handed out and may be
    // called when the editor no longer exists.
    const PlanFixCallback fix = [self](const PlanFixTarget& target) {
        if (self)
            self->openDance(target.slotId);
    };
    co_await startSocial(this, m_inputs.plans, m_social, mode, fix);
    if (self)
        self->setBusy(false);
}

// Changes nothing in the editor itself: the start buttons return when the room holder reports that
// this social is no longer the running one.
void SocialEditorView::stop()
{
    // Without "removeUpcoming": the songs already queued play out.
    if (!m_inputs.plans.connection.stopSocial(false))
        ui::showRoomChangeNotSaved(this);
}

// The title shown still comes from m_social, so the new name lasts only once the server's next
// social carries it.
QCoro::Task<> SocialEditorView::renameTo(QString name)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<SocialsApi> api = m_inputs.plans.socialsApi.value();
    if (!api)
        co_return;
    SocialChanges changes;
    changes.name = name.toStdString();
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        const QString socialId = QString::fromStdString(m_social->id());
        co_await api->updateSocial(socialId, std::move(changes));
    };
    const std::function<QString(const QString&)> lead = &SocialTexts::renameFailed;
    co_await runPlanCall(guard, call, lead);
}

} // namespace fc::screens
