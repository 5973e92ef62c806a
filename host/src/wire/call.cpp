#include "wire/call.hpp"

#include <exception>
#include <utility>

#include "json/json.hpp"
#include "wire/texts.hpp"

namespace quorvel::bridge {

Responder::Responder(ReplySink sink) : sink_(std::move(sink)) {}

Responder::Responder(Responder&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        // The call this responder still owes must not be lost by the assignment.
        if (sink_) reject(internal_error_text());
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

Responder::~Responder() {
    if (sink_) reject(internal_error_text());
}

void Responder::resolve(const OrderedJson& value) {
    if (!sink_) return;
    auto text = json::dump_json(value);
    if (!text) {
        reject(text.error());
        return;
    }
    send(Reply{true, std::move(*text)});
}

void Responder::resolve_null() {
    if (!sink_) return;
    send(Reply{true, "null"});
}

void Responder::reject(std::string_view value) {
    if (!sink_) return;
    send(Reply{false, json::dump_json_string(value)});
}

void Responder::send(Reply reply) {
    // Clear first: whatever the sink does, this call counts as answered exactly once.
    ReplySink sink = std::exchange(sink_, nullptr);
    try {
        sink(std::move(reply));
    } catch (...) {
        // The transport failed to deliver; there is nobody left to tell.
    }
}

}  // namespace quorvel::bridge
