#pragma once
// The one debug log: one line per event, the bracketed tag first ("[ws] connected").
// Lines go to stderr; tests capture them with LogCapture instead.
// Never pass a secret (session or bridge token) to it; strip token queries from addresses first.

#include <QString>
#include <QStringList>

namespace fc::log {

void line(const QString& text);

// While alive, collects every logged line (and keeps them off stderr). Not nestable across threads.
// Lines may be logged from any thread (crash reports are), so reading takes the log's lock and hands
// out a copy.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // Lines that start with the given tag, e.g. "[ws]".
    QStringList withTag(const QString& tag) const;
    void clear();

private:
    friend void line(const QString& text);
    QStringList m_lines;
    LogCapture* m_previous;
};

} // namespace fc::log
