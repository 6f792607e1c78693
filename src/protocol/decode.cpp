#include "protocol/decode.h"

#include "protocol/field_reader.h"
#include "protocol/json_fields.h"

#include <memory>
#include <string>

namespace fc::protocol {

namespace {

// A parser keeps buffers sized for the largest frame it has read. Frames up to this size (a big
// library is about 8 MB) reuse them; after a larger one they are given back.
constexpr std::size_t kKeepBuffersBytes = std::size_t{8} << 20;

std::unique_ptr<simdjson::dom::parser> newParser()
{
    auto parser = std::make_unique<simdjson::dom::parser>(kMaxFrameBytes);
    // The buffers grow with the frames; only the depth limit is set here.
    if (parser->allocate(64 * 1024, kMaxDepth) != simdjson::SUCCESS)
        throw std::bad_alloc();
    return parser;
}

// Gives the parser's buffers back after an exceptionally large frame, read or not.
struct ParserRelease {
    std::size_t size;
    std::unique_ptr<simdjson::dom::parser>& slot;
    ~ParserRelease()
    {
        if (size > kKeepBuffersBytes)
            slot.reset();
    }
};

std::unique_ptr<simdjson::dom::parser>& parserSlot()
{
    thread_local std::unique_ptr<simdjson::dom::parser> parser;
    return parser;
}

[[noreturn]] void failParse(simdjson::error_code error)
{
    if (error == simdjson::DEPTH_ERROR)
        throw TypeError("Invalid JSON: nested deeper than " + std::to_string(kMaxDepth) + " levels");
    throw TypeError(std::string("Invalid JSON: ") + simdjson::error_message(error));
}

} // namespace

Ptr<ServerToClientMessage> decodeServerMessage(std::string_view text)
{
    if (text.size() > kMaxFrameBytes)
        throw TypeError("Invalid JSON: " + std::to_string(text.size()) + " bytes, more than the limit of " +
                        std::to_string(kMaxFrameBytes));
    auto& slot = parserSlot();
    if (!slot)
        slot = newParser();
    const ParserRelease release{text.size(), slot};

    const std::optional<std::string> repaired = field::withLoneSurrogatesReplaced(text);
    if (repaired)
        text = *repaired;
    simdjson::dom::element root;
    if (const auto error = slot->parse(text.data(), text.size(), true).get(root))
        failParse(error);
    return ServerToClientMessage::fromView(field::DomView(root));
}

} // namespace fc::protocol
