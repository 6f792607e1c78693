// libFuzzer target for the incoming-frame reader: any input ends in a message or a DecodeError.
// When the frame reader accepts an input, the ordered JSON path must accept it too and write the
// same message back.
#include "protocol/decode.h"
#include "protocol/protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fc::protocol;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Ptr<ServerToClientMessage> fast;
    try {
        fast = decodeServerMessage(text);
    } catch (const DecodeError&) {
        return 0;
    }
    try {
        const auto ordered = ServerToClientMessage::fromJson(field::parse(text));
        if (field::dump(ordered->toJson()) != field::dump(fast->toJson()))
            std::abort(); // the two readers disagree on what the frame says
    } catch (const DecodeError&) {
        std::abort(); // the frame reader accepted what the ordered JSON path refuses
    }
    return 0;
}
