#pragma once
// One call from the page as the transport hands it to the dispatcher, and the pieces a
// command needs to answer it: the responder (answers exactly once) and the event sink.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel::bridge {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// What the transport sends back to the page for one call. `json` is always one serialised
// JSON value: the result when ok, or a JSON string holding the rejection text.
struct Reply {
    bool ok = false;
    std::string json;
};

// Delivers a reply to the page. The transport's implementation may be called from any
// thread; it must keep replies and events of one call in the order they were produced.
using ReplySink = std::function<void(Reply)>;

// Answers one call exactly once. Moving transfers the duty; a responder destroyed without
// having answered rejects the call with an internal-error text, so no page promise is left
// pending forever.
class Responder {
public:
    Responder() = default;
    explicit Responder(ReplySink sink);
    Responder(Responder&&) noexcept;
    Responder& operator=(Responder&&) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    // Serialises with invalid UTF-8 replaced, so answering never throws.
    void resolve(const OrderedJson& value);
    void resolve_null();
    void reject(std::string_view text);
    bool answered() const noexcept { return !sink_; }

private:
    void send(Reply reply);
    ReplySink sink_;
};

// Host-to-page events, emitted to the whole application. Thread-safe; events of one call
// reach the page in emission order and before that call's reply.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view name, const OrderedJson& payload) = 0;
    // Emits, then calls `taken` once, from any thread, when the page has run the event's
    // listeners or the event was dropped. A sink with no page behind it takes every event at
    // once.
    virtual void emit_tracked(std::string_view name, const OrderedJson& payload, std::function<void()> taken) {
        emit(name, payload);
        taken();
    }
};

struct Call {
    std::string name;
    Json args;  // the argument object exactly as the page sent it
    Responder responder;
    std::shared_ptr<EventSink> events;  // the application handle
};

}  // namespace quorvel::bridge
