#pragma once
// Emitting the stream relay's events: names are checked first, and a refused name or a
// failed emission is dropped without disturbing the command.
#include <functional>
#include <string_view>

#include "wire/call.hpp"

namespace quorvel::relay {

// Every character a letter or digit (in the Unicode sense), "-", "/", ":" or "_".
bool is_event_name(std::string_view name);

void emit_event(bridge::EventSink* sink, std::string_view name, const bridge::OrderedJson& payload) noexcept;

// The same, calling `taken` exactly once when the page has taken the event; at once when the
// event is refused or lost.
void emit_event(bridge::EventSink* sink, std::string_view name, const bridge::OrderedJson& payload,
                std::function<void()> taken) noexcept;

}  // namespace quorvel::relay
