/*
 * Hands out fixed English wording, one static method per text, each building its QString from a
 * literal. No object of the struct is needed, nothing is stored between calls and no order of
 * calls matters. No method here takes an argument, so a text that must name a particular plan has
 * to be put together by the caller. Callers depend on the method names alone: the wording behind a
 * name can change without editing them, but they must be recompiled, because the bodies are inline
 * in the header.
 */
#pragma once
// The English texts of the plan list and the new plan sheet: part of the catalogue
// (app_localizations.h holds the rest and the texts these share with the plan editors).

#include "l10n/message_format.h"

#include <QString>

namespace fc::l10n {

struct PlanListTexts {
    // The list pane.
    static QString title() { return QStringLiteral("Class plans"); }
    static QString newPlan() { return QStringLiteral("New plan"); }
    static QString filterAll() { return QStringLiteral("All"); }
    static QString filterRounds() { return QStringLiteral("Rounds"); }
    static QString filterHeats() { return QStringLiteral("Heats"); }
    static QString filterSocials() { return QStringLiteral("Socials"); }
    // RoundTexts and SocialTexts carry the same sentence under the same name, and none of the
    // three calls another, so a new wording has to be entered three times to stay uniform.
    static QString joinRoomToStart() { return QStringLiteral("Join a room to start a plan."); }
    static QString nothingHere() { return QStringLiteral("Nothing here yet"); }
    static QString noPlans() { return QStringLiteral("No class plans yet"); }
    static QString noPlansMessage() { return QStringLiteral("A plan is a round, a heat or a social you can start in one tap."); }
    static QString pickPlan() { return QStringLiteral("Pick a plan to edit"); }
    static QString pickPlanMessage() { return QStringLiteral("Choose a plan from the list to change its dances, times and breaks."); }
    static QString backToPlans() { return QStringLiteral("Back to plans"); }

    // A row.
    static QString kindRound() { return QStringLiteral("Round"); }
    // The singular names the kind of one plan, while filterHeats() is the plural for the group.
    // The two literals are independent, so renaming the kind means changing both.
    static QString kindHeat() { return QStringLiteral("Heat"); }
    static QString kindSocial() { return QStringLiteral("Social"); }
    static QString mixingNow() { return QStringLiteral("Mixing now"); }
    static QString stopSocial() { return QStringLiteral("Stop social"); }
    static QString startNow() { return QStringLiteral("Start now"); }
    static QString startAfter() { return QStringLiteral("Start after this song"); }
    static QString addToQueue() { return QStringLiteral("Add to queue"); }
    static QString rename() { return QStringLiteral("Rename"); }
    static QString remove() { return QStringLiteral("Delete"); }

    // The new plan sheet.
    static QString sheetTitle() { return QStringLiteral("What kind of plan?"); }
    static QString roundDescription() { return QStringLiteral("Dances in order, each playing for a set time."); }
    static QString presetLead() { return QStringLiteral("Or start from a competition round"); }
    static QString heatDescription() { return QStringLiteral("Rounds taken in turns, so groups of couples share the floor."); }
    static QString socialDescription()
    {
        return QStringLiteral("A party mix that keeps going and never plays the same dance twice in a row.");
    }
};

} // namespace fc::l10n
