#pragma once
// humanizeError: the one line of text the user sees for any failure. REST failures never reach the
// user as raw text; labels and bodies are for logs only. The texts come from the catalogue.

#include <QString>

#include <cstddef>
#include <exception>

namespace fc {

// No error at all.
QString humanizeError(std::nullptr_t);
// A caught failure (a null pointer counts as no error).
QString humanizeError(const std::exception_ptr& error);
QString humanizeError(const std::exception& error);
// A plain text value, which is its own text form.
QString humanizeError(const QString& text);

} // namespace fc
