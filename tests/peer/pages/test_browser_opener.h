#pragma once
// The test browser behind the client's URL opener: the sign-in page the client opens is loaded and
// its redirects followed, down to the client's own loopback callback. For test binaries that link
// the client core.

#include "peer/pages/test_browser.h"

#include "util/url_opener.h"

namespace fc::test {

class TestBrowserOpener final : public UrlOpener {
public:
    explicit TestBrowserOpener(PeerTestBrowser& browser) : m_browser(browser) {}

    bool openExternal(const QUrl& url) override
    {
        m_browser.open(url);
        return true;
    }

private:
    PeerTestBrowser& m_browser;
};

} // namespace fc::test
