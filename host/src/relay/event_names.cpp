#include "relay/event_names.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quorvel::relay {

bool is_event_name(std::string_view name) {
    int32_t i = 0;
    const auto len = static_cast<int32_t>(name.size());
    while (i < len) {
        UChar32 c;
        U8_NEXT(name.data(), i, len, c);
        if (c < 0) return false;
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

}  // namespace quorvel::relay
