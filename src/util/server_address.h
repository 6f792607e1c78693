#pragma once
// Server addresses in one comparable form. The same server can be written in many ways
// ("WSS://Example.org:443/ws" and "wss://example.org/ws"): scheme and host are case-insensitive and
// a port equal to the scheme's default says nothing. Every place that asks whether two addresses
// name the same server compares them through these functions, never as text.
//
// "ws"/"http" and "wss"/"https" are the same server seen by the WebSocket and by REST, so the
// comparable base is written with the HTTP scheme. Host literals of IPv6 are bracketed.

#include <QString>

namespace fc {

// The HTTP base address of a WebSocket or HTTP address in comparable form (scheme and host in lower
// case, the scheme's default port left out, no path, query or fragment); empty when the text is no
// such address. Two addresses with the same base reach the same server (the issuer of a token).
QString comparableServerBase(const QString& address);

// The comparable base followed by the address's path (without a trailing "/"): two addresses with
// the same form open the same WebSocket endpoint. Empty when the text is no such address.
QString comparableServerAddress(const QString& address);

// True when both are addresses and name the same endpoint (comparableServerAddress).
bool sameServerAddress(const QString& a, const QString& b);

// The server as a user knows it: the host in lower case, with ":" and the port when the port is not
// the scheme's default ("example.org", "example.org:8443"); the trimmed text when it is no address.
QString serverDisplayName(const QString& address);

} // namespace fc
