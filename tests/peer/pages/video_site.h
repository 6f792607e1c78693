#pragma once
// The video site's own pages as the test peer plays them, for the client's watch mode and its
// sign-in window: "/watch?v=<id>" holds one video element playing a silent track of the video's
// length, "/account" is the sign-in page. Signing in there ("/account?signin=1") sets a session
// cookie without an expiry date, which the client must keep across restarts. Every request stays
// recorded on the HTTP half, its Cookie header included.

#include "peer/http/http_server.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <string>

namespace fc::test {

class PeerVideoSite {
public:
    static constexpr std::int64_t kDefaultLengthSeconds = 60;
    static constexpr char kSessionCookie[] = "FCSID";

    explicit PeerVideoSite(PeerHttpServer& http);

    void setVideoLength(const std::string& videoId, std::int64_t seconds) { m_lengths[videoId] = seconds; }

    // The Cookie header of the last request for `rawPath` ("/watch", "/account"), empty without one.
    QByteArray lastCookies(const QByteArray& rawPath) const;

private:
    PeerHttpServer& m_http;
    std::map<std::string, std::int64_t> m_lengths;
};

} // namespace fc::test
