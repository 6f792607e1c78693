#pragma once
// Reading the lobby's join field: a six-character join code (typed with or without blanks and
// dashes, in any letter case), a room link, or a full room id.

#include <QString>

#include <optional>

namespace fc {

// The room id or join code to send with "join_room", or none for an empty input.
std::optional<QString> roomIdFromInput(const QString& input);

// Whether the input, without blanks and dashes and upper-cased, is a complete join code.
bool isCompleteJoinCode(const QString& input);

// Upper-cases a join code while it is typed, but leaves pasted links (long, or with URL
// punctuation) exactly as pasted.
class JoinCodeCapsFormatter {
public:
    // The editable state of a text field: text, selection and the input method's composing range
    // (-1/-1 when there is none).
    struct Value {
        QString text;
        int selectionStart = 0;
        int selectionEnd = 0;
        int composingStart = -1;
        int composingEnd = -1;

        friend bool operator==(const Value&, const Value&) = default;
    };

    static Value formatEditUpdate(const Value& oldValue, const Value& newValue);
};

} // namespace fc
