// Whether the server takes voice commands: asked once a voice service is there, and again for each new one.
#include "screens/home/voice/home_voice.h"

#include "util/detached_task.h"

namespace fc::screens {

VoiceCommandAvailability::VoiceCommandAvailability(const ServiceHolder<VoiceApi>& voiceApi, QObject* parent)
    : ValueHolder<std::optional<bool>>(std::nullopt, parent)
    , m_voiceApi(voiceApi)
{
    const auto follow = [this] {
        const int generation = ++m_generation;
        const std::shared_ptr<VoiceApi> api = m_voiceApi.value();
        if (!api) {
            replace(false);
            return;
        }
        replace(std::nullopt);
        startDetached(probe(api, generation), QStringLiteral("voice probe"));
    };
    connect(&voiceApi, &StateHolder::changed, this, follow);
    follow();
}

QCoro::Task<> VoiceCommandAvailability::probe(std::shared_ptr<VoiceApi> api, int generation)
{
    QPointer<VoiceCommandAvailability> self(this);
    bool available = true;
    try {
        const std::optional<bool> answer = co_await api->probeConfigured();
        available = answer.value_or(true);
    } catch (...) {
        available = true; // a probe that fails does not hide the feature
    }
    if (self && generation == self->m_generation)
        self->replace(available);
}

} // namespace fc::screens
