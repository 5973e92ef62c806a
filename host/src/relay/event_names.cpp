#include "relay/event_names.hpp"

#include <atomic>
#include <memory>

#include <unicode/uchar.h>

#include "quorvel/engine/text.hpp"

namespace quorvel::relay {

bool is_event_name(std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        const auto [cp, length] = engine::text::decode(name, i);
        i += length;
        // An invalid byte decodes as a lone surrogate, which no test below lets through.
        const auto c = static_cast<UChar32>(cp);
        if (c == '-' || c == '/' || c == ':' || c == '_') continue;
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
        const auto type = u_charType(c);
        if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) continue;
        return false;
    }
    return true;
}

void emit_event(bridge::EventSink* sink, std::string_view name, const bridge::OrderedJson& payload) noexcept {
    if (sink == nullptr || !is_event_name(name)) return;
    try {
        sink->emit(name, payload);
    } catch (...) {
        // A lost event is not the command's failure.
    }
}

void emit_event(bridge::EventSink* sink, std::string_view name, const bridge::OrderedJson& payload,
                std::function<void()> taken) noexcept {
    try {
        // Once only, whoever calls it: the sink, or this function when the sink failed.
        auto once = [done = std::make_shared<std::atomic<bool>>(false), taken = std::move(taken)] {
            if (!done->exchange(true)) taken();
        };
        if (sink == nullptr || !is_event_name(name)) {
            once();
            return;
        }
        try {
            sink->emit_tracked(name, payload, once);
        } catch (...) {
            once();
        }
    } catch (...) {
        // A lost event is not the command's failure.
    }
}

}  // namespace quorvel::relay
