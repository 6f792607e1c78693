#pragma once
// A failed sign-in, told and kept: its one-line text, its type, and the record of the last failure
// that the form writes to "last_signin_error.txt" (it holds only the last one).

#include <QString>

#include <exception>

namespace fc::screens {

// The failure's own message (a sign-in failure's, or what the exception says).
QString errorTextOf(const std::exception_ptr& error);
// What the failure was, as far as it can be told after it was caught: its type. (C++ keeps no
// trace of where an exception was raised.) Called inside the catch block.
QString currentErrorType();
// Logs the failure and replaces the error file with it; a file that cannot be written is ignored.
void recordSignInFailure(const QString& path, const QString& provider, const QString& error, const QString& detail);
// Writes the failure record "<local time> provider=<provider>\n<error>\n<detail>\n" to `path`,
// replacing what was there; false when it could not be written.
bool writeSignInFailure(const QString& path, const QString& provider, const QString& error, const QString& detail);

} // namespace fc::screens
