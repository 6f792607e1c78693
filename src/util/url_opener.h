#pragma once
// URL opener seam: hands an address to the system's default browser (or other handler) as an
// external application. The real implementation lives with the host (it needs Qt Gui); tests use
// a recording double.

#include <QUrl>

namespace fc {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the platform reports that the address was opened. May throw when the platform
    // cannot be asked at all.
    virtual bool openExternal(const QUrl& url) = 0;
};

} // namespace fc
