#pragma once
// The names every record header needs of the JSON libraries, without the libraries themselves: the
// ordered JSON type (declared only), shared immutable records, and the bounds of every JSON text
// the client reads. Code that builds or reads JSON values includes protocol/json_fields.h.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace fc::protocol {

using Json = nlohmann::ordered_json;

template <class T>
using Ptr = std::shared_ptr<const T>;

template <class T>
using PtrList = std::vector<Ptr<T>>;

// The bounds of every JSON text this client reads.
//
// Depth: a value may sit at most 64 levels deep, the outermost value being level 1 (so 63 nested
// containers may hold values). The deepest record the server sends nests about eight levels (frame,
// room, queue, item, random source, pool, song, value), and opaque payloads are small patches of
// the same records; 64 leaves ample room for growth while keeping every recursive walk shallow.
inline constexpr std::size_t kMaxDepth = 64;
// Size: 32 MiB. The largest regular frame is a "library_state" of a big library, about 7.7 MB for
// 20,000 songs; four times that leaves room for longer texts and growth, while a frame that large
// still parses in tens of milliseconds and cannot make the client hold gigabytes.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{32} << 20;

} // namespace fc::protocol
