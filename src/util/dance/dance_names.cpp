/*
 * Resolves free text to a canonical dance and picks a library folder for each requested dance.
 * Text is first reduced by danceKey to plain words, then looked up in an index built once from the
 * alias table and sorted so that the first hit is the one to take. canonicalDance accepts a whole
 * alias or whole words within the text; closeDance handles misspellings, and matchDanceFolders
 * turns to it only after canonicalDance has found nothing. matchDanceFolders classifies the
 * folders once, then scores the fitting ones for each dance.
 */
#include "util/dance/dance_names.h"

#include "protocol/room.h"
#include "util/library/bidi.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace fc {
namespace {

// How much of a text is looked through for a dance's name (UTF-16 code units).
constexpr qsizetype kDanceTextLimit = 1000;

struct DanceAliases {
    const char* dance;
    std::vector<const char*> aliases; // each already in danceKey form; the dance itself first
};

const std::vector<DanceAliases>& aliasTable()
{
    // Aliases are compared with danceKey output as they stand, so an entry may hold only a-z, 0-9
    // and single blanks: "cha-cha" here would never equal a key, since danceKey turns that name
    // into "cha cha". Row order matters too, as it settles ties between aliases of equal length.
    static const std::vector<DanceAliases> table = {
        {"waltz", {"waltz", "slow waltz", "english waltz", "valse", "vals"}},
        {"viennese waltz",
         {"viennese waltz", "viennese", "vienna waltz", "v waltz", "vwaltz", "vw", "wiener walzer", "fast waltz"}},
        {"tango", {"tango", "ballroom tango", "standard tango", "smooth tango"}},
        {"argentine tango", {"argentine tango", "arg tango", "tango argentino"}},
        {"foxtrot", {"foxtrot", "fox trot", "slow foxtrot", "slowfox", "slow fox"}},
        {"quickstep", {"quickstep", "quick step", "qs"}},
        {"cha cha", {"cha cha", "cha cha cha", "chacha", "chachacha", "chacha cha", "cha"}},
        {"samba", {"samba"}},
        {"rumba", {"rumba", "rhumba"}},
        {"paso doble", {"paso doble", "pasodoble", "paso"}},
        {"jive", {"jive"}},
        {"east coast swing", {"east coast swing", "ecs", "east coast", "triple swing", "swing"}},
        {"west coast swing", {"west coast swing", "wcs", "west coast"}},
        {"bolero", {"bolero"}},
        {"mambo", {"mambo"}},
        {"salsa", {"salsa"}},
        {"merengue", {"merengue"}},
        {"bachata", {"bachata"}},
        {"hustle", {"hustle"}},
        {"nightclub two step", {"nightclub two step", "nightclub", "nc2s", "two step"}},
        {"polka", {"polka"}},
        {"lindy hop", {"lindy hop", "lindy"}},
        {"peabody", {"peabody"}},
    };
    return table;
}

struct AliasEntry {
    QString alias;
    QString padded; // " alias " for whole-word search
    QString compact; // without blanks, for misspelling search
    QString dance;
};

// Every alias with its dance, longest alias first (table order among equal lengths), so that a
// longer alias wins over a shorter one that it contains. Built once, on first use.
const std::vector<AliasEntry>& aliasIndex()
{
    static const std::vector<AliasEntry> index = [] {
        std::vector<AliasEntry> entries;
        for (const auto& row : aliasTable()) {
            for (const char* alias : row.aliases) {
                const QString text = QString::fromLatin1(alias);
                entries.push_back({text, QLatin1Char(' ') + text + QLatin1Char(' '), QString(text).remove(QLatin1Char(' ')),
                                   QString::fromLatin1(row.dance)});
            }
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const AliasEntry& a, const AliasEntry& b) { return a.alias.size() > b.alias.size(); });
        return entries;
    }();
    return index;
}

const char* accentFolding(char32_t c)
{
    // Only lower-case letters are listed because danceKey lowers the text first. Null tells it
    // that the character has no folding and must go through its other tests.
    switch (c) {
    case U'á': case U'à': case U'â': case U'ä': case U'ã': case U'å':
        return "a";
    case U'é': case U'è': case U'ê': case U'ë':
        return "e";
    case U'í': case U'ì': case U'î': case U'ï':
        return "i";
    case U'ó': case U'ò': case U'ô': case U'ö': case U'õ':
        return "o";
    case U'ú': case U'ù': case U'û': case U'ü':
        return "u";
    case U'ñ':
        return "n";
    case U'ç':
        return "c";
    case U'ß':
        return "ss";
    default:
        return nullptr;
    }
}

bool isKeyCharacter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

// At most one insertion, deletion or substitution apart (a swap of neighbours is two edits).
bool withinOneEdit(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const qsizetype la = a.size();
    const qsizetype lb = b.size();
    if (std::abs(la - lb) > 1)
        return false;
    qsizetype i = 0;
    qsizetype j = 0;
    int edits = 0;
    while (i < la && j < lb) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
            continue;
        }
        if (++edits > 1)
            return false;
        // At a mismatch only the longer text advances, which treats its letter as the extra one;
        // with equal lengths the edit must be a substitution, so both advance. "foxtrot" against
        // "foxtrt" differs at index 5, skips the "o" and then matches the last "t": one edit.
        if (la > lb) {
            ++i;
        } else if (lb > la) {
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    // Letters left over in either text count as edits. "tango" and "tangos" agree until the
    // shorter one ends, leaving 0 + 0 + 1 = 1, which passes.
    return edits + (la - i) + (lb - j) < 2;
}

// The dance whose alias the text misspells by one edit. Short texts are left alone: at four
// letters and below one edit turns too many words into a dance.
std::optional<QString> closeDance(const QString& text)
{
    QString compact = danceKey(text);
    compact.remove(QLatin1Char(' '));
    if (compact.size() < 5)
        return std::nullopt;
    // The first alias within one edit wins, not the nearest of several. "Mamba" is one letter from
    // both "samba" and "mambo" and gives "samba", whose row comes first. Blanks are gone on both
    // sides, so "Quik Step" becomes "quikstep" and finds "quickstep".
    for (const auto& entry : aliasIndex()) {
        if (entry.compact.size() < 5)
            continue;
        if (withinOneEdit(entry.compact, compact))
            return entry.dance;
    }
    return std::nullopt;
}

} // namespace

std::optional<DanceStyle> danceStyleOf(const QString& text)
{
    static const QStringList american = {QStringLiteral(" american "), QStringLiteral(" am "),
                                         QStringLiteral(" rhythm "), QStringLiteral(" smooth "),
                                         QStringLiteral(" ndca ")};
    static const QStringList international = {QStringLiteral(" international "), QStringLiteral(" intl "),
                                              QStringLiteral(" int "), QStringLiteral(" latin "),
                                              QStringLiteral(" standard "), QStringLiteral(" wdsf ")};
    // The outer blanks let a marker match at either end of the text, yet only as a whole word: "
    // am " is not found in " samba ".
    const QString padded = QLatin1Char(' ') + danceKey(text.size() > kDanceTextLimit ? text.left(kDanceTextLimit) : text) + QLatin1Char(' ');
    const auto named = [&padded](const QStringList& markers) {
        return std::any_of(markers.begin(), markers.end(), [&padded](const QString& m) { return padded.contains(m); });
    };
    if (named(american))
        return DanceStyle::american;
    if (named(international))
        return DanceStyle::international;
    return std::nullopt;
}

namespace {

struct Classification {
    QString dance;
    bool close = false;
};

} // namespace

QString danceKey(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t c = lower[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            ++i;
        }
        if (const char* folded = accentFolding(c)) {
            out += QLatin1String(folded);
        } else if (isKeyCharacter(c)) {
            out += QChar(char16_t(c));
        } else if (c == U'\'' || c == U'\u2019') {
            continue;
        } else {
            out += QLatin1Char(' ');
        }
    }
    // Collapsing the blanks is what lets aliases match: "Cha - Cha" has three blanks in the middle
    // by now and must become "cha cha".
    return out.simplified();
}

std::optional<QString> canonicalDance(const QString& text, bool exactOnly)
{
    // Names and titles from the room can be any length, and this is asked while lists paint: a
    // dance is named within the first words, so no more than that is read.
    const QString key = danceKey(text.size() > kDanceTextLimit ? text.left(kDanceTextLimit) : text);
    if (key.isEmpty())
        return std::nullopt;
    const auto& index = aliasIndex();
    for (const auto& entry : index) {
        if (entry.alias == key)
            return entry.dance;
    }
    if (exactOnly)
        return std::nullopt;
    const QString padded = QLatin1Char(' ') + key + QLatin1Char(' ');
    // The index runs from the longest alias down, so the first hit is the most specific:
    // "Argentine Tango Mix" meets "argentine tango" before "tango". The padding keeps "swing" from
    // matching inside "swingers".
    for (const auto& entry : index) {
        if (padded.contains(entry.padded))
            return entry.dance;
    }
    return std::nullopt;
}

QList<DanceFolderMatch> matchDanceFolders(const QStringList& dances, const QList<DanceFolder>& folders,
                                          const std::optional<QString>& styleHint)
{
    // The map points into `folders`, which must stay unchanged while it is in use. If an id occurs
    // twice, the later folder replaces the earlier one as the parent that is found.
    QHash<QString, const DanceFolder*> byId;
    for (const auto& folder : folders)
        byId.insert(folder.id, &folder);

    // Parents first, nearest first. The server's data is not trusted to be a tree: the walk ends at
    // a folder already seen (the folder itself included), so a loop cannot hang it.
    const auto ancestorsOf = [&byId](const DanceFolder& folder) {
        QList<const DanceFolder*> chain;
        QSet<QString> seen{folder.id};
        QString parentId = folder.parentId;
        while (!parentId.isEmpty() && !seen.contains(parentId)) {
            const DanceFolder* parent = byId.value(parentId);
            if (!parent)
                break;
            seen.insert(parentId);
            chain.append(parent);
            parentId = parent->parentId;
        }
        return chain;
    };

    const std::optional<DanceStyle> hintStyle = styleHint ? danceStyleOf(*styleHint) : std::nullopt;

    // Runs parallel to `folders`: entry i belongs to folder i, so a folder that names no dance
    // still needs its empty entry. Classifying here spares repeating the alias search for each
    // requested dance.
    std::vector<std::optional<Classification>> classes;
    classes.reserve(folders.size());
    for (const auto& folder : folders) {
        if (auto dance = canonicalDance(folder.name))
            classes.push_back(Classification{*dance, false});
        else if (auto close = closeDance(folder.name))
            classes.push_back(Classification{*close, true});
        else
            classes.push_back(std::nullopt);
    }

    QList<DanceFolderMatch> matches;
    matches.reserve(dances.size());
    for (const QString& requested : dances) {
        std::optional<QString> target = canonicalDance(requested);
        if (!target)
            target = closeDance(requested);
        if (!target) {
            matches.append(DanceFolderMatch{requested, DanceMatchQuality::none, {}, {}});
            continue;
        }

        struct Candidate {
            qsizetype index;
            int score;
            QList<const DanceFolder*> ancestors;
        };
        std::vector<Candidate> candidates;
        for (qsizetype i = 0; i < folders.size(); ++i) {
            const auto& cls = classes[std::size_t(i)];
            if (!cls || cls->dance != *target)
                continue;
            const DanceFolder& folder = folders[i];
            const bool hasSongs = folder.songCount > 0;
            // A proper alias counts for more than songs: before the adjustments below, an empty
            // folder named "Waltz" has 1000 and a misspelled one with songs 500. The result can
            // therefore be an empty folder although a close one holds songs.
            int score = hasSongs ? (cls->close ? 500 : 1500) : (cls->close ? 0 : 1000);
            // The bonus goes to a name that is nothing but an alias, so "Waltz" beats "Waltz Mix".
            // A misspelled name cannot earn it.
            if (canonicalDance(folder.name, true) == target)
                score += 200;
            QList<const DanceFolder*> ancestors = ancestorsOf(folder);
            if (hintStyle) {
                // The nearest ancestor that names a style decides, and the walk stops there: under
                // "American / Latin / Rumba" the folder counts as international. The folder's own
                // name is not asked.
                for (const DanceFolder* ancestor : ancestors) {
                    if (const auto style = danceStyleOf(ancestor->name)) {
                        score += *style == *hintStyle ? 100 : -100;
                        break;
                    }
                }
            }
            // Shorter names and shallower folders win among otherwise equal ones. With an American
            // hint, "Waltz" directly under a top-level "American Smooth" scores 1500 + 200 + 100 -
            // 5 - 1 = 1794, while a top-level "Slow Waltz Mix" with songs scores 1500 - 14 = 1486.
            score -= int(danceKey(folder.name).size());
            score -= int(ancestors.size());
            candidates.push_back({i, score, std::move(ancestors)});
        }
        if (candidates.empty()) {
            matches.append(DanceFolderMatch{requested, DanceMatchQuality::none, {}, {}});
            continue;
        }
        // The sort is stable, so folders with equal scores stay in library order and the earliest
        // is chosen.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

        const Candidate& best = candidates.front();
        const DanceFolder& folder = folders[best.index];
        DanceMatchQuality quality = DanceMatchQuality::exact;
        // Songs are checked before spelling, so a misspelled folder without songs is reported as
        // empty, not close.
        if (folder.songCount <= 0)
            quality = DanceMatchQuality::empty;
        else if (classes[std::size_t(best.index)]->close)
            quality = DanceMatchQuality::close;

        QStringList names;
        // The ancestors were collected nearest first, so they are read backwards to start the path
        // at the top.
        for (auto it = best.ancestors.crbegin(); it != best.ancestors.crend(); ++it)
            names.append(isolatedRun((*it)->name));
        names.append(isolatedRun(folder.name));
        matches.append(DanceFolderMatch{requested, quality, folder.id, names.join(QStringLiteral(" / "))});
    }
    return matches;
}

std::optional<QString> danceNameFor(const protocol::QueueItem& item)
{
    if (item.kind() == protocol::QueueItemKind::spacer)
        return std::nullopt;
    // Held in a local because the loop below takes its address and needs the same type as the
    // other names; it must outlive that loop.
    const std::optional<std::string> sourceLabel =
        item.randomSource() ? item.randomSource()->label() : std::optional<std::string>();
    for (const auto* name : {&item.folderName(), &item.roundLabel(), &item.socialLabel(), &sourceLabel,
                             &item.roundName(), &item.heatName()}) {
        if (!*name)
            continue;
        // A name of blanks alone does not end the search: a folder name of "  " with a round label
        // of "Waltz" gives "Waltz".
        const QString trimmed = QString::fromStdString(**name).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

} // namespace fc
