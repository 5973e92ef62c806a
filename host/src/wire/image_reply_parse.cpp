// Reading an image service's reply body. nlohmann keeps the last of two equal keys, so
// repeated keys are caught with a parser callback while the document is built.
#include <exception>
#include <optional>
#include <vector>

#include "json/json.hpp"
#include "wire/records.hpp"

namespace quorvel::bridge {

namespace {

// Where a container sits in the reply: only these places have keys we know.
enum class Role { Root, DataList, Item, Other };

struct Frame {
    Role role = Role::Other;
    bool object = false;
    std::size_t count = 0;  // elements finished so far (arrays)
    std::string last_key;   // most recent key (objects)
    std::vector<std::string> seen;
};

class DuplicateWatch {
public:
    bool on_event(nlohmann::json::parse_event_t event, const Json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start: {
                Frame f;
                f.role = child_role(event == E::array_start);
                f.object = event == E::object_start;
                frames_.push_back(std::move(f));
            } break;
            case E::key: {
                if (frames_.empty()) break;
                Frame& f = frames_.back();
                f.last_key = parsed.get<std::string>();
                if (!known(f.role, f.last_key)) break;
                for (const auto& k : f.seen) {
                    if (k == f.last_key && !error_) error_ = "duplicate field `" + f.last_key + "`";
                }
                f.seen.push_back(f.last_key);
                break;
            }
            case E::object_end:
            case E::array_end:
                if (!frames_.empty()) frames_.pop_back();
                finish_element();
                break;
            case E::value: finish_element(); break;
        }
        return true;
    }

    const std::optional<std::string>& error() const { return error_; }

private:
    static bool known(Role role, std::string_view key) {
        if (role == Role::Root) return key == "data";
        if (role == Role::Item) return key == "b64_json" || key == "url";
        return false;
    }

    Role child_role(bool is_array) const {
        if (frames_.empty()) return Role::Root;
        const Frame& p = frames_.back();
        switch (p.role) {
            case Role::Root:
                // {"data": [...]} or the array form [[...]].
                if (is_array && (p.object ? p.last_key == "data" : p.count == 0)) return Role::DataList;
                return Role::Other;
            case Role::DataList: return is_array ? Role::Other : Role::Item;
            default: return Role::Other;
        }
    }

    void finish_element() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().count;
    }

    std::vector<Frame> frames_;
    std::optional<std::string> error_;
};

}  // namespace

std::expected<ImageEditResponse, std::string> parse_image_edit_response(std::string_view body) {
    // nlohmann skips a leading byte-order mark; a reply is only white space and one value.
    if (body.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(std::string("syntax error at line 1, column 1: unexpected byte-order mark"));
    }
    if (auto depth = json::check_json_depth(body); !depth) return std::unexpected(depth.error());
    DuplicateWatch watch;
    Json doc;
    try {
        doc = Json::parse(body, [&watch](int, nlohmann::json::parse_event_t event, Json& parsed) {
            return watch.on_event(event, parsed);
        });
    } catch (const std::exception& e) {
        if (watch.error()) return std::unexpected(*watch.error());
        return std::unexpected(json::parse_error_text(e));
    }
    if (watch.error()) return std::unexpected(*watch.error());
    return read_image_edit_response(doc);
}

}  // namespace quorvel::bridge
