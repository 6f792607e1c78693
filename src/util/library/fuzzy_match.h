#pragma once
// Close-match ranking for the library search: used only when plain "contains" matching found
// nothing. A text scores 1.0 when it starts with the query, 0.95 when it contains it, at most 0.9
// when the query's letters appear in order (abbreviations such as "pd" for "Paso Doble"), and at
// most 0.85 when one word is within a few typing errors of the query. Higher is better.
//
// Everything compares UTF-16 code units after lower-casing both sides. No state is kept.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace fc {

// Score in 0..1, or none when the query does not match the text (or either is empty).
std::optional<double> fuzzyScore(const QString& text, const QString& query);

// The best score of the query over the texts, skipping absent and empty ones; the earliest text
// wins a tie. None when no text matches.
std::optional<double> fuzzyScoreAny(const QList<std::optional<QString>>& texts, const QString& query);

// A query prepared once for scoring many texts that are lower-cased already: the same scores as
// fuzzyScore, without lower-casing per call, and with a text that cannot match rejected from a
// summary of its characters before any scoring (a letter of the query the text lacks rules out the
// in-order match; more of them than the typing errors allowed rule out the word match).
class FuzzyQuery {
public:
    explicit FuzzyQuery(const QString& query);

    // The summary of a lower-cased text's characters that score() takes; make it once per text.
    static std::uint64_t charMask(QStringView lowered);

    // fuzzyScore of the text, given lower-cased, with its charMask.
    std::optional<double> score(QStringView lowered, std::uint64_t mask) const;
    std::optional<double> score(QStringView lowered) const { return score(lowered, charMask(lowered)); }

private:
    QString m_query;
    std::uint64_t m_mask = 0;
    int m_allowedErrors = 0;
};

} // namespace fc
