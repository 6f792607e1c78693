#pragma once
// ServerUrlNotifier: the WebSocket address of the server ("ws://" or "wss://", path "/ws").
//
// It starts at the default address and reads the address the user last chose ("server_url") back
// from the secure store right away; loaded() completes when that read is done. Whatever connects
// to the server awaits loaded() first, so a session from a custom server is never offered to the
// default server on the next start. An update() made before the read finished wins over it.
//
// update() trims the address (blank means the default), publishes it (watchers hear only of a real
// change) and saves it without waiting: the default deletes "server_url", anything else is written.

#include "state/value_holder.h"
#include "util/store/secure_store.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <vector>

namespace fc {

class ServerUrlNotifier final : public ValueHolder<QString> {
public:
    static constexpr auto kKey = "server_url";

    // The local development server on loopback.
    static QString defaultServerUrl();

    // `store` must outlive the holder. Starts reading the saved address.
    explicit ServerUrlNotifier(SecureStore& store, QObject* parent = nullptr);
    ~ServerUrlNotifier() override;

    void update(const QString& address);

    // Completes once the saved address has been read (or found absent).
    QCoro::Task<> loaded();
    bool isLoaded() const { return m_load->done; }

private:
    struct Load {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    static QCoro::Task<> readSaved(QPointer<ServerUrlNotifier> self, SecureStore& store, std::shared_ptr<Load> load);
    static QCoro::Task<> save(SecureStore& store, QString address);

    SecureStore& m_store;
    std::shared_ptr<Load> m_load = std::make_shared<Load>();
    bool m_updated = false;
};

} // namespace fc
