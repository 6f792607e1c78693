/*
 * Works out from a room's members who plays its audio, puts that into words, and moves the playing
 * role to another device. Plain functions turn a room into an AudioSituation, a HandoffPlan or an
 * AudioStatus. The coroutines above them read the current values, show the question sheet when the
 * plan asks for it, and end in promoteMaster; moveAudioHere only finds this device's member and
 * continues through moveAudioTo. AudioStatusLine recomputes its status when the room or the
 * session changes, and its button starts moveAudioHere.
 */
#include "screens/home/audio_handoff.h"

#include "l10n/app_localizations.h"
#include "screens/home/room_parts.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/app_layout.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/room/member_labels.h"

#include <QBoxLayout>
#include <QPointer>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::DeviceKind;
using protocol::Member;
using protocol::Ptr;
using protocol::Room;
namespace parts = room_parts;

namespace {

QString kindKey(DeviceKind kind)
{
    // A string view need not end in a null character, so its length is passed along.
    const std::string_view name = protocol::toJson(kind);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// While the own connection id is unknown, no member counts as own.
bool isOwn(const Member& member, const std::optional<std::string>& ownConnId)
{
    return ownConnId && member.connId() == *ownConnId;
}

} // namespace

bool isMemberOffline(const Member& member)
{
    return member.online() == std::optional<bool>(false);
}

// One pass fills the three roles independently, so a single member can hold several: a flagged
// master on the room's master device that is also this device's online member fills all three.
AudioSituation audioSituationOf(const Room& room, const std::optional<std::string>& ownConnId)
{
    AudioSituation situation;
    for (const Ptr<Member>& member : room.members()) {
        if (!member)
            continue;
        if (member->isMaster())
            situation.masterMember = member;
        if (member->deviceId() == room.masterDeviceId())
            situation.masterDeviceMember = member;
        // An own member reported offline is left out, which makes moveAudioHere return false and
        // keeps the play-here action off the status line.
        if (isOwn(*member, ownConnId) && !isMemberOffline(*member))
            situation.selfMember = member;
    }
    return situation;
}

bool isMasterReconnecting(const Room& room)
{
    // The room's flag is optional, and an absent one counts as not reconnecting.
    if (room.masterReconnecting() != std::optional<bool>(true))
        return false;
    // A member that carries the master flag outweighs the room's reconnecting flag.
    for (const Ptr<Member>& member : room.members()) {
        if (member && member->isMaster())
            return false;
    }
    return true;
}

bool deviceHasRoomAudio(const Room& room, const std::optional<std::string>& ownConnId)
{
    return ownConnId && *ownConnId == room.masterConnId();
}

QString audioReconnectingText(const std::optional<QString>& deviceLabel)
{
    return deviceLabel ? AppLocalizations::audioReconnectingTo(*deviceLabel) : AppLocalizations::audioReconnectingGeneric();
}

Ptr<Member> audioSilencedBy(const Room& room, const Member& target)
{
    // Only the two master roles are read here, so the own connection id is not needed.
    const AudioSituation situation = audioSituationOf(room, std::nullopt);
    // A flagged master is compared by connection, the fallback below by device. With the flagged
    // master on connection A and the target on connection B of the same device, A is still
    // returned; while the master reconnects, the same device gives none.
    if (situation.masterMember)
        return situation.masterMember->connId() == target.connId() ? nullptr : situation.masterMember;
    if (room.masterReconnecting() == std::optional<bool>(true) && situation.masterDeviceMember)
        return situation.masterDeviceMember->deviceId() == target.deviceId() ? nullptr : situation.masterDeviceMember;
    return nullptr;
}

bool isPhoneHandoffLayout(const QWidget* context)
{
    const ui::WindowClass windowClass = ui::AppLayout::of(context).windowClass;
    return windowClass == ui::WindowClass::phone || windowClass == ui::WindowClass::medium;
}

HandoffQuestion handoffQuestion(const QString& silencedLabel, std::optional<DeviceKind> silencedSelfKind,
                                const std::optional<QString>& targetLabel, DeviceKind targetKind)
{
    // Without a target label the target is this device, so the texts name it by its kind and
    // silencedSelfKind plays no part.
    if (!targetLabel) {
        return {.title = AppLocalizations::handoffConfirmTitle(kindKey(targetKind)),
                .body = AppLocalizations::handoffConfirmBody(silencedLabel, kindKey(targetKind)),
                .confirmLabel = AppLocalizations::handoffMoveHere()};
    }
    // The target is another device. The body then depends on who falls silent: this device, named
    // by its kind, or a third one, named by silencedLabel.
    return {.title = AppLocalizations::handoffConfirmTitleTo(*targetLabel),
            .body = silencedSelfKind ? AppLocalizations::handoffConfirmBodyFromHere(kindKey(*silencedSelfKind), *targetLabel)
                                     : AppLocalizations::handoffConfirmBodyTo(silencedLabel, *targetLabel),
            .confirmLabel = AppLocalizations::handoffMove()};
}

HandoffPlan planAudioHandoff(const Room* room, const std::optional<std::string>& ownConnId, bool musicPlaying, bool force,
                             const Member& target)
{
    // A default plan has the step refuse, so callers stop here without a question or a request.
    if (!room || target.isMaster())
        return {};
    const Ptr<Member> silenced = audioSilencedBy(*room, target);
    // A question needs both someone to silence and a reason to ask. With force set but nobody to
    // silence, the plan is send; with a silenced member, force off and the music paused, it is
    // also send; the same member with music playing gives ask.
    if (!silenced || !(force || musicPlaying))
        return {.step = HandoffPlan::Step::send, .silencedLabel = {}, .silencedSelfKind = std::nullopt, .targetLabel = std::nullopt};
    const bool silencedIsSelf = isOwn(*silenced, ownConnId);
    // The two optional fields tell handoffQuestion which side this device is on: silencedSelfKind
    // is set only when it loses the audio, targetLabel is empty only when it receives it.
    return {.step = HandoffPlan::Step::ask,
            .silencedLabel = memberDeviceLabel(*silenced, room->members()),
            .silencedSelfKind = silencedIsSelf ? std::optional(silenced->deviceKind()) : std::nullopt,
            .targetLabel = isOwn(target, ownConnId) ? std::nullopt : std::optional(memberDeviceLabel(target, room->members()))};
}

// The texts are taken by value so that the coroutine keeps its own copies while it is suspended.
QCoro::Task<bool> confirmAudioHandoff(QWidget* context, QString silencedLabel, std::optional<DeviceKind> silencedSelfKind,
                                      std::optional<QString> targetLabel, DeviceKind targetKind)
{
    const HandoffQuestion question = handoffQuestion(silencedLabel, silencedSelfKind, targetLabel, targetKind);
    // A named builder: a lambda made inside the awaited expression would be a temporary of the
    // coroutine's full-expression, which this compiler may destroy twice.
    std::function<QWidget*(ui::SheetRoute&)> builder = [question](ui::SheetRoute& route) -> QWidget* {
        const ui::AppTheme& theme = ui::themeOf(&route);
        auto* body = new QLabel(question.body);
        body->setObjectName(QStringLiteral("handoffBody"));
        // The body can contain device labels, and plain text keeps markup characters in them from
        // being interpreted.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setFont(theme.text.bodyMedium.font());
        body->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurfaceVariant)));
        auto* cancel = parts::glyphButton(AppLocalizations::cancelButton(), std::nullopt, QStringLiteral("text"), false, &route);
        cancel->setObjectName(QStringLiteral("handoffCancel"));
        auto* confirm = parts::glyphButton(question.confirmLabel, ui::icons::kSpeaker, QString(), false, &route);
        confirm->setObjectName(QStringLiteral("handoffConfirm"));
        // The value given to close becomes the awaited answer below: false for cancel, true for
        // confirm.
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(QVariant(false)); });
        QObject::connect(confirm, &QPushButton::clicked, &route, [&route] { route.close(QVariant(true)); });
        auto* frame = new ui::AppSheetFrame(question.title, std::nullopt, ui::icons::kSpeaker, body, {cancel, confirm}, &route);
        frame->setObjectName(QStringLiteral("handoffSheet"));
        confirm->setFocus();
        return frame;
    };
    const std::optional<bool> answer = co_await ui::showAppSheet<bool>(context, std::move(builder));
    // An empty answer, with neither true nor false given, counts as a refusal.
    co_return answer.value_or(false);
}

QCoro::Task<bool> moveAudioTo(QWidget* context, AudioHandoffInputs inputs, bool force, Ptr<Member> target)
{
    // Taken before the question is shown, because the widget may be destroyed while the answer is
    // awaited.
    const QPointer<QWidget> guard(context);
    if (!target)
        co_return false;
    // The room as it is now; the request goes to the target as it was when the hand-off started.
    const Ptr<Room> room = inputs.room.value();
    const HandoffPlan plan =
        planAudioHandoff(room.get(), inputs.connection.value().connId(), inputs.player.value().playing(), force, *target);
    if (plan.step == HandoffPlan::Step::refuse)
        co_return false;
    if (plan.step == HandoffPlan::Step::ask) {
        // The plan is const, so its labels are copied into locals that can be moved into the call.
        QString silencedLabel = plan.silencedLabel;
        std::optional<QString> targetLabel = plan.targetLabel;
        const bool confirmed = co_await confirmAudioHandoff(context, std::move(silencedLabel), plan.silencedSelfKind,
                                                            std::move(targetLabel), target->deviceKind());
        // The guard must be checked before inputs is used again: its references are only good as
        // long as the screen that holds them. A vanished context therefore ends the hand-off even
        // if the user confirmed.
        if (!confirmed || !guard)
            co_return false;
    }
    co_return inputs.connection.promoteMaster(target->deviceId());
}

QCoro::Task<bool> moveAudioHere(QWidget* context, AudioHandoffInputs inputs, bool force)
{
    const Ptr<Room> room = inputs.room.value();
    if (!room)
        co_return false;
    Ptr<Member> self = audioSituationOf(*room, inputs.connection.value().connId()).selfMember;
    if (!self)
        co_return false;
    co_return co_await moveAudioTo(context, inputs, force, std::move(self));
}

std::optional<AudioStatus> audioStatusOf(const Room* room, const std::optional<std::string>& ownConnId, bool compact)
{
    if (!room)
        return std::nullopt;
    const AudioSituation situation = audioSituationOf(*room, ownConnId);
    const bool master = deviceHasRoomAudio(*room, ownConnId);
    const bool reconnecting = !situation.masterMember && isMasterReconnecting(*room);
    const auto labelOf = [room](const Ptr<Member>& member) -> std::optional<QString> {
        if (!member)
            return std::nullopt;
        return memberDeviceLabel(*member, room->members());
    };
    AudioStatus status;
    // The order of the cases matters. A reconnecting master and a lost one both leave the room
    // without a flagged member, so reconnecting is tested first; otherwise it would be reported as
    // a lost device.
    if (reconnecting) {
        status = {.icon = AudioStatus::Icon::sync, .text = audioReconnectingText(labelOf(situation.masterDeviceMember))};
    } else if (!situation.masterMember) {
        if (room->members().empty())
            return std::nullopt;
        // A member can still be on the master device although nobody carries the flag; its label
        // then names the lost device.
        const std::optional<QString> lost = labelOf(situation.masterDeviceMember);
        status = {.icon = AudioStatus::Icon::castOutlined,
                  .text = lost ? AppLocalizations::roomStatusLostDevice(*lost) : AppLocalizations::roomStatusNoDevice()};
    } else if (master) {
        // The compact line reports only trouble, so a room whose audio plays normally, here or on
        // another device, gives no status.
        if (compact)
            return std::nullopt;
        status = {.icon = AudioStatus::Icon::speaker, .text = AppLocalizations::roomStatusPlayingHere()};
    } else {
        if (compact)
            return std::nullopt;
        // This branch is reached only with a flagged master, so labelOf has a value to
        // dereference.
        status = {.icon = AudioStatus::Icon::cast, .text = AppLocalizations::roomStatusPlayingOn(*labelOf(situation.masterMember))};
    }
    // Another device playing, or none, offers the action if this device has an online member.
    // During a reconnect it stays off, as the master may come back.
    status.showsAction = !master && situation.selfMember && !reconnecting;
    return status;
}

// ---- AudioStatusLine ------------------------------------------------------------------------------

namespace {
// Serves as the button's minimum height and also as the lowest value its maximum width can take.
constexpr int kActionMinHeight = 48;
constexpr double kActionMaxShare = 0.6;

char16_t glyphOf(AudioStatus::Icon icon)
{
    // Both cast icons share one glyph, so the text alone tells a lost device from one that is
    // playing.
    switch (icon) {
    case AudioStatus::Icon::sync: return ui::icons::kSync;
    case AudioStatus::Icon::castOutlined:
    case AudioStatus::Icon::cast: return ui::icons::kCast;
    case AudioStatus::Icon::speaker: return ui::icons::kSpeaker;
    }
    return ui::icons::kCast;
}
} // namespace

AudioStatusLine::AudioStatusLine(AudioHandoffInputs inputs, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("AudioStatusLine"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_icon = new parts::GlyphLabel(ui::icons::kCast, 18, theme.colors.onSurfaceVariant, this);
    row->addWidget(m_icon);
    auto* text = new ui::ElidedLabel(this);
    text->setObjectName(QStringLiteral("audioStatusText"));
    text->setFont(theme.text.bodySmall.font());
    text->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurfaceVariant)));
    m_text = text;
    row->addWidget(text, 1);
    m_action = parts::glyphButton(AppLocalizations::playAudioHere(), ui::icons::kSpeaker, QStringLiteral("text"), false, this);
    m_action->setObjectName(QStringLiteral("audioStatusAction"));
    m_action->setMinimumHeight(kActionMinHeight);
    row->addWidget(m_action);
    // The compact flag is passed as force: a compact line asks before silencing another device
    // even when no music plays. The click handler cannot await, so the task runs detached.
    connect(m_action, &QPushButton::clicked, this,
            [this] { startDetached(moveAudioHere(this, m_inputs, m_compact), QStringLiteral("audio hand-off")); });

    // The player is not watched because audioStatusOf does not depend on it; playing is read only
    // when a hand-off starts.
    connect(&inputs.room, &StateHolder::changed, this, &AudioStatusLine::refresh);
    connect(&inputs.connection, &StateHolder::changed, this, &AudioStatusLine::refresh);
    refresh();
}

void AudioStatusLine::refresh()
{
    std::optional<AudioStatus> status = audioStatusOf(m_inputs.room.value().get(), m_inputs.connection.value().connId(), m_compact);
    // An equal status needs no update, except that an empty one goes on to hide a line that is not
    // hidden.
    if (status == m_status && (status || isHidden()))
        return;
    m_status = std::move(status);
    setVisible(m_status.has_value());
    if (!m_status)
        return;
    // These casts rely on the constructor having stored a GlyphLabel in m_icon and an ElidedLabel
    // in m_text.
    static_cast<parts::GlyphLabel*>(m_icon)->setGlyph(glyphOf(m_status->icon));
    static_cast<ui::ElidedLabel*>(m_text)->setFullText(m_status->text);
    m_action->setVisible(m_status->showsAction);
    fitAction();
}

void AudioStatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitAction();
}

void AudioStatusLine::fitAction()
{
    // The action never takes more than 60 % of the line; its label is cut to fit.
    const int limit = int(width() * kActionMaxShare);
    m_action->setMaximumWidth(qMax(kActionMinHeight, limit));
    // Cutting starts from the full text each time, so the label grows back when the line widens.
    const QString full = AppLocalizations::playAudioHere();
    const int room = limit - m_action->iconSize().width() - 40;
    m_action->setText(ui::elidedLine(m_action->fontMetrics(), full, qMax(0, room)));
}

} // namespace fc::screens
