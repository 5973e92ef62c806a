/*
 * Supplies relay tests with a table-backed resolver, a configuration with short limits, and a
 * recorder for what a call emits and answers. make_call gives the same CallLog to a call twice, as
 * its event sink and inside its responder, so events and replies land in one list in arrival
 * order. A mutex guards that list, and the readers work on the copy that entries() takes. No
 * reader waits, so the call must have been answered before a test asks for the result.
 */
#include "relay/test_support.hpp"

#include <gtest/gtest.h>

#include "relay/ip_address.hpp"

namespace quorvel::relay::testing {

Resolver table_resolver(HostTable table, std::shared_ptr<int> lookups) {
    // try_emplace leaves a "localhost" entry supplied by the test as it is; the default fills in
    // only when there is none.
    table.try_emplace("localhost", std::vector<std::string>{"127.0.0.1"});
    return [table = std::move(table), lookups](
               const std::string& host, std::uint16_t port) -> std::expected<std::vector<SocketAddr>, std::string> {
        // Counted before the lookup, so unknown names count too; a null pointer turns counting
        // off.
        if (lookups) ++*lookups;
        std::string key = host;
        // Only the asked name is lowered, so table keys must be written in lower case to be found.
        // The unsigned char cast matters because tolower is undefined for negative values.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto it = table.find(key);
        if (it == table.end()) return std::unexpected(std::string("no such test host"));
        std::vector<SocketAddr> out;
        for (const auto& text : it->second) {
            auto ip = parse_ip(text);
            if (!ip) return std::unexpected(std::string("bad test address ") + text);
            out.push_back(SocketAddr{*ip, port});
        }
        return out;
    };
}

RelayConfig test_config(HostTable hosts) {
    RelayConfig c;
    c.resolver = table_resolver(std::move(hosts));
    // ADD_FAILURE records the failure and carries on, so the guard still returns its refusal.
    c.guard = [](const IpAddr& ip) {
        if (is_loopback_ip(ip)) return true;
        ADD_FAILURE() << "a test tried to connect to " << format_ip(ip);
        return false;
    };
    c.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    c.fetch_text_timeout = Millis{600};
    c.llm_stream_timeout = Millis{600};
    c.llm_call_timeout = Millis{600};
    c.image_connect_timeout = Millis{300};
    c.image_attempt_timeout = Millis{500};
    c.image_overall_limit = Millis{700};
    c.image_retry_pauses = {Millis{40}, Millis{80}};
    c.restyle_timeout = Millis{600};
    c.weread_connect_timeout = Millis{300};
    c.weread_timeout = Millis{600};
    c.payment_connect_timeout = Millis{300};
    c.payment_timeout = Millis{600};
    return c;
}

void CallLog::emit(std::string_view name, const bridge::OrderedJson& payload) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Recorded{"event", std::string(name), payload, false});
}

void CallLog::answer(const bridge::Reply& reply) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Recorded{"reply", "", bridge::OrderedJson::parse(reply.json), reply.ok});
}

std::vector<Recorded> CallLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t CallLog::replies() const {
    std::size_t n = 0;
    // The other readers stop at the first reply, so only this count reveals a second one.
    for (const auto& e : entries()) n += e.kind == "reply";
    return n;
}

bool CallLog::resolved() const {
    for (const auto& e : entries()) {
        if (e.kind == "reply") return e.ok;
    }
    ADD_FAILURE() << "the call was not answered";
    return false;
}

bridge::OrderedJson CallLog::value() const {
    for (const auto& e : entries()) {
        if (e.kind == "reply") {
            EXPECT_TRUE(e.ok) << "rejected with " << e.payload.dump();
            return e.payload;
        }
    }
    ADD_FAILURE() << "the call was not answered";
    return nullptr;
}

std::string CallLog::rejection() const {
    for (const auto& e : entries()) {
        if (e.kind == "reply") {
            EXPECT_FALSE(e.ok) << "resolved with " << e.payload.dump();
            // A JSON string comes back without its quotes; other payloads come back as JSON text.
            return e.payload.is_string() ? e.payload.get<std::string>() : e.payload.dump();
        }
    }
    ADD_FAILURE() << "the call was not answered";
    return {};
}

std::vector<Recorded> CallLog::events() const {
    std::vector<Recorded> out;
    for (const auto& e : entries()) {
        if (e.kind == "event") out.push_back(e);
    }
    return out;
}

TestCall make_call(std::string name, bridge::Json args) {
    auto log = std::make_shared<CallLog>();
    bridge::Call call;
    call.name = std::move(name);
    call.args = std::move(args);
    // The lambda owns a share of the log, so a late answer still has somewhere to go after the
    // TestCall is gone.
    call.responder = bridge::Responder([log](bridge::Reply reply) { log->answer(reply); });
    call.events = log;
    return TestCall{log, std::move(call)};
}

}  // namespace quorvel::relay::testing
