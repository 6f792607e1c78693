#pragma once
// The rules behind the shared components, apart from the widgets so they are tested headless:
// notice visibility, colours and margins; the prompt's result; the stepper's accessibility texts;
// pill colours; the skeleton rows; the pop curve; the tap target's hit redirection; how much of a
// text is laid out.

#include "l10n/message_format.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_tokens.h"
#include "util/time/clock.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace fc::ui {

// ---- Notices ----

// The tone of a notice. Only `error` changes what the user sees; the name goes into the log line.
enum class AppToast { info, success, error };
QString toastName(AppToast tone);

// "[snackbar/<tone>] <message>": written for every notice, shown or not.
QString noticeLogLine(AppToast tone, const QString& message);

// Confirmations and information without an action go to the log alone.
bool noticeIsShown(AppToast tone, bool hasAction);

struct NoticeMargins {
    int left = 0, right = 0, bottom = 0;
    bool operator==(const NoticeMargins&) const = default;
};
// Narrow windows (below 600) get 12 on every side but the top; wider ones 24, 24 and 20.
NoticeMargins noticeMargins(int windowWidth);

struct NoticeColors {
    quint32 background = 0, foreground = 0, action = 0;
    bool operator==(const NoticeColors&) const = default;
};
NoticeColors noticeColors(const AppTheme& theme, AppToast tone);

// A notice without an action closes itself after this long; one with an action stays.
inline constexpr Millis kNoticeAutoClose{3000};

// ---- Prompt ----

// What a submitted prompt returns: the field's text without leading and trailing white space
// (an empty field gives an empty text, never nothing).
QString promptResult(const QString& fieldText);

// ---- Inline rename ----

// The name to rename to when editing ends with `edited`, or nothing when the edit changes nothing:
// blank text keeps the old title, and so does the title itself.
std::optional<QString> renameTarget(const QString& edited, const QString& title);

// ---- Stepper ----

struct StepperSemantics {
    QString label;
    QString value;
    std::optional<QString> increasedValue;
    std::optional<QString> decreasedValue;
    bool operator==(const StepperSemantics&) const = default;
};

// The texts a stepper is announced with. When every enabled direction has its after-step text,
// label and value are separate; otherwise one label "<label>, <value>" and no value texts.
StepperSemantics stepperSemantics(const QString& semanticLabel, const QString& semanticValue, bool canIncrement,
                                  bool canDecrement, const std::optional<QString>& increasedValue,
                                  const std::optional<QString>& decreasedValue);

// ---- Pills ----

// The eight tones, compared only by identity.
enum class AppPillTone { neutral, brand, selected, accent, warning, success, info, error };

struct AppPillColors {
    quint32 background = 0;
    std::optional<quint32> border;
    quint32 foreground = 0;
    bool operator==(const AppPillColors&) const = default;
};

// A custom colour counts only for `brand` and `accent`.
AppPillColors appPillColors(const AppTheme& theme, AppPillTone tone, std::optional<quint32> color = std::nullopt);

// An editable chip: the `selected` tone when selected, else `neutral`, and always a border (the
// tone's own, else outlineVariant) so it reads as something to press.
AppPillColors editableChipColors(const AppTheme& theme, bool selected);

// What leads a pill's label: a 6 × 6 dot, an icon, or nothing. A dot wins over an icon.
enum class PillMark { none, dot, icon };

struct PillMetrics {
    int minHeight = 0;
    int paddingH = 0;
    int gap = 0; // between the mark and the label
    PillMark mark = PillMark::none;
    int markSize = 0;
    bool operator==(const PillMetrics&) const = default;
};
// Dense pills are 24 high with 8 padding and a 4 gap (icons 13 by default); regular ones 32, 12 and
// 8 (icons 16).
PillMetrics pillMetrics(bool dense, bool dot, bool hasIcon, std::optional<int> iconSize = std::nullopt);

// ---- Card highlight ----

inline constexpr double kTopHighlightFade = 24;
// Where the highlight's gradient reaches transparency, as a fraction of the height (24 below the top
// edge, the whole height on a card lower than 24); nothing is painted on an empty box.
std::optional<double> topHighlightStop(QSizeF size);


// ---- Skeleton rows ----

struct SkeletonRowBars {
    int first = 0, second = 0;
};
// Row i: a first bar 120, 160, 200, 120 … wide and a second bar 80 (even rows) or 110 (odd rows).
SkeletonRowBars skeletonRowBars(int row);

// The blocks of row i in a list `width` wide (padding excluded): the 40 × 40 tile, the two bars in
// a column centred beside it (cut to the room the row leaves them), and the 36 × 9 bar at the row's
// end. Rows are 40 high and 12 apart.
struct SkeletonRowRects {
    QRectF tile, first, second, end;
};
SkeletonRowRects skeletonRowRects(int row, double width);
// The height of `rows` rows with their gaps.
double skeletonRowsHeight(int rows);

// The pulse between 0.45 and 0.85, ease-in-out, 1100 ms each way; 0.65 when motion is reduced.
inline constexpr Millis kSkeletonPulseHalf{1100};
inline constexpr double kSkeletonMinOpacity = 0.45, kSkeletonMaxOpacity = 0.85, kSkeletonRestOpacity = 0.65;
double skeletonOpacity(double phase, bool rising);

// ---- Pop ----

inline constexpr Millis kPopDuration{220};
// The scale at linear progress t (0..1) of a pop: up to `peak` with an ease-out over the first 42 %,
// back to 1 with a slight overshoot (ease-out-back) over the rest.
double popScaleAt(double t, double peak);

// ---- Minimum tap target ----

inline constexpr int kMinTapTarget = 48;
// A pointer anywhere in the tap target reaches the child: the point clamped into the child's
// rectangle, to within 0.1 of its right and bottom edges.
QPointF redirectToChild(QPointF point, const QRectF& child);

// ---- Text to lay out ----

// The most characters (grapheme clusters) of one text that the interface measures or lays out:
// more than any line or any few lines of the widest window show at the smallest text size (the
// catalogue's messages hold their names to the same head, l10n::textHead).
inline constexpr int kLayoutTextLimit = l10n::kTextHeadLimit;
// `text` as it is handed to measuring, eliding and shaping: unchanged when it is no longer than
// `limit` characters, else cut after `limit` characters (never inside one) and ended with an
// ellipsis. Shaping costs grow with the whole text, so names and titles that come from the room
// are cut here first: a title of 100,000 characters laid out in full holds the window for seconds.
QString layoutText(const QString& text, int limit = kLayoutTextLimit);
// A name's head as it is measured and drawn on one line: layoutText's head with its line breaks,
// tabs and other control characters as l10n::oneLine gives them (spaces, or left out). Texts that
// keep their own lines (a notice, an alert's body) are laid out by layoutText.
QString layoutLine(const QString& text, int limit = kLayoutTextLimit);
// One line of `text` cut with an ellipsis to `width` in the font of `metrics`, laying out only the
// text's head on one line (layoutLine): cut at its end, no more characters than the width can show.
QString elidedLine(const QFontMetricsF& metrics, const QString& text, double width, Qt::TextElideMode mode = Qt::ElideRight);
// The same in the whole-pixel metrics of a widget's fontMetrics().
QString elidedLine(const QFontMetrics& metrics, const QString& text, int width, Qt::TextElideMode mode = Qt::ElideRight);
// Whether `shown`, a line elidedLine gave for `text`, shows all of it (a tab or line break of it
// shown as a space still counts as shown): when not, the whole text is offered as a tooltip.
bool shownWhole(const QString& shown, const QString& text);

// A name as a push button, check box or radio button shows it: its head on one line, with every "&" doubled,
// so that no character of it is taken for a keyboard shortcut's mark.
QString plainButtonText(const QString& text);

// A text as part of a cache key (of a painted line, a picture made from a name): the text itself
// when short; else its head, its length and a hash of all of it, so that a long name costs one pass
// over its characters and no copy each time it is looked up.
QString textKey(const QString& text);

// What a field that edits `text` (the picture's text of a folder, bounded by the field's own length)
// starts with: its head as layoutText gives it, so a stored text of any length costs no more than
// that to lay out.
QString editableText(const QString& text);

// The longest character (grapheme cluster) a field edits at the speed of typing: a letter with a
// stack of marks costs a text field far more to shape with every key than as many letters apart.
inline constexpr int kEditableCharacterUnits = 32;
// Whether a field can edit the name `text` whole at the speed of typing: its own head (layoutText:
// at most kLayoutTextLimit characters, found within a few code units each) with no character
// longer than kEditableCharacterUnits. A rename field holds such a name whole; any other it cannot
// hold (a head would be saved as the name, cut), so it starts empty, says so, and takes a new name
// typed in full.
bool editsWhole(const QString& text);

} // namespace fc::ui
