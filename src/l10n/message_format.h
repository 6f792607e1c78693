#pragma once
// Message formatting for the catalogue's texts with parameters, through ICU's MessageFormat:
// plural forms as exact counts ("=0", "=1", "=2") before the English rules ("other"; ICU's "one"
// would also match -1) and select forms by a word.
// Integers are written as plain decimal digits (no grouping); text arguments go in unchanged.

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
QString formatMessage(QStringView pattern, std::initializer_list<MessageArg> args);

// The select key that `value` picks among `keys`: the value itself when it is one of them; else,
// when it holds a ".", the part after the last "." when that is one of them (a qualified
// enumeration value selects by its value name); else "other".
QString selectKey(const QString& value, std::initializer_list<const char*> keys);

} // namespace fc::l10n
