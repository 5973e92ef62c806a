#pragma once
// The frame every network command runs in: the body's outcome becomes the page's answer,
// exactly once, and nothing a body does escapes as an exception.
#include <exception>
#include <expected>
#include <string>
#include <utility>

#include "wire/call.hpp"
#include "wire/texts.hpp"

namespace quorvel::relay {

using Answer = std::expected<bridge::OrderedJson, std::string>;

template <class Body>
void answer_call(bridge::Call& call, Body&& body) noexcept {
    try {
        Answer answer = std::forward<Body>(body)();
        if (answer) {
            call.responder.resolve(*answer);
        } else {
            call.responder.reject(answer.error());
        }
    } catch (const std::exception& e) {
        call.responder.reject(bridge::unexpected_failure_text(e.what()));
    } catch (...) {
        call.responder.reject(bridge::unexpected_failure_text("unknown"));
    }
}

}  // namespace quorvel::relay
