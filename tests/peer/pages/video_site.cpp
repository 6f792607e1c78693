/*
 * Adds three GET routes to the peer's HTTP server and generates what they answer. A watch page
 * holds a video element whose src leads the client on to the media route, which builds a silent
 * WAV for that id and serves it whole or by range. The account page sets the session cookie on
 * sign-in, and lastCookies() later reads from the server's record what the client sent back. The
 * watch and media handlers capture the site, so it must stay alive while the server can still call
 * them.
 */
#include "peer/pages/video_site.h"

#include <QRegularExpression>
#include <QUrl>
#include <QtEndian>

namespace fc::test {

namespace {

// 8 kHz mono 16-bit silence: small, and every web engine plays it.
QByteArray silentWav(std::int64_t seconds)
{
    constexpr quint32 kRate = 8'000;
    // Two bytes per sample on one channel: the default 60 seconds make 960,000 bytes of data, and
    // a 960,044-byte file with the header.
    const auto dataBytes = static_cast<quint32>(seconds) * kRate * 2;
    QByteArray wav;
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data chunk's header make the 36.
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
    wav.append("data");
    u32(dataBytes);
    wav.append(QByteArray(static_cast<qsizetype>(dataBytes), '\0'));
    return wav;
}

// The first match wins when a key repeats; a missing key reads like an empty one.
QString queryValue(const PeerHttpRequest& request, const QString& key)
{
    for (const auto& [name, value] : request.query) {
        if (name == key)
            return value;
    }
    return {};
}

PeerHttpAnswer html(const QByteArray& body, HttpHeaderList extra = {})
{
    extra.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/html; charset=utf-8"));
    extra.append(std::pair<QByteArray, QByteArray>("Cache-Control", "no-store"));
    return PeerHttpAnswer{.status = 200, .body = body, .headers = extra};
}

// The whole body, or the one byte range asked for ("bytes=a-b", "bytes=a-"): media elements seek
// only in what they can fetch by range.
PeerHttpAnswer byteRange(const PeerHttpRequest& request, const QByteArray& body, const QByteArray& type)
{
    HttpHeaderList headers{std::pair<QByteArray, QByteArray>("Content-Type", type),
                           std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes")};
    const QByteArray range = request.header("Range");
    // Suffix ranges ("bytes=-500") and lists of ranges do not fit this form and get the whole body
    // with 200.
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(range));
    if (!match.hasMatch())
        return PeerHttpAnswer{.status = 200, .body = body, .headers = headers};
    const qint64 size = body.size();
    const qint64 first = match.captured(1).toLongLong();
    // Both ends are inclusive and the end is clamped to the body: "bytes=960000-" on a
    // 960,044-byte file ends at 960,043 and yields 44 bytes.
    const qint64 last = match.captured(2).isEmpty() ? size - 1 : std::min(size - 1, match.captured(2).toLongLong());
    if (first >= size || last < first) {
        headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes */" + QByteArray::number(size)));
        return PeerHttpAnswer{.status = 416, .body = {}, .headers = headers};
    }
    headers.append(std::pair<QByteArray, QByteArray>(
        "Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size)));
    return PeerHttpAnswer{.status = 206, .body = body.mid(first, last - first + 1), .headers = headers};
}

} // namespace

PeerVideoSite::PeerVideoSite(PeerHttpServer& http)
    : m_http(http)
{
    m_http.setHandler("GET", "/watch", [this](const PeerHttpRequest& request) {
        const QString id = queryValue(request, QStringLiteral("v"));
        // Encoded because the id goes into a URL inside an attribute: a "&" or a quote in it would
        // otherwise end the parameter or the attribute.
        const QByteArray media = "/watch-media?v=" + QUrl::toPercentEncoding(id);
        return html("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Watch</title></head><body>"
                    "<video id=\"player\" preload=\"auto\" src=\"" + media + "\"></video></body></html>");
    });
    m_http.setHandler("GET", "/watch-media", [this](const PeerHttpRequest& request) {
        const std::string id = queryValue(request, QStringLiteral("v")).toStdString();
        const auto length = m_lengths.find(id);
        // Looked up and built anew for every request, so a length set between two loads applies to
        // the next one.
        const QByteArray wav = silentWav(length == m_lengths.end() ? kDefaultLengthSeconds : length->second);
        return byteRange(request, wav, "audio/wav");
    });
    m_http.setHandler("GET", "/account", [](const PeerHttpRequest& request) {
        HttpHeaderList headers;
        if (queryValue(request, QStringLiteral("signin")) == QLatin1String("1"))
            headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", QByteArray(kSessionCookie) + "=signed-in; Path=/"));
        // A video on a page that is not a watch page: its reports must not count.
        return html("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Account</title></head><body>"
                    "<p>Sign in</p><video preload=\"auto\" src=\"/watch-media?v=account\"></video></body></html>",
                    headers);
    });
}

QByteArray PeerVideoSite::lastCookies(const QByteArray& rawPath) const
{
    const auto requests = m_http.requestsTo("GET", rawPath);
    return requests.isEmpty() ? QByteArray() : requests.last().header("Cookie");
}

} // namespace fc::test
