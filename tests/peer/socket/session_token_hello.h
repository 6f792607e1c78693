#pragma once
// The test peer's "hello" answer for a server with sign-in: the room session accepts the session
// tokens that the sign-in routes issued.

namespace fc::test {

class PeerSignInRoutes;
class PeerWsServer;

// Replaces the "hello" handler of `ws`. A hello with "auth" is welcomed as the user its
// "sessionToken" was issued to, and refused with an "invalid_session" error (quoting the hello's
// id, no welcome) when `signIn` never issued that token. A development hello ("devAuth") is
// welcomed as the user it names; a hello with neither as the fixed development user. `signIn` must
// outlive the handler.
void acceptSessionTokens(PeerWsServer& ws, const PeerSignInRoutes& signIn);

} // namespace fc::test
