/*
 * Reads typed arguments out of a shell command's JSON. On a wrong value the reader itself rejects
 * the call, naming the key and the reason, and returns an empty optional. The command must then
 * return without answering, because a call is answered exactly once.
 */
#include "shell/shell_args.hpp"

#include "wire/texts.hpp"

namespace quorvel::shell {

namespace {
// The pointer leads into call.args and holds only while those are unchanged. Arguments that are
// not an object read as if the key were missing.
const bridge::Json* member(const ShellCall& call, const char* key) {
    if (!call.args.is_object()) return nullptr;
    const auto it = call.args.find(key);
    return it == call.args.end() ? nullptr : &*it;
}

void refuse(ShellCall& call, const char* key, const char* reason) {
    call.responder.reject(bridge::invalid_args_text(key, call.name, reason));
}
}  // namespace

std::optional<std::string> text_arg(ShellCall& call, const char* key) {
    const bridge::Json* v = member(call, key);
    if (v == nullptr || !v->is_string()) {
        refuse(call, key, v == nullptr ? "missing required key" : "expected a string");
        return std::nullopt;
    }
    return v->get<std::string>();
}

// The outer optional tells whether the call goes on, the inner one whether a text was given: an
// absent or null key yields a filled outer optional around an empty inner one.
std::optional<std::optional<std::string>> optional_text_arg(ShellCall& call, const char* key) {
    const bridge::Json* v = member(call, key);
    if (v == nullptr || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) {
        refuse(call, key, "expected a string");
        return std::nullopt;
    }
    return std::optional<std::string>{v->get<std::string>()};
}

std::optional<int> int_arg(ShellCall& call, const char* key, int min, int max) {
    const bridge::Json* v = member(call, key);
    if (v == nullptr || !v->is_number()) {
        refuse(call, key, v == nullptr ? "missing required key" : "expected a number");
        return std::nullopt;
    }
    const double d = v->get<double>();
    // Written as a negated test so that NaN, which fails every comparison, is refused too. The
    // check also keeps the cast below within int's range; the cast drops a fraction, so 2.7 gives
    // 2.
    if (!(d >= min && d <= max)) {
        refuse(call, key, "number out of range");
        return std::nullopt;
    }
    return static_cast<int>(d);
}

// Test the result for presence before its value: an optional holding false is a valid answer, an
// empty one means rejected.
std::optional<bool> bool_arg(ShellCall& call, const char* key, bool fallback) {
    const bridge::Json* v = member(call, key);
    if (v == nullptr || v->is_null()) return fallback;
    if (!v->is_boolean()) {
        refuse(call, key, "expected a boolean");
        return std::nullopt;
    }
    return v->get<bool>();
}

// No filters and an empty list give the same empty vector. One bad entry rejects the whole call,
// and the filters read before it are discarded.
std::optional<std::vector<FileFilterArg>> filters_arg(ShellCall& call) {
    const bridge::Json* v = member(call, "filters");
    std::vector<FileFilterArg> out;
    if (v == nullptr || v->is_null()) return out;
    if (!v->is_array()) {
        refuse(call, "filters", "expected a list");
        return std::nullopt;
    }
    for (const bridge::Json& f : *v) {
        // find is called only on objects; for anything else end() stands in, and the test below
        // stops at is_object before it looks at either iterator.
        const auto name = f.is_object() ? f.find("name") : f.end();
        const auto exts = f.is_object() ? f.find("extensions") : f.end();
        if (!f.is_object() || name == f.end() || !name->is_string() || exts == f.end() || !exts->is_array()) {
            refuse(call, "filters", "each filter needs a name and a list of extensions");
            return std::nullopt;
        }
        FileFilterArg filter{name->get<std::string>(), {}};
        for (const bridge::Json& e : *exts) {
            if (!e.is_string()) {
                refuse(call, "filters", "extensions must be strings");
                return std::nullopt;
            }
            filter.extensions.push_back(e.get<std::string>());
        }
        out.push_back(std::move(filter));
    }
    return out;
}

}  // namespace quorvel::shell
