#pragma once
// UrlOpener double: records every address and answers as scripted (opened, refused, or throwing).

#include "util/url_opener.h"

#include <QList>

#include <stdexcept>

namespace fc::test {

class FakeUrlOpener final : public UrlOpener {
public:
    enum class Outcome { Opened, Refused, Throws };

    bool openExternal(const QUrl& url) override
    {
        m_opened.append(url);
        if (m_outcome == Outcome::Throws)
            throw std::runtime_error("no URL handler available");
        return m_outcome == Outcome::Opened;
    }

    void setOutcome(Outcome outcome) { m_outcome = outcome; }
    const QList<QUrl>& opened() const { return m_opened; }

private:
    Outcome m_outcome = Outcome::Opened;
    QList<QUrl> m_opened;
};

} // namespace fc::test
