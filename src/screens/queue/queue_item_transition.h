#pragma once
// The enter and exit values of the queue's rows, kept by entry id in the panel rather than in the
// rows: a row scrolled out of view, or a panel rebuilt for another window class, never loses an exit
// under way, so a removal is sent whenever the exit reaches 0, whether a row shows it or not.
//
// Each id's value runs from 0 to 1 over 260 ms to enter (ease-out cubic) and back to 0 to exit
// (ease-in cubic); an exit from a partly entered row takes proportionally less, and a withdrawn exit
// grows back from where it got to. An id without a value of its own is fully shown (1). Rows read
// value() and scale their height and opacity by it.

#include "ui/theme/motion.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace fc::screens {

inline constexpr Millis kQueueItemTransition{260};

// The curve of a run: ease-out cubic while entering, ease-in cubic while exiting.
double queueTransitionCurve(double controller, bool forward);

class QueueItemTransitions final : public QObject {
    Q_OBJECT
public:
    // `instant` (reduced motion) makes every run end at once.
    explicit QueueItemTransitions(ui::AnimationDriver& driver, std::function<bool()> instant = {}, QObject* parent = nullptr);
    ~QueueItemTransitions() override;

    double value(const QString& id) const;
    // False while every row is fully shown.
    bool hasValues() const { return !m_entries.isEmpty(); }
    bool isExiting(const QString& id) const;
    bool isRunning(const QString& id) const;
    // Starts the enter animation from 0.
    void enter(const QString& id);
    // Runs towards 0 from where the value stands; exited(id) once it gets there.
    void exit(const QString& id);
    // Runs back to 1 from where the value stands.
    void withdrawExit(const QString& id);
    // Drops the id's value without a report.
    void forget(const QString& id);
    // Ids whose exit runs and has not reached 0.
    QSet<QString> runningExits() const;

signals:
    // The values of these ids moved (once per frame).
    void valuesChanged();
    void entered(const QString& id);
    void exited(const QString& id);

private:
    struct Entry {
        double controller = 1; // linear 0..1
        bool forward = true;
        std::unique_ptr<ui::Animation> run;
    };
    void runTo(const QString& id, double target);
    void retire(std::unique_ptr<ui::Animation> run);

    ui::AnimationDriver& m_driver;
    std::function<bool()> m_instant;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
    // Runs that ended inside their own frame are freed later, outside it.
    std::vector<std::unique_ptr<ui::Animation>> m_retired;
};

} // namespace fc::screens
