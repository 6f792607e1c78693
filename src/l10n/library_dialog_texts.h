/*
 * Builds the titles, explanations and result messages of the library's dialogs. Unlike the headers
 * that use formatMessage, it joins strings with + and picks the singular by comparing a count with
 * one. Larger sentences are put together from smaller pieces: the erase texts share
 * songsAndFolders(), and the bulk results take their first word from the caller. No state is kept
 * between calls. Several texts describe rules or quote labels that exist outside them, and those
 * must be changed in step.
 */
#pragma once
// The English texts of the library's dialogs: the tempo dialogs, the folder art sheet, the folder
// pickers, the folder share dialog, erasing the library and sorting songs into dance folders, kept
// apart so their wording changes without touching the main catalogue.

#include <QString>

namespace fc::l10n {

// A plain grouping of static functions; there is nothing to construct.
struct LibraryDialogTexts {
    static QString cancel() { return QStringLiteral("Cancel"); }
    static QString save() { return QStringLiteral("Save"); }

    // ---- tempos ----
    static QString correctBpmTitle(const QString& song) { return QStringLiteral("Correct BPM — ") + song; }
    // Takes the tempo as finished text and adds the unit itself. With no detected tempo, use
    // correctBpmNoDetected(), since an empty string would leave a gap before "BPM".
    static QString correctBpmDetected(const QString& bpm)
    {
        return QStringLiteral("Detected ") + bpm
            + QStringLiteral(" BPM. If that reads wrong (half/double-time mixups are common), set the real tempo here — "
                             "BPM matching will use it instead.");
    }
    static QString correctBpmNoDetected()
    {
        return QStringLiteral("No detected tempo for this song. Set its real tempo here so BPM matching can work with it.");
    }
    static QString bpmField() { return QStringLiteral("BPM"); }
    // Joins the bounds with an en dash (U+2013) and no spaces: "60" and "200" give "60–200". The
    // bounds are neither compared nor swapped, so the lower one must come first.
    static QString bpmRange(const QString& low, const QString& high) { return low + QChar(0x2013) + high; }
    static QString tapAlong() { return QStringLiteral("Tap along with the beat"); }
    static QString keepTapping(int taps) { return QStringLiteral("Keep tapping · ") + QString::number(taps) + QStringLiteral(" taps"); }
    static QString useDetected() { return QStringLiteral("Use detected"); }
    static QString targetBpmTitle(const QString& name) { return QStringLiteral("Target BPM — ") + name; }
    static QString folderTargetExplanation()
    {
        // Describes the order of precedence for the tempo: a dance's target in a round, then the
        // song's own target, then the folder's. trackTargetExplanation() tells the same order from
        // the song's side, so both must change if the order does.
        return QStringLiteral("All songs added to the queue from this folder (or any descendant folder) will play at this BPM, "
                              "unless a higher priority overrides — a song's own target, or a dance's target in a round.");
    }
    static QString trackTargetExplanation(const QString& bpm)
    {
        return QStringLiteral("This song's detected tempo is ") + bpm
            + QStringLiteral(" BPM. Set a target here to make it play at a different tempo whenever it is queued. Overrides the "
                             "folder target; a dance's target in a round can still override this.");
    }
    static QString trackTargetNoTempo()
    {
        return QStringLiteral("This song has no detected tempo yet, so the target may not take effect until detection completes.");
    }
    // Uses the real minus sign (U+2212) and not a hyphen. It is a button label; parsing it as a
    // number would fail.
    static QString minusOne() { return QStringLiteral("−1"); }
    static QString plusOne() { return QStringLiteral("+1"); }
    static QString clear() { return QStringLiteral("Clear"); }
    static QString targetBpm() { return QStringLiteral("Target BPM"); }

    // ---- folder art ----
    static QString folderArt() { return QStringLiteral("Folder art"); }
    static QString artText() { return QStringLiteral("Text"); }
    static QString artColour() { return QStringLiteral("Colour"); }
    static QString artPicture() { return QStringLiteral("Picture"); }
    static QString artAuto() { return QStringLiteral("Auto"); }
    static QString choosePicture() { return QStringLiteral("Choose picture…"); }
    static QString pictureFiles() { return QStringLiteral("Pictures"); }
    static QString newAiPicture() { return QStringLiteral("New AI picture"); }
    static QString generateWithAi() { return QStringLiteral("Generate with AI"); }
    static QString removePicture() { return QStringLiteral("Remove picture"); }
    static QString textInPicture() { return QStringLiteral("Text in the picture"); }
    static QString textInPictureHelp() { return QStringLiteral("Drawn into the artwork. Leave empty for none."); }
    static QString aiDrawing() { return QStringLiteral("Drawing an AI picture…"); }
    static QString aiFailed() { return QStringLiteral("The AI picture couldn't be drawn. Try again."); }
    // Tells the user that drawing starts on saving, not when the option is chosen. aiDrawing() and
    // aiFailed() cover the later stages.
    static QString aiFootnote() { return QStringLiteral("An AI picture will be drawn when you save. It takes a minute or two."); }
    // The accepted formats are written out here, so the list has to be edited when the accepted
    // picture types change.
    static QString pictureFootnote() { return QStringLiteral("JPEG, PNG or WebP. A picture replaces the generated art."); }
    static QString resetToAutomatic() { return QStringLiteral("Reset to automatic"); }
    static QString artPreview() { return QStringLiteral("Preview"); }

    // ---- pickers ----
    static QString moveTo() { return QStringLiteral("Move to…"); }
    static QString libraryTopLevel() { return QStringLiteral("Library (top level)"); }
    static QString expand(const QString& name) { return QStringLiteral("Expand ") + name; }
    static QString collapse(const QString& name) { return QStringLiteral("Collapse ") + name; }
    // The verb opens the sentence, so it must be capitalised and in the past tense, as moved() is:
    // bulkDone(moved(), 1) gives "Moved 1 song." and a total of 5 gives "Moved 5 songs."
    static QString bulkDone(const QString& verb, int total)
    {
        // The parentheses around the choice are needed: + binds tighter than == and ?:, so without
        // them the joined string would become part of the condition.
        return verb + QLatin1Char(' ') + QString::number(total) + (total == 1 ? QStringLiteral(" song.") : QStringLiteral(" songs."));
    }
    // For a run in which some songs failed: "Moved", 3, 5 and "Timed out." give "Moved 3 of 5
    // songs — Timed out." No full stop is added, so the ending is whatever the error brings.
    static QString bulkPartial(const QString& verb, int succeeded, int total, const QString& error)
    {
        return verb + QLatin1Char(' ') + QString::number(succeeded) + QStringLiteral(" of ") + QString::number(total)
            + QStringLiteral(" songs — ") + error;
    }
    static QString moved() { return QStringLiteral("Moved"); }

    // ---- sharing ----
    static QString shareTitle(const QString& folder) { return QStringLiteral("Share \"") + folder + QLatin1Char('"'); }
    static QString shareOff() { return QStringLiteral("Off"); }
    static QString shareView() { return QStringLiteral("View"); }
    static QString shareEdit() { return QStringLiteral("Edit"); }
    static QString shareLevel() { return QStringLiteral("Share level"); }
    static QString shareLoading() { return QStringLiteral("Loading the sharing settings"); }
    static QString shareNoteNone()
    {
        // Quotes the names of two sharing options, and shareNoteAll() quotes another. They are
        // copies, so renaming an option in the settings means changing these notes too.
        return QStringLiteral("Your default is set to \"Don't share\". This grant won't expose the folder until you switch to "
                              "\"Share specific folders\" in Library sharing settings.");
    }
    static QString shareNoteAll()
    {
        return QStringLiteral("Your default is set to \"Share whole library\", so this folder is already visible. Switch to "
                              "\"Share specific folders\" in Library sharing settings if you want fine-grained control.");
    }

    // ---- erasing ----
    static QString eraseTitle() { return QStringLiteral("Erase your entire library?"); }
    // Returns a fragment with no capital and no full stop, so that eraseBody() and erased() can
    // place it inside their own sentences. Each noun is chosen separately: 1 and 0 give "1 song
    // and 0 folders".
    static QString songsAndFolders(qint64 songs, qint64 folders)
    {
        return QString::number(songs) + (songs == 1 ? QStringLiteral(" song and ") : QStringLiteral(" songs and "))
            + QString::number(folders) + (folders == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
    }
    // With 12 songs and 3 folders it reads "This will permanently delete 12 songs and 3 folders.
    // It cannot be undone."
    static QString eraseBody(qint64 songs, qint64 folders)
    {
        return QStringLiteral("This will permanently delete ") + songsAndFolders(songs, folders)
            + QStringLiteral(". It cannot be undone.");
    }
    static QString eraseTypeToConfirm() { return QStringLiteral("Type ERASE to confirm:"); }
    // The word on its own, without the instruction around it. eraseTypeToConfirm() contains a
    // separate copy, so change both together or the user would be told to type a different word.
    static QString eraseWord() { return QStringLiteral("ERASE"); }
    static QString deleteForever() { return QStringLiteral("Delete forever"); }
    static QString libraryAlreadyEmpty() { return QStringLiteral("Library is already empty."); }
    // Zero counts still give a full sentence, "Erased 0 songs and 0 folders."; showing
    // libraryAlreadyEmpty() in that case is up to the caller.
    static QString erased(qint64 songs, qint64 folders) { return QStringLiteral("Erased ") + songsAndFolders(songs, folders) + QLatin1Char('.'); }

    // ---- dance sort ----
    static QString danceSortTitle() { return QStringLiteral("Sort into dance folders"); }
    static QString danceSortSubtitle()
    {
        return QStringLiteral("These songs name their dance in the title. Uncheck any that are wrong.");
    }
    // Puts an arrow before the destination and leaves the path as it is, so separators and any
    // shortening are the caller's job.
    static QString danceSortTarget(const QString& path) { return QStringLiteral("→ ") + path; }
};

} // namespace fc::l10n
