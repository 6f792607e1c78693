// Close-match scores of the library search, checked against hand-computed values.
#include "util/library/fuzzy_match.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ScoreCase {
    const char* text;
    const char* query;
    std::optional<double> score;
};

void expectScore(const std::optional<double>& actual, const std::optional<double>& expected, const char* what)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

} // namespace

TEST(FuzzyScore, ScoresByFormula)
{
    const ScoreCase cases[] = {
        // substring: a prefix beats an inner match, nothing else is computed
        {"Waltz", "wal", 1.0},
        {"Viennese Waltz", "waltz", 0.95},
        {"ÉCOLE de Tango", "éc", 1.0},
        // subsequence: (0.45 compactness + 0.30 contiguity + 0.25 word starts) x position x 0.9
        {"Cha Cha", "chch", 0.5625}, // also beats its one-edit word score 0.425
        {"Paso Doble", "pd", 0.36},
        // first match at 5 of 12: position factor 1 - 5/13 x 0.15
        {"Slow Foxtrot", "fxt", (0.45 * 0.75 + 0.30 * 0.5 + 0.25 / 3.0) * (1.0 - 5.0 / 13.0 * 0.15) * 0.9},
        // word edits: one substitution in a 5-letter query, a swap counted as one edit
        {"Slow Waltz", "walts", 0.425},
        {"Jive", "jvie", 0.425},
        // the word score wins over a weak subsequence (0.315)
        {"Jive ice", "jvie", 0.425},
        // 7 to 32 letters allow two edits: one edit scores 2/3, two edits 1/3 of 0.85
        {"Foxtrot Quickstep", "quickstap", 0.85 * 2.0 / 3.0},
        {"Foxtrot Quickstep", "quikstap", 0.85 / 3.0},
        {"abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz0123xy", 0.85 / 3.0},
        // words split at - / _ . · ( )
        {"Artist_(Tangp)", "tango", 0.425},
        // no match
        {"Samba", "abc", std::nullopt},
        {"Tango", "xyz", std::nullopt},
        {"Waltz", "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", std::nullopt}, // 33 letters: no edits allowed
        {"Rumba", "rhumbaaaa", std::nullopt}, // three edits over the allowance of two
        {"", "waltz", std::nullopt},
        {"Waltz", "", std::nullopt},
    };
    for (const auto& c : cases)
        expectScore(fc::fuzzyScore(QString::fromUtf8(c.text), QString::fromUtf8(c.query)), c.score, c.text);
}

TEST(FuzzyScore, AnyTakesTheBestTextAndSkipsMissingOnes)
{
    using Texts = QList<std::optional<QString>>;
    expectScore(fc::fuzzyScoreAny(Texts{std::nullopt, QString(), QStringLiteral("Tango")}, QStringLiteral("tango")),
                1.0, "skips absent and empty");
    expectScore(fc::fuzzyScoreAny(Texts{QStringLiteral("Viennese Waltz"), QStringLiteral("Paso Doble"),
                                        QStringLiteral("Waltz")},
                                  QStringLiteral("waltz")),
                1.0, "best of several");
    expectScore(fc::fuzzyScoreAny(Texts{QStringLiteral("Samba"), std::nullopt}, QStringLiteral("abc")),
                std::nullopt, "nothing matches");
    expectScore(fc::fuzzyScoreAny(Texts{}, QStringLiteral("abc")), std::nullopt, "no texts");
}

TEST(FuzzyScore, APreparedQueryRejectsOnlyTextsThatCouldNotMatch)
{
    // Each text scored with its character summary equals the score without any rejection (a summary
    // claiming every character) and the one-off fuzzyScore: typos, swaps, in-order letters, misses.
    const char* texts[] = {"Viennese Waltz", "Paso Doble", "Song 12 (waltz mix)", "Libertango", "Cha cha cha",
                           "Ñandú — Über", "Waltz / Slow waltz / Night", "", "Tango"};
    const char* queries[] = {"wlatz", "waltz", "pd", "tnago", "chacha", "zzqxv", "über", "12", "slow night", "abcdefghij"};
    for (const char* t : texts) {
        const QString lowered = QString::fromUtf8(t).toLower();
        for (const char* q : queries) {
            const fc::FuzzyQuery query(QString::fromUtf8(q));
            const std::optional<double> prepared = query.score(lowered, fc::FuzzyQuery::charMask(lowered));
            expectScore(prepared, query.score(lowered, ~std::uint64_t(0)), q);
            expectScore(prepared, fc::fuzzyScore(QString::fromUtf8(t), QString::fromUtf8(q)), q);
        }
    }
}
