#pragma once
// Message formatting for the catalogue's texts with parameters, through ICU's MessageFormat:
// plural forms as exact counts ("=0", "=1", "=2") before the English rules ("other"; ICU's "one"
// would also match -1) and select forms by a word.
// Integers are written as plain decimal digits (no grouping); text arguments go in as they are, as
// directional runs of their own where they need it.

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <variant>

namespace fc::l10n {

struct MessageArg {
    const char* name;
    std::variant<QString, qint64> value;
};

// Formats `pattern` (ICU message syntax, named arguments) with `args`. Never throws: a pattern
// that does not compile is a programming error, asserted in debug builds and returned as it stands.
// A text argument goes in as its head on one line (lineHead: a name of any length makes a sentence
// no longer than a few lines, and a name holding a line break breaks no line of the sentence) and as
// one directional run (isolatedRun), so a name in right-to-left script, or one carrying direction
// controls, never reorders the words around it.
QString formatMessage(QStringView pattern, std::initializer_list<MessageArg> args);

// The most characters (grapheme clusters) of one text the interface measures or lays out: more
// than any line or any few lines of the widest window show at the smallest text size.
inline constexpr int kTextHeadLimit = 1000;
// `text` unchanged when it is no longer than `limit` characters, else cut after `limit` characters
// (never inside one) and ended with an ellipsis. Only a head of the text is looked at, so cutting
// costs nothing like measuring the whole of it.
QString textHead(const QString& text, int limit = kTextHeadLimit);

// `text` as one line, as a name is shown wherever it stands (a row, a crumb, a chip, a menu, a
// title, a tooltip) and read out: what breaks a line or moves to a tab stop (line and paragraph
// separators, line feeds, carriage returns, tabs, form feeds, the information separators) becomes
// a space, and every other control character is left out, a NUL included (it would end the text
// where it crosses to assistive technology). The text itself, not copied, when it holds none.
QString oneLine(const QString& text);
// The one line of a text's head: oneLine of textHead, so only the head is looked at.
QString lineHead(const QString& text, int limit = kTextHeadLimit);

// A text from outside (a name, a title, a server's message) as one directional run among other
// text. Unchanged when nothing in it can move what stands around it: no right-to-left letters, no
// Arabic digits and no direction controls outside isolates it opens and closes itself (a tempo
// already isolated, plain text). Otherwise it is put between U+2068 (first strong isolate) and
// U+2069 (pop directional isolate), with any U+2069 of its own that closes nothing left out and
// the isolates it leaves open closed, so that its end is where the run ends.
QString isolatedRun(const QString& text);

// The select key that `value` picks among `keys`: the value itself when it is one of them; else,
// when it holds a ".", the part after the last "." when that is one of them (a qualified
// enumeration value selects by its value name); else "other".
QString selectKey(const QString& value, std::initializer_list<const char*> keys);

} // namespace fc::l10n
