#pragma once
// Direction isolation: a tempo such as "128 BPM" keeps its own reading order inside text of either
// direction (a right-to-left title next to it would otherwise reorder the number and the unit).

#include <QString>

namespace fc {

// The text between U+2068 (first strong isolate) and U+2069 (pop directional isolate); an empty
// text stays empty.
QString bidiIsolate(const QString& text);

// The isolated "<bpm> BPM"; callers round a real tempo first.
QString bidiIsolateValue(int bpm);

} // namespace fc
