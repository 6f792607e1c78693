#include "audio/bridges/bridge_command_channel.h"

#include <QUrl>

#include <exception>
#include <utility>

namespace fc::audio {

namespace {

// Commands whose answer leaves the state alone; they also wait less for it.
bool isQuiet(const QString& name)
{
    return name == QLatin1String("volume") || name == QLatin1String("rate") || name == QLatin1String("cue-next");
}

} // namespace

BridgeCommandChannel::BridgeCommandChannel(ApiClientSource apiClient, QString pathPrefix, ReadFunction read)
    : m_apiClient(std::move(apiClient))
    , m_pathPrefix(std::move(pathPrefix))
    , m_read(std::make_shared<const ReadFunction>(std::move(read)))
    , m_queue([this](BridgeCommand c) { return post(std::move(c)); })
{
}

QCoro::Task<bool> BridgeCommandChannel::send(BridgeCommand command)
{
    if (!m_apiClient || !m_apiClient())
        co_return false;
    QCoro::Task<bool> sent = m_queue.send(std::move(command));
    co_return co_await std::move(sent);
}

QCoro::Task<bool> BridgeCommandChannel::post(BridgeCommand command)
{
    // The channel may be gone once the answer is in: past the wait only locals are touched.
    const std::weak_ptr<const ReadFunction> read = m_read;
    const std::optional<ApiClient> client = m_apiClient ? m_apiClient() : std::nullopt;
    if (!client)
        co_return false;
    const bool quiet = isQuiet(command.name);
    const protocol::Json body = command.body.value_or(protocol::Json::object());
    const QUrl url = client->url(m_pathPrefix + encodePathSegment(command.name));
    Reply reply;
    try {
        QCoro::Task<ApiResponse> posting = client->post(url, body, quiet ? kQuietTimeout : ApiClient::kDefaultTimeout);
        reply.response = co_await std::move(posting);
    } catch (const std::exception& failure) {
        reply.failure = QString::fromUtf8(failure.what());
    }
    // 200 included, every answer but 204 is a refusal.
    const bool accepted = reply.accepted();
    const std::shared_ptr<const ReadFunction> reader = read.lock();
    if (reader && !quiet)
        (*reader)(reply);
    co_return accepted;
}

} // namespace fc::audio
