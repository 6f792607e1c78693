#pragma once
// A raw client of the development server's room session, for the tests that send it what the real
// client never would (commands before the welcome, fields that do not fit, floods): it keeps every
// frame it gets, in order, and finds the answer to a request by its id.

#include "protocol/json_fields.h"
#include "task_probe.h"

#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fc::test {

class RoomSocketClient {
public:
    using Json = protocol::Json;

    RoomSocketClient()
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { frames.push_back(protocol::field::parse(text.toStdString())); });
    }

    // Opens the socket and waits until it is connected (false: it never was).
    bool open(const QUrl& url)
    {
        m_socket.open(url);
        return pumpUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const Json& message) { m_socket.sendTextMessage(QString::fromStdString(message.dump())); }
    // The development sign-in as `user` from the device "device-<user>" (request id "h").
    void hello(const std::string& user, const std::string& displayName)
    {
        send(Json{{"type", "hello"}, {"id", "h"}, {"device", {{"id", "device-" + user}}},
                  {"devAuth", {{"fakeUserId", user}, {"displayName", displayName}}}});
    }
    // The acknowledgement or error that answers the request `id`; null while none came. (Only valid
    // until the next frame arrives.)
    const Json* answerTo(const std::string& id) const
    {
        for (const Json& frame : frames)
            if (frame.value("id", std::string()) == id && (frame["type"] == "ack" || frame["type"] == "error"))
                return &frame;
        return nullptr;
    }
    // Sends `message` as the request `id` and waits for its answer (an empty object when none came).
    Json command(Json message, const std::string& id)
    {
        message["id"] = id;
        send(message);
        EXPECT_TRUE(pumpUntil([&] { return answerTo(id) != nullptr; }));
        const Json* answer = answerTo(id);
        return answer ? *answer : Json::object();
    }
    // The frames of `type` from the `from`th frame on.
    std::vector<const Json*> ofType(const std::string& type, std::size_t from = 0) const
    {
        std::vector<const Json*> out;
        for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i]["type"] == type)
                out.push_back(&frames[i]);
        return out;
    }

    // Every frame it got, in order.
    std::vector<Json> frames;

private:
    QWebSocket m_socket;
};

} // namespace fc::test
