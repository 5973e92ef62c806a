#pragma once
// What every relay test needs: a configuration with short times, a resolver that knows only
// the test's names, a socket guard that fails the test on any address off the loopback
// interface, and a call whose answer and events are recorded in order.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wire/call.hpp"
#include "relay/relay_config.hpp"

namespace quorvel::relay::testing {

// Names -> addresses for the test resolver; "localhost" resolves to 127.0.0.1.
using HostTable = std::map<std::string, std::vector<std::string>>;

Resolver table_resolver(HostTable table, std::shared_ptr<int> lookups = nullptr);

// Short limits (fractions of a second), the table resolver, no proxy variables and the
// loopback-only socket guard.
RelayConfig test_config(HostTable hosts = {});

struct Recorded {
    std::string kind;             // "event" or "reply"
    std::string name;             // event name
    bridge::OrderedJson payload;  // event payload, or the parsed reply JSON
    bool ok = false;              // reply resolved
};

// The call's events and answer, in the order they happened.
class CallLog : public bridge::EventSink {
public:
    void emit(std::string_view name, const bridge::OrderedJson& payload) override;
    void answer(const bridge::Reply& reply);

    std::vector<Recorded> entries() const;
    std::size_t replies() const;
    // The one answer: resolved value or rejection text.
    bool resolved() const;
    bridge::OrderedJson value() const;
    std::string rejection() const;
    std::vector<Recorded> events() const;

private:
    mutable std::mutex mutex_;
    std::vector<Recorded> entries_;
};

struct TestCall {
    std::shared_ptr<CallLog> log;
    bridge::Call call;
};

TestCall make_call(std::string name, bridge::Json args);

}  // namespace quorvel::relay::testing
