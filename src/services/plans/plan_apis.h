#pragma once
// The plan services: RoundsApi, HeatsApi and SocialsApi create, edit, delete and start the user's
// rounds, heats and socials. The template lists themselves arrive over the room session; every edit
// but a deletion answers with the whole updated template.
//
// Every call has the 25 s limit and accepts any status from 200 to 299. A start that the server
// refuses because the plan cannot play raises the typed failures of plan_records.h; every other
// refused call raises PlanApiException; answers of the wrong shape raise protocol::DecodeError.
// Ids travel as single, percent-encoded path segments. Nothing is retried, and the services keep no
// state besides their client, so calls may overlap.

#include "services/rest/rest_service.h"
#include "services/plans/plan_records.h"

#include "protocol/plan_templates.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace fc {

class RoundsApi : public RestService {
public:
    using RestService::RestService;

    QCoro::Task<protocol::Ptr<protocol::RoundTemplate>> createRound(QString name) const;
    QCoro::Task<protocol::Ptr<protocol::RoundTemplate>> updateRound(QString roundId, RoundChanges changes) const;
    QCoro::Task<> deleteRound(QString roundId) const;
    // A new dance, always without a break after it ("breakAfterMs": 0).
    QCoro::Task<protocol::Ptr<protocol::RoundTemplate>> addSlot(QString roundId, QString label,
                                                                protocol::Ptr<protocol::RoundSlotSource> source,
                                                                std::optional<double> targetBpm = std::nullopt) const;
    QCoro::Task<protocol::Ptr<protocol::RoundTemplate>> updateSlot(QString roundId, QString slotId,
                                                                   RoundSlotChanges changes) const;
    QCoro::Task<protocol::Ptr<protocol::RoundTemplate>> removeSlot(QString roundId, QString slotId) const;
    // Puts the round's songs into the room's queue, after `afterItemId` when given. Raises
    // RoundNotConfiguredException when a dance has no playable song or there is nothing to play.
    QCoro::Task<RoundMaterializeResult> playInRoom(QString roundId, QString roomId,
                                                   std::optional<QString> afterItemId = std::nullopt) const;
};

class HeatsApi : public RestService {
public:
    using RestService::RestService;

    QCoro::Task<protocol::Ptr<protocol::HeatTemplate>> createHeat(QString name) const;
    QCoro::Task<protocol::Ptr<protocol::HeatTemplate>> renameHeat(QString heatId, QString name) const;
    QCoro::Task<> deleteHeat(QString heatId) const;
    QCoro::Task<protocol::Ptr<protocol::HeatTemplate>> addRound(QString heatId, QString roundTemplateId) const;
    QCoro::Task<protocol::Ptr<protocol::HeatTemplate>> reorderRound(QString heatId, QString refId, double position) const;
    // Raises std::invalid_argument and sends nothing when the change set holds nothing.
    QCoro::Task<protocol::Ptr<protocol::HeatTemplate>> updateRefSettings(QString heatId, QString refId,
                                                                         HeatRoundRefChanges changes) const;
    QCoro::Task<protocol::Ptr<protocol::HeatTemplate>> removeRound(QString heatId, QString refId) const;
    // Raises HeatEmptyException when every dance is empty; a start with some empty dances succeeds
    // and reports them in the result's warnings.
    QCoro::Task<HeatMaterializeResult> playInRoom(QString heatId, QString roomId,
                                                  std::optional<QString> afterItemId = std::nullopt) const;
};

class SocialsApi : public RestService {
public:
    using RestService::RestService;

    QCoro::Task<protocol::Ptr<protocol::SocialTemplate>> createSocial(QString name) const;
    QCoro::Task<protocol::Ptr<protocol::SocialTemplate>> updateSocial(QString socialId, SocialChanges changes) const;
    QCoro::Task<> deleteSocial(QString socialId) const;
    QCoro::Task<protocol::Ptr<protocol::SocialTemplate>> addSlot(QString socialId, QString label,
                                                                 protocol::Ptr<protocol::RoundSlotSource> source,
                                                                 std::optional<double> targetBpm = std::nullopt) const;
    QCoro::Task<protocol::Ptr<protocol::SocialTemplate>> updateSlot(QString socialId, QString slotId,
                                                                    SocialSlotChanges changes) const;
    QCoro::Task<protocol::Ptr<protocol::SocialTemplate>> removeSlot(QString socialId, QString slotId) const;
    // Starts the social in the room. Raises SocialNotConfiguredException when a dance has no playable
    // song, SocialAlreadyActiveException when another social runs there.
    QCoro::Task<SocialStartResult> playInRoom(QString socialId, QString roomId) const;
};

} // namespace fc
