/*
 * Speaks HTTP/1.1 over a plain or TLS socket to fetch one body within limits of size and time.
 * directGet() awaits a DirectGet, which connects, sends the request, reads the head, follows
 * redirects by connecting anew, and then collects the body by length, by chunks or until the
 * connection closes. A started download ends through finish(), which acts once, closes the socket
 * and resumes the coroutine. Running downloads are listed so that abortDirectDownloadsOn() can end
 * those of one scheduler. Neither the list nor the objects are locked, so they must stay on one
 * thread.
 */
#include "services/rest/direct_download.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

namespace fc {

namespace {

// How much the socket holds for us, and how much one turn reads.
constexpr qint64 kReadChunk = 64 * 1024;
constexpr int kMaxRedirects = 5;
// A chunk's size line ("1a2b;name=value").
constexpr qsizetype kMaxChunkLine = 1024;

// Applied to the first address and to each redirect target, so a Location cannot lead to another
// scheme or to an address without a host.
bool webAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

class DirectGet;

std::vector<DirectGet*>& runningDownloads()
{
    static std::vector<DirectGet*> running;
    return running;
}

// One download with its redirects. It deletes itself (later) once it has ended.
class DirectGet final : public QObject {
public:
    DirectGet(Scheduler& scheduler, QUrl url, DownloadLimits limits)
        : m_scheduler(&scheduler)
        , m_url(std::move(url))
        , m_limits(limits)
    {
        runningDownloads().push_back(this);
    }

    ~DirectGet() override { forget(); }

    const Scheduler* scheduler() const { return m_scheduler; }

    // Starts the download for `awaiting`; false when it ended already (its result is ready).
    bool start(std::coroutine_handle<> awaiting)
    {
        // connectTo() may end the download before this returns. m_starting then keeps finish()
        // from resuming a coroutine that is still being suspended; the false returned here lets it
        // carry on by itself instead.
        m_awaiting = awaiting;
        m_starting = true;
        if (m_limits.firstByte > Millis::zero()) {
            m_firstByteTimer = m_scheduler->singleShot(m_limits.firstByte, [this] {
                if (!m_bodyStarted)
                    finish(Download::Outcome::timedOut);
            });
        }
        // Set once for the whole download: connectTo() leaves both timers alone, so redirects do
        // not win extra time. They are set before connecting so that finish() finds them to
        // cancel.
        m_deadlineTimer = m_scheduler->singleShot(m_limits.deadline, [this] { finish(Download::Outcome::timedOut); });
        connectTo(m_url);
        m_starting = false;
        return !m_done;
    }

    // Must be called before the event loop carries out the deferred deletion; await_resume() does
    // so directly on resumption.
    Download take() { return std::move(m_result); }

    // Ends the download once: the connection is closed at once, the coroutine resumed.
    void finish(Download::Outcome outcome)
    {
        if (m_done)
            return;
        m_done = true;
        dropSocket();
        // A timer may be the one calling: cancelled now, destroyed with this object.
        if (m_firstByteTimer)
            m_firstByteTimer->cancel();
        if (m_deadlineTimer)
            m_deadlineTimer->cancel();
        // Unlisted before the coroutine resumes, so that abortDirectDownloadsOn() does not meet
        // this download again in its next round.
        forget();
        m_result.outcome = outcome;
        // Bytes of a failed download are thrown away, which keeps the rule that the body is empty
        // unless the outcome is ok.
        if (outcome == Download::Outcome::ok)
            m_result.body = std::move(m_body);
        m_body = QByteArray();
        m_head = QByteArray();
        // Deletion waits for the event loop, because a timer callback or socket signal of this
        // object may be on the stack and take() has yet to read m_result.
        deleteLater();
        // Comes last, when the state is final: the resumed coroutine runs inside this call and may
        // start further downloads.
        if (!m_starting && m_awaiting)
            std::exchange(m_awaiting, {}).resume();
    }

private:
    enum class Framing { length, chunked, untilClose };
    enum class ChunkStep { size, data, dataEnd };

    void forget()
    {
        auto& running = runningDownloads();
        running.erase(std::remove(running.begin(), running.end(), this), running.end());
    }

    void dropSocket()
    {
        if (!m_socket)
            return;
        // Disconnected first, since abort() can emit disconnected, which would run onClosed() and
        // end a download that is merely moving to its next address.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater(); // we may be inside one of its signals
        m_socket = nullptr;
    }

    void connectTo(const QUrl& url)
    {
        dropSocket();
        m_url = url;
        // Each address starts with a fresh head and a fresh header count. The body needs no reset,
        // as redirects are decided before any of it is kept; m_redirects goes on counting.
        m_head.clear();
        m_headBytes = 0;
        m_headDone = false;
        const bool secure = url.scheme() == QLatin1String("https");
        const quint16 port = quint16(url.port(secure ? 443 : 80));
        if (secure) {
            auto* socket = new QSslSocket(this);
            m_socket = socket;
            // Waits for the handshake, not just the connection, so the request goes out encrypted.
            connect(socket, &QSslSocket::encrypted, this, &DirectGet::sendRequest);
        } else {
            m_socket = new QTcpSocket(this);
            connect(m_socket, &QTcpSocket::connected, this, &DirectGet::sendRequest);
        }
        m_socket->setReadBufferSize(kReadChunk);
        // Connected before the connection is attempted, so that an early failure is not missed.
        connect(m_socket, &QIODevice::readyRead, this, &DirectGet::onReadable);
        connect(m_socket, &QAbstractSocket::disconnected, this, &DirectGet::onClosed);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, &DirectGet::onClosed);
        if (secure)
            static_cast<QSslSocket*>(m_socket)->connectToHostEncrypted(url.host(), port);
        else
            m_socket->connectToHost(url.host(), port);
    }

    void sendRequest()
    {
        // Leaves path and query. An address with no path, only "?x=1", gives "/?x=1", as a request
        // target must begin with a slash.
        QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        // A user name and password in the address are left out; a port written in it stays.
        const QByteArray host = m_url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
        m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                        + "\r\nUser-Agent: Mozilla/5.0\r\nAccept: image/*,*/*;q=0.8\r\nAccept-Encoding: identity\r\n"
                          "Connection: close\r\n\r\n");
    }

    // Handling a piece can end the download or swap the socket for that of a redirect, so the loop
    // looks at m_done and m_socket again before each read.
    void onReadable()
    {
        // The socket holds at most kReadChunk, so one turn reads little however fast the host sends.
        while (!m_done && m_socket && m_socket->bytesAvailable() > 0) {
            const QByteArray bytes = m_socket->read(kReadChunk);
            if (m_headDone)
                readBody(bytes);
            else
                readHead(bytes);
        }
    }

    void onClosed()
    {
        if (m_done)
            return;
        onReadable(); // what arrived before the close
        if (m_done)
            return;
        // Without a length or chunks, the close is what marks the end of the body. In the other
        // framings a complete body has already called finish(), so a close that gets this far cut
        // it short.
        finish(m_headDone && m_framing == Framing::untilClose ? Download::Outcome::ok : Download::Outcome::failed);
    }

    void readHead(const QByteArray& bytes)
    {
        using Outcome = Download::Outcome;
        // Steps back two bytes because the empty line may be split between reads: with "\n\r" held
        // and "\n" arriving, the search must start again at the held line feed.
        const qsizetype from = std::max<qsizetype>(0, m_head.size() - 2);
        m_head += bytes;
        // The headers end at the first empty line ("\r\n\r\n", or bare line feeds).
        qsizetype end = -1;
        qsizetype endLength = 0;
        for (qsizetype at = m_head.indexOf('\n', from); at >= 0; at = m_head.indexOf('\n', at + 1)) {
            if (at + 1 < m_head.size() && m_head[at + 1] == '\n') {
                // This is the line feed that ends the last header line; endLength counts it and
                // the empty line. "HTTP/1.1 200 OK\r\n\r\n" gives end 16 and endLength 3, a head
                // of 19 bytes.
                end = at;
                endLength = 2;
                break;
            }
            if (at + 2 < m_head.size() && m_head[at + 1] == '\r' && m_head[at + 2] == '\n') {
                end = at;
                endLength = 3;
                break;
            }
        }
        const qint64 limit = m_limits.maxHeaderBytes > 0 ? m_limits.maxHeaderBytes : kReadChunk;
        // Checked while the head is still open too, so a header line that never ends is stopped
        // soon after the limit.
        if (end < 0) {
            if (m_headBytes + m_head.size() > limit)
                finish(Outcome::tooLarge);
            return;
        }
        // Interim heads add up here, so a run of them shares one limit with the real head.
        m_headBytes += end + endLength;
        if (m_headBytes > limit)
            return finish(Outcome::tooLarge);
        const QList<QByteArray> lines = m_head.left(end).split('\n');
        // What follows the head is already body, or the next head after an interim answer; it must
        // be saved before m_head is cleared.
        QByteArray rest = m_head.mid(end + endLength);
        m_head.clear();

        // "HTTP/1.1 200 OK"
        const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
        bool numeric = false;
        const int status = statusLine.size() > 1 ? statusLine[1].toInt(&numeric) : 0;
        if (!statusLine.front().startsWith("HTTP/1.") || !numeric)
            return finish(Outcome::failed);
        if (status >= 100 && status < 200) { // an interim answer: the real one follows
            if (!rest.isEmpty())
                readHead(rest);
            return;
        }
        QByteArray location;
        std::optional<qint64> length;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "location") {
                location = value;
            } else if (name == "content-length") {
                bool ok = false;
                const qint64 announced = value.toLongLong(&ok);
                // A length that is negative or no number is ignored, as if the header had not been
                // sent.
                if (ok && announced >= 0)
                    length = announced;
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            }
        }
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)
            return redirect(location);
        if (status != 200)
            return finish(Outcome::failed);
        // Set before the rest is handed on, so that later reads go to readBody().
        m_headDone = true;
        // Chunked framing wins over a Content-Length sent along with it, as HTTP/1.1 prescribes.
        if (chunked) {
            m_framing = Framing::chunked;
            m_chunkStep = ChunkStep::size;
        } else if (length) {
            if (*length > m_limits.maxBytes)
                return finish(Outcome::tooLarge);
            m_framing = Framing::length;
            m_left = *length;
            // No body byte will come to end an empty body, so it ends here.
            if (m_left == 0)
                return finish(Outcome::ok);
        } else {
            m_framing = Framing::untilClose;
        }
        if (!rest.isEmpty())
            readBody(rest);
    }

    void redirect(const QByteArray& location)
    {
        // A relative Location is resolved against the current address: "/b.png" keeps its scheme
        // and host.
        const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
        const bool lessSafe = m_url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
        // The count rises only for a target that passed the other tests; the fifth redirect is
        // followed and the sixth fails.
        if (location.isEmpty() || !webAddress(next) || lessSafe || ++m_redirects > kMaxRedirects)
            return finish(Download::Outcome::failed);
        connectTo(next);
    }

    // Appends body bytes; false (and finished) when they pass the limit.
    bool take(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return true;
        // Tested before appending, so m_body never exceeds maxBytes; exactly maxBytes is still
        // accepted.
        if (m_body.size() + bytes.size() > m_limits.maxBytes) {
            finish(Download::Outcome::tooLarge);
            return false;
        }
        m_body.append(bytes);
        // From here on the first-byte timer has no effect. Heads and chunk size lines do not count
        // as body bytes.
        m_bodyStarted = true;
        return true;
    }

    void readBody(QByteArrayView bytes)
    {
        switch (m_framing) {
        case Framing::untilClose:
            take(bytes);
            return;
        case Framing::length: {
            // Bytes past the announced length are ignored: with 10 left and 12 arriving, 10 are
            // taken and the download ends ok.
            const qint64 used = std::min<qint64>(m_left, bytes.size());
            if (!take(bytes.first(used)))
                return;
            m_left -= used;
            if (m_left == 0)
                finish(Download::Outcome::ok);
            return;
        }
        case Framing::chunked:
            readChunks(bytes);
            return;
        }
    }

    // Works through size line, data and line end in turn, keeping its place between reads. For
    // "4\r\nabcd\r\n0\r\n" the size line sets m_left to 4, "abcd" is appended, the next line end
    // is consumed, and the size 0 finishes the download.
    void readChunks(QByteArrayView bytes)
    {
        while (!m_done && !bytes.isEmpty()) {
            if (m_chunkStep == ChunkStep::data) {
                const qint64 used = std::min<qint64>(m_left, bytes.size());
                if (!take(bytes.first(used)))
                    return;
                bytes = bytes.sliced(used);
                m_left -= used;
                if (m_left == 0)
                    m_chunkStep = ChunkStep::dataEnd;
                continue;
            }
            // A line: the size of the next chunk, or the end of the one before.
            const qsizetype newline = bytes.indexOf('\n');
            const qsizetype used = newline < 0 ? bytes.size() : newline + 1;
            // A line cut off by the end of a read stays in m_line until its line feed arrives; the
            // size check below keeps it from growing without end.
            m_line.append(bytes.first(used));
            bytes = bytes.sliced(used);
            if (m_line.size() > kMaxChunkLine)
                return finish(Download::Outcome::failed);
            if (newline < 0)
                return;
            const QByteArray line = std::exchange(m_line, QByteArray()).trimmed();
            if (m_chunkStep == ChunkStep::dataEnd) {
                m_chunkStep = ChunkStep::size;
                continue;
            }
            bool ok = false;
            // The size is hexadecimal and anything after a semicolon is dropped: "1a;name=value"
            // gives 26.
            const qint64 size = line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return finish(Download::Outcome::failed);
            if (size == 0) // the last chunk; its trailers do not matter to us
                return finish(Download::Outcome::ok);
            if (m_body.size() + size > m_limits.maxBytes)
                return finish(Download::Outcome::tooLarge);
            // Above zero here, since a size of 0 has ended the download, so the data step has
            // something to take.
            m_left = size;
            m_chunkStep = ChunkStep::data;
        }
    }

    // Not owned; whoever owns it calls abortDirectDownloadsOn() before it goes.
    Scheduler* m_scheduler;
    QUrl m_url;
    DownloadLimits m_limits;
    std::coroutine_handle<> m_awaiting;
    bool m_starting = false;
    bool m_done = false;
    Download m_result;
    std::unique_ptr<Timer> m_firstByteTimer;
    std::unique_ptr<Timer> m_deadlineTimer;
    QTcpSocket* m_socket = nullptr;
    int m_redirects = 0;

    QByteArray m_head;
    qint64 m_headBytes = 0; // of earlier heads (interim answers)
    bool m_headDone = false;
    Framing m_framing = Framing::untilClose;
    ChunkStep m_chunkStep = ChunkStep::size;
    QByteArray m_line;
    // Bytes still due: of the whole body under length framing, of the current chunk under chunked
    // framing.
    qint64 m_left = 0;
    QByteArray m_body;
    bool m_bodyStarted = false;
};

// Not being ready makes the coroutine call start(); when that returns false, the coroutine goes on
// at once with the stored result.
struct DirectGetAwaiter {
    DirectGet* download;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) { return download->start(awaiting); }
    Download await_resume() { return download->take(); }
};

} // namespace

QCoro::Task<Download> directGet(Scheduler& scheduler, QUrl url, DownloadLimits limits)
{
    if (!webAddress(url))
        co_return Download{};
    // The object has no owner: it deletes itself after finish().
    co_return co_await DirectGetAwaiter{new DirectGet(scheduler, std::move(url), limits)};
}

void abortDirectDownloadsOn(const Scheduler& scheduler)
{
    // A resumed coroutine may start another download on the same time: go round until none is left
    // (a bounded number of times).
    for (int round = 0; round < 8; ++round) {
        // A separate list is needed because finish() removes entries from the running one, and a
        // resumed coroutine may add to it. The pointers outlast an earlier finish() because
        // deletion is deferred, and a second finish() does nothing.
        std::vector<DirectGet*> ending;
        for (DirectGet* download : runningDownloads()) {
            if (download->scheduler() == &scheduler)
                ending.push_back(download);
        }
        if (ending.empty())
            return;
        for (DirectGet* download : ending)
            download->finish(Download::Outcome::failed);
    }
}

} // namespace fc
