#pragma once
// Freeing a large immutable snapshot (a 20,000-song library is tens of thousands of heap blocks)
// takes milliseconds. Where the UI thread drops the last reference to one, it hands the reference
// to a worker instead, so the frame is not spent freeing. Immutable records may be freed on any
// thread.

#include <memory>

namespace fc {

namespace detail {
void releaseOnWorker(std::shared_ptr<const void> last);
} // namespace detail

// Drops `value`: on a worker when this is its last reference, here otherwise (someone else still
// holds it, and the last of them frees it).
template <class T>
void releaseInBackground(std::shared_ptr<const T> value)
{
    if (value && value.use_count() == 1)
        detail::releaseOnWorker(std::move(value));
}

} // namespace fc
