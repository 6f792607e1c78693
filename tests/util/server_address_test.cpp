// Server addresses compare by what they name, not by how they are written.
#include "util/server_address.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

// Runs each address through three functions: comparableServerBase must give base,
// comparableServerAddress endpoint and serverDisplayName shown.
TEST(ServerAddress, ComparableFormsOfOneTable)
{
    struct Case {
        const char* address;
        const char* base;
        const char* endpoint;
        const char* shown;
    };
    // wss becomes https and ws becomes http, the host turns to lower case, and outer spaces, a
    // trailing slash, the query and the fragment go. A port is dropped only when it is the default
    // of its own scheme, so 443 stays on a ws address. Addresses with another scheme or none have
    // empty comparable forms but are shown as typed.
    const Case cases[] = {
        {"wss://example.org/ws", "https://example.org", "https://example.org/ws", "example.org"},
        {"WSS://Example.org:443/ws", "https://example.org", "https://example.org/ws", "example.org"},
        {"  wss://example.org/ws/ ", "https://example.org", "https://example.org/ws", "example.org"},
        {"https://example.org", "https://example.org", "https://example.org", "example.org"},
        {"wss://example.org:8443/ws", "https://example.org:8443", "https://example.org:8443/ws", "example.org:8443"},
        {"ws://127.0.0.1:80/ws", "http://127.0.0.1", "http://127.0.0.1/ws", "127.0.0.1"},
        {"ws://127.0.0.1:443/ws", "http://127.0.0.1:443", "http://127.0.0.1:443/ws", "127.0.0.1:443"},
        {"ws://[::1]:8787/ws", "http://[::1]:8787", "http://[::1]:8787/ws", "[::1]:8787"},
        {"wss://example.org/ws?token=x#part", "https://example.org", "https://example.org/ws", "example.org"},
        {"ftp://example.org/ws", "", "", "ftp://example.org/ws"},
        {"example.org", "", "", "example.org"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(comparableServerBase(address), QString::fromLatin1(c.base)) << c.address;
        EXPECT_EQ(comparableServerAddress(address), QString::fromLatin1(c.endpoint)) << c.address;
        EXPECT_EQ(serverDisplayName(address), QString::fromLatin1(c.shown)) << c.address;
    }
}

TEST(ServerAddress, SameServerAddress)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Scheme, host, port and path all have to agree once case and default ports are evened out.
    // The last row matters most: two identical texts that are no address do not match, so
    // comparing two empty comparable forms for equality would not be enough.
    const Case cases[] = {
        {"WSS://Example.org:443/ws", "wss://example.org/ws", true},
        {"ws://LOCALHOST:80/ws", "ws://localhost/ws", true},
        {"wss://example.org/ws", "ws://example.org/ws", false},
        {"wss://example.org/ws", "wss://example.org:8443/ws", false},
        {"wss://example.org/ws", "wss://other.example.org/ws", false},
        {"wss://example.org/ws", "wss://example.org/other", false},
        {"not an address", "not an address", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameServerAddress(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same) << c.a << " / " << c.b;
}

} // namespace
} // namespace fc
