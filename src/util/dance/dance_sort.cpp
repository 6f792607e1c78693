#include "util/dance/dance_sort.h"

#include "util/dance/dance_names.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace fc {
namespace {

// White space as the Unicode-aware \s reads it; PCRE's own \s covers ASCII only without UCP, and
// UCP would also widen \d and \b beyond ASCII.
#define FC_BLANK "[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"

QStringList titleCandidates(const QString& title)
{
    static const QRegularExpression bracketed(QStringLiteral("[(\\[]([^)\\]]+)[)\\]]"));
    static const QRegularExpression separator(QStringLiteral(FC_BLANK "+[-\\x{2013}\\x{2014}|]" FC_BLANK "+"));

    QStringList candidates;
    for (auto it = bracketed.globalMatch(title); it.hasNext();)
        candidates.append(it.next().captured(1));
    const QStringList segments = title.split(separator);
    if (segments.size() >= 2) {
        candidates.append(segments.first());
        candidates.append(segments.last());
    }
    return candidates;
}

QString withoutTempo(QString text)
{
    static const QRegularExpression number(
        QStringLiteral("\\b\\d+([.,]\\d+)?" FC_BLANK "*(bpm|mpm|tpm)?\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("\\b(bpm|mpm|tpm|tempo)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    text.replace(number, QStringLiteral(" "));
    text.replace(word, QStringLiteral(" "));
    return text.trimmed();
}

#undef FC_BLANK

} // namespace

std::optional<QString> danceMarkedInTitle(const QString& title)
{
    // Every new library value asks again for every top-level title, and the candidates are found
    // with regular expressions: each title's answer is kept (per thread; started afresh when large).
    thread_local QHash<QString, std::optional<QString>> known;
    if (const auto it = known.constFind(title); it != known.cend())
        return *it;
    std::optional<QString> found;
    for (const QString& candidate : titleCandidates(title)) {
        if ((found = canonicalDance(withoutTempo(candidate), true)))
            break;
    }
    if (known.size() > 50000)
        known.clear();
    known.insert(title, found);
    return found;
}

QList<DanceSortSuggestion> danceSortSuggestions(const protocol::Library& library)
{
    std::vector<std::pair<QString, protocol::Ptr<protocol::Track>>> marked;
    for (const auto& track : library.tracks()) {
        if (track->folderId() && !track->folderId()->empty())
            continue;
        if (auto dance = danceMarkedInTitle(QString::fromStdString(track->title())))
            marked.emplace_back(*dance, track);
    }
    if (marked.empty())
        return {};

    QHash<QString, QStringList> children;
    for (const auto& folder : library.folders()) {
        if (folder->parentId() && !folder->parentId()->empty())
            children[QString::fromStdString(*folder->parentId())].append(QString::fromStdString(folder->id()));
    }
    QHash<QString, int> direct;
    for (const auto& track : library.tracks()) {
        if (track->folderId())
            ++direct[QString::fromStdString(*track->folderId())];
    }
    // Songs in a folder and everything below it. The parent links come from the server and may
    // loop: each folder is counted once, and the walk uses its own stack so a deep chain cannot
    // exhaust the call stack.
    const auto songsUnder = [&](const QString& rootId) {
        QSet<QString> visited;
        QStringList pending{rootId};
        qint64 total = 0;
        while (!pending.isEmpty()) {
            const QString id = pending.takeLast();
            if (visited.contains(id))
                continue;
            visited.insert(id);
            total += direct.value(id);
            pending.append(children.value(id));
        }
        return int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    };

    QList<DanceFolder> folders;
    QSet<QString> locked;
    for (const auto& folder : library.folders()) {
        const QString id = QString::fromStdString(folder->id());
        folders.append({id, QString::fromStdString(folder->name()),
                        QString::fromStdString(folder->parentId().value_or(std::string())), songsUnder(id)});
        if (folder->lockedSource())
            locked.insert(id);
    }

    QStringList dances;
    for (const auto& [dance, track] : marked) {
        if (!dances.contains(dance))
            dances.append(dance);
    }
    QHash<QString, DanceFolderMatch> kept;
    for (const auto& match : matchDanceFolders(dances, folders)) {
        if (match.quality != DanceMatchQuality::none && !match.folderId.isEmpty())
            kept.insert(match.dance, match);
    }

    QList<DanceSortSuggestion> suggestions;
    for (const auto& [dance, track] : marked) {
        const auto it = kept.constFind(dance);
        if (it == kept.constEnd() || locked.contains(it->folderId))
            continue;
        suggestions.append({track, it->folderId, it->folderPath});
    }
    return suggestions;
}

} // namespace fc
