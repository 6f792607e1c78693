#pragma once
// Close-match ranking for the library search: used only when plain "contains" matching found
// nothing. A text scores 1.0 when it starts with the query, 0.95 when it contains it, at most 0.9
// when the query's letters appear in order (abbreviations such as "pd" for "Paso Doble"), and at
// most 0.85 when one word is within a few typing errors of the query. Higher is better.
//
// Everything compares UTF-16 code units after lower-casing both sides. No state is kept.

#include <QList>
#include <QString>

#include <optional>

namespace fc {

// Score in 0..1, or none when the query does not match the text (or either is empty).
std::optional<double> fuzzyScore(const QString& text, const QString& query);

// The best score of the query over the texts, skipping absent and empty ones; the earliest text
// wins a tie. None when no text matches.
std::optional<double> fuzzyScoreAny(const QList<std::optional<QString>>& texts, const QString& query);

} // namespace fc
