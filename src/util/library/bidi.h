#pragma once
// Direction isolation: a tempo such as "128 BPM" keeps its own reading order inside text of either
// direction (a right-to-left title next to it would otherwise reorder the number and the unit), and
// a name joined with other text cannot reorder it.

#include "l10n/message_format.h"

#include <QString>

namespace fc {

// A name, title or other text from outside joined with other text (" · ", paths, messages) goes in
// as one directional run: see l10n::isolatedRun. The catalogue's messages isolate their text
// arguments themselves.
using l10n::isolatedRun;

// The text between U+2068 (first strong isolate) and U+2069 (pop directional isolate); an empty
// text stays empty.
QString bidiIsolate(const QString& text);

// The isolated "<bpm> BPM"; callers round a real tempo first.
QString bidiIsolateValue(int bpm);

} // namespace fc
