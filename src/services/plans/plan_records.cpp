/*
 * Builds the JSON bodies of edits, reads the server's slot warnings, and words warnings and
 * refused starts for the user. In a change set an untouched field writes no key, a set one writes
 * its value, and a cleared one writes null, or empty texts for the filler ids. The break settings
 * are written by one shared method into a body that the round or heat change set has begun.
 * Warnings are decoded first and then travel inside the failures, and their texts are made only
 * when describe is called.
 */
#include "services/plans/plan_records.h"

#include "l10n/app_localizations.h"

#include <cmath>

namespace fc {

namespace {

using protocol::Json;
using Text = l10n::AppLocalizations;
namespace field = protocol::field;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// An explicit null is what marks a field as cleared; leaving the key out would say that it is
// unchanged.
void putCleared(Json& body, std::string_view key)
{
    field::put(body, key, Json(nullptr));
}

// The key with its value, or with null when cleared (the flag wins); nothing when neither.
template <class T>
void putOrClear(Json& body, std::string_view key, const std::optional<T>& value, bool clear)
{
    // With a value of 800 and the flag set, null is sent and the 800 is ignored. With no value and
    // no flag, the body gains no key.
    if (clear)
        putCleared(body, key);
    else
        field::put(body, key, value);
}

// A source has no cleared state: a null pointer means unchanged, so a change set can replace a
// source but not remove it.
void putSource(Json& body, const protocol::Ptr<protocol::RoundSlotSource>& source)
{
    if (source)
        field::put(body, "source", source->toJson());
}

// Rounds and socials describe a dance alike except for a missing song.
QString describeSlot(const std::string& reason, const std::string& label, bool round)
{
    const QString dance = Text::planQuotedDance(qt(label));
    if (reason == "empty_folder")
        return Text::planWarningEmptyFolder(dance);
    if (reason == "empty_playlist")
        return Text::planWarningEmptyPlaylist(dance);
    // For a social, a missing track drops through to the general text below, as does any reason
    // not listed here, so an unknown reason still gets a message.
    if (reason == "missing_track" && round)
        return Text::planWarningMissingTrack(dance);
    return Text::planWarningUnresolved(dance);
}

} // namespace

// ---- change sets ----------------------------------------------------------------------------------

void BreakSettingsChanges::writeTo(Json& body) const
{
    // Adds to the body it is given and never resets it, so keys written earlier by the caller
    // stay.
    putOrClear(body, "fadeDurationMs", fadeDurationMs, clearFadeDuration);
    putOrClear(body, "defaultBreakMs", defaultBreakMs, clearDefaultBreak);
    // Clearing empties all three ids together and wins over any id that was set. The same-song,
    // volume, mode and beep settings below are written independently of it.
    if (clearDefaultBreakFiller) {
        // The filler ids are cleared with empty texts, not null.
        field::put(body, "defaultBreakFillerTrackId", "");
        field::put(body, "defaultBreakFillerPlaylistId", "");
        field::put(body, "defaultBreakFillerFolderId", "");
    } else {
        field::put(body, "defaultBreakFillerTrackId", defaultBreakFillerTrackId);
        field::put(body, "defaultBreakFillerPlaylistId", defaultBreakFillerPlaylistId);
        field::put(body, "defaultBreakFillerFolderId", defaultBreakFillerFolderId);
    }
    field::put(body, "defaultBreakFillerSameSong", defaultBreakFillerSameSong);
    putOrClear(body, "defaultBreakFillerVolumePercent", defaultBreakFillerVolumePercent, clearDefaultBreakFillerVolume);
    field::put(body, "defaultBreakMode", defaultBreakMode);
    field::put(body, "defaultBreakBeeps", defaultBreakBeeps);
}

Json RoundChanges::toJson() const
{
    Json body = Json::object();
    field::put(body, "name", name);
    putOrClear(body, "fadeStartAtMs", fadeStartAtMs, clearFadeStart);
    // The name and the fade start belong to rounds alone; everything else comes from the shared
    // break settings.
    writeTo(body);
    return body;
}

Json HeatRoundRefChanges::toJson() const
{
    Json body = Json::object();
    // Nothing is added by default, and that must stay so: HeatsApi::updateRefSettings takes an
    // empty object as the sign that there is nothing to send.
    writeTo(body);
    return body;
}

Json RoundSlotChanges::toJson() const
{
    Json body = Json::object();
    field::put(body, "label", label);
    putOrClear(body, "durationMs", durationMs, clearDuration);
    // Has no clear flag; a slot without a break is expressed by the value 0, as in the body of a
    // new slot.
    field::put(body, "breakAfterMs", breakAfterMs);
    putSource(body, source);
    putOrClear(body, "fadeDurationMs", fadeDurationMs, clearFadeDuration);
    putOrClear(body, "targetBpm", targetBpm, clearTargetBpm);
    return body;
}

Json SocialChanges::toJson() const
{
    Json body = Json::object();
    field::put(body, "name", name);
    putOrClear(body, "defaultDurationMs", defaultDurationMs, clearDefaultDuration);
    putOrClear(body, "fadeDurationMs", fadeDurationMs, clearFadeDuration);
    return body;
}

Json SocialSlotChanges::toJson() const
{
    Json body = Json::object();
    field::put(body, "label", label);
    // The weight can be changed but not cleared, unlike the duration, fade and tempo below.
    field::put(body, "weight", weight);
    putOrClear(body, "durationMs", durationMs, clearDuration);
    putOrClear(body, "fadeDurationMs", fadeDurationMs, clearFadeDuration);
    putOrClear(body, "targetBpm", targetBpm, clearTargetBpm);
    putSource(body, source);
    return body;
}

std::string breakModeName(protocol::SpacerMode mode)
{
    return std::string(protocol::toJson(mode));
}

// ---- warnings -------------------------------------------------------------------------------------

RoundSlotWarning RoundSlotWarning::fromJson(const Json& json)
{
    field::requireObject(json, "RoundSlotWarning");
    // The values fill the members by position. All three are texts, so swapping two of them would
    // still compile and silently mix up label and reason.
    return {field::requiredText(json, "slotId"), field::requiredText(json, "label"), field::requiredText(json, "reason")};
}

QString RoundSlotWarning::describe() const
{
    return describeSlot(reason, label, true);
}

SocialSlotWarning SocialSlotWarning::fromJson(const Json& json)
{
    field::requireObject(json, "SocialSlotWarning");
    return {field::requiredText(json, "slotId"), field::requiredText(json, "label"), field::requiredText(json, "reason")};
}

QString SocialSlotWarning::describe() const
{
    return describeSlot(reason, label, false);
}

HeatSlotWarning HeatSlotWarning::fromJson(const Json& json)
{
    field::requireObject(json, "HeatSlotWarning");
    HeatSlotWarning warning;
    warning.refId = field::requiredText(json, "refId");
    warning.roundName = field::requiredText(json, "roundName");
    // Any number, taken as a whole number.
    const double index = field::requiredReal(json, "slotIndex");
    // Checked before the cast, since converting a double outside the range of the integer type is
    // undefined. The bound also lies below 2^53, about 9.007e15, up to which a double holds every
    // whole number exactly.
    if (index < -9.0e15 || index > 9.0e15)
        field::failType("slotIndex", "a slot index");
    // Cuts toward zero: 2.9 becomes 2 and -0.5 becomes 0.
    warning.slotIndex = static_cast<std::int64_t>(std::trunc(index));
    warning.slotLabel = field::requiredText(json, "slotLabel");
    warning.reason = field::requiredText(json, "reason");
    return warning;
}

QString HeatSlotWarning::describe() const
{
    return describe(qt(roundName));
}

// Takes the round's name from the caller, who may show another one than the warning carries; the
// overload without arguments passes the warning's own.
QString HeatSlotWarning::describe(const QString& round) const
{
    // The index counts from zero and people count from one, so an unlabelled slot with index 0 is
    // shown as dance number 1.
    const QString dance = slotLabel.empty() ? Text::planDanceNumber(slotIndex + 1) : qt(slotLabel);
    const QString place = Text::planHeatDance(round, dance);
    if (reason == "empty_folder")
        return Text::planWarningEmptyFolder(place);
    if (reason == "empty_playlist")
        return Text::planWarningEmptyPlaylist(place);
    if (reason == "missing_track")
        return Text::planWarningMissingTrack(place);
    // Catches every other reason, so a warning never ends up without a text.
    return Text::planWarningUnresolved(place);
}

// ---- failures -------------------------------------------------------------------------------------

RoundNotConfiguredException::RoundNotConfiguredException(std::vector<RoundSlotWarning> warnings)
    : PlanStartRefusal(Text::planRoundNotConfigured(static_cast<qsizetype>(warnings.size())), std::move(warnings))
{
}

HeatEmptyException::HeatEmptyException(std::vector<HeatSlotWarning> warnings)
    : PlanStartRefusal(Text::planHeatEmpty(), std::move(warnings))
{
}

SocialNotConfiguredException::SocialNotConfiguredException(std::vector<SocialSlotWarning> warnings)
    : PlanStartRefusal(Text::planSocialNotConfigured(static_cast<qsizetype>(warnings.size())), std::move(warnings))
{
}

SocialAlreadyActiveException::SocialAlreadyActiveException(QString message)
    : std::runtime_error(utf8(message))
    , m_message(std::move(message))
{
}

} // namespace fc
