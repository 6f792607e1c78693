#include "util/library/fuzzy_match.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace fc {
namespace {

bool isWordBreak(QChar c)
{
    return c == u' ' || c == u'-' || c == u'/' || c == u'.' || c == u'_' || c == u'(' || c == QChar(0x00B7);
}

bool isWordSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'/' || c == u'_' || c == u'.' || c == QChar(0x00B7) || c == u'('
        || c == u')';
}

// Letters of the query in order, each at the leftmost place after the previous one. Rewards
// tight, contiguous matches at word starts near the beginning of the text.
std::optional<double> subsequenceScore(QStringView text, QStringView query)
{
    const qsizetype n = query.size();
    const qsizetype m = text.size();
    qsizetype first = -1;
    qsizetype last = -1;
    int consecutive = 0;
    int wordStarts = 0;
    qsizetype at = 0;
    for (qsizetype q = 0; q < n; ++q) {
        while (at < m && text[at] != query[q])
            ++at;
        if (at >= m)
            return std::nullopt;
        if (first < 0)
            first = at;
        else if (at == last + 1)
            ++consecutive;
        if (at == 0 || isWordBreak(text[at - 1]))
            ++wordStarts;
        last = at;
        ++at;
    }
    const double compactness = double(n) / double(last - first + 1);
    const double contiguity = n > 1 ? double(consecutive) / double(n - 1) : 0.0;
    const double wordStartShare = double(wordStarts) / double(n);
    const double positionFactor = 1.0 - (double(first) / double(m + 1)) * 0.15;
    const double raw = (0.45 * compactness + 0.30 * contiguity + 0.25 * wordStartShare) * positionFactor;
    return std::clamp(raw, 0.0, 1.0) * 0.9;
}

// The longest query the word match looks at; longer ones only match in order.
constexpr qsizetype kMaxEditQuery = 32;

// Typing errors a word may have against a query of n code units.
int allowedErrors(qsizetype n)
{
    if (n >= 4 && n <= 6)
        return 1;
    if (n >= 7 && n <= kMaxEditQuery)
        return 2;
    return 0;
}

// Optimal-string-alignment distance (adjacent swaps cost one), or none once it exceeds the limit.
// `b` is the query (at most kMaxEditQuery long), so the rows live on the stack.
std::optional<int> boundedEditDistance(QStringView a, QStringView b, int limit)
{
    const qsizetype la = a.size();
    const qsizetype lb = b.size();
    if (std::abs(la - lb) > limit || lb > kMaxEditQuery)
        return std::nullopt;
    std::array<int, kMaxEditQuery + 1> rows[3];
    int* twoBack = rows[0].data();
    int* previous = rows[1].data();
    int* current = rows[2].data();
    for (qsizetype j = 0; j <= lb; ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= la; ++i) {
        current[0] = int(i);
        int rowMin = current[0];
        for (qsizetype j = 1; j <= lb; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int value = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                value = std::min(value, twoBack[j - 2] + 1);
            current[j] = value;
            rowMin = std::min(rowMin, value);
        }
        if (rowMin > limit)
            return std::nullopt;
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    const int distance = previous[lb];
    if (distance > limit)
        return std::nullopt;
    return distance;
}

// The best word of the text within a few edits of the query; longer queries tolerate more.
std::optional<double> wordEditScore(QStringView text, QStringView query)
{
    const qsizetype n = query.size();
    const int allowed = allowedErrors(n);
    if (allowed == 0)
        return std::nullopt;

    std::optional<double> best;
    qsizetype start = 0;
    const qsizetype m = text.size();
    while (start < m) {
        qsizetype end = start;
        while (end < m && !isWordSeparator(text[end]))
            ++end;
        const QStringView word = text.mid(start, end - start);
        if (!word.isEmpty() && std::abs(word.size() - n) <= allowed) {
            if (const auto d = boundedEditDistance(word, query, allowed)) {
                const double score = (1.0 - double(*d) / double(allowed + 1)) * 0.85;
                if (!best || score > *best)
                    best = score;
            }
        }
        start = end + 1;
    }
    return best;
}

} // namespace

std::optional<double> fuzzyScore(const QString& text, const QString& query)
{
    if (query.isEmpty() || text.isEmpty())
        return std::nullopt;
    return FuzzyQuery(query).score(text.toLower());
}

FuzzyQuery::FuzzyQuery(const QString& query)
    : m_query(query.toLower())
    , m_mask(charMask(m_query))
    , m_allowedErrors(allowedErrors(m_query.size()))
{
}

std::uint64_t FuzzyQuery::charMask(QStringView lowered)
{
    // Letters and digits each have a bit of their own; anything else shares the rest. Two
    // characters sharing a bit can only let a text through, never reject one that matches.
    std::uint64_t mask = 0;
    for (const QChar c : lowered) {
        const char16_t u = c.unicode();
        int bit;
        if (u >= u'a' && u <= u'z')
            bit = u - u'a';
        else if (u >= u'0' && u <= u'9')
            bit = 26 + (u - u'0');
        else
            bit = 36 + int(u % 28);
        mask |= std::uint64_t(1) << bit;
    }
    return mask;
}

std::optional<double> FuzzyQuery::score(QStringView lowered, std::uint64_t mask) const
{
    if (m_query.isEmpty() || lowered.isEmpty())
        return std::nullopt;
    // A character of the query the text lacks rules out containing and the in-order match; each
    // one also costs the word match at least one typing error.
    const int missing = std::popcount(m_mask & ~mask);
    if (missing > m_allowedErrors)
        return std::nullopt;
    if (missing == 0 && lowered.contains(m_query))
        return lowered.startsWith(m_query) ? 1.0 : 0.95;

    const auto subsequence = missing == 0 ? subsequenceScore(lowered, m_query) : std::nullopt;
    const auto words = wordEditScore(lowered, m_query);
    if (!subsequence)
        return words;
    if (!words)
        return subsequence;
    return std::max(*subsequence, *words);
}

std::optional<double> fuzzyScoreAny(const QList<std::optional<QString>>& texts, const QString& query)
{
    std::optional<double> best;
    for (const auto& text : texts) {
        if (!text || text->isEmpty())
            continue;
        const auto score = fuzzyScore(*text, query);
        if (score && (!best || *score > *best))
            best = score;
    }
    return best;
}

} // namespace fc
