/*
 * Converts between parsed JSON and the bridge's typed records, in both directions. A reader wraps
 * the value in Fields, tests its shape error, then takes the fields by index; an index means the
 * same slot in the record's key table and in the array form, so table order and reader indexes
 * must change together. Records nest by one reader calling another and prefixing its error with
 * the place. The to_wire functions build ordered objects. The theme's look fields come from one
 * macro list that generates its keys, reads and writes alike.
 */
#include "wire/records.hpp"

#include <array>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "json/json.hpp"

namespace quorvel::bridge {

namespace {

template <class T>
using Result = std::expected<T, std::string>;

std::string invalid_type(const Json& v, std::string_view expected) {
    return "invalid type: " + json::describe_json(v) + ", expected " + std::string(expected);
}

// Looks a record's fields up in either accepted shape.
class Fields {
public:
    // Keeps references to the value and the key table, so both must outlive this object. The array
    // length is settled here: three elements for LumoraPlanArgs give "invalid length 3, expected
    // struct LumoraPlanArgs with 4 elements". An object passes whatever its keys are; a missing
    // one shows up when its field is read, and an unknown one is ignored.
    Fields(const Json& v, std::string_view record, std::span<const std::string_view> keys) : v_(v), keys_(keys) {
        if (v.is_object()) return;
        if (v.is_array()) {
            if (v.size() != keys.size()) {
                error_ = "invalid length " + std::to_string(v.size()) + ", expected struct " + std::string(record) +
                         " with " + std::to_string(keys.size()) + " elements";
            }
            return;
        }
        error_ = invalid_type(v, "struct " + std::string(record));
    }

    // Empty when the shape is accepted. Readers test it before taking any field, because find
    // relies on the length check.
    const std::string& shape_error() const { return error_; }

    // nullptr when the object lacks the key (an array always has every element).
    const Json* find(std::size_t i) const {
        // No bounds check is needed: the constructor has matched the array's length to the key
        // table, and i is an index into that table.
        if (v_.is_array()) return &v_[i];
        auto it = v_.find(keys_[i]);
        return it == v_.end() ? nullptr : &*it;
    }

    std::string_view key(std::size_t i) const { return keys_[i]; }

    std::string missing(std::size_t i) const { return "missing field `" + std::string(keys_[i]) + "`"; }
    // Prefixes add up from the outside in: a bad url in the second image reads "field `data`:
    // element 1: field `url`: " and then the complaint.
    std::string at(std::size_t i, std::string_view what) const {
        return "field `" + std::string(keys_[i]) + "`: " + std::string(what);
    }

    // Only absence fails here. A null counts as present and is left to the caller's type check,
    // which rejects it as a wrong type.
    Result<const Json*> required(std::size_t i) const {
        const Json* j = find(i);
        if (!j) return std::unexpected(missing(i));
        return j;
    }

    Result<std::string> text(std::size_t i) const {
        auto j = required(i);
        if (!j) return std::unexpected(j.error());
        // j is a result holding a pointer, hence the double dereference to reach the JSON value.
        if (!(*j)->is_string()) return std::unexpected(at(i, invalid_type(**j, "a string")));
        return (*j)->get<std::string>();
    }

    // Absent or null is none.
    Result<std::optional<std::string>> optional_text(std::size_t i) const {
        const Json* j = find(i);
        if (!j || j->is_null()) return std::optional<std::string>{};
        if (!j->is_string()) return std::unexpected(at(i, invalid_type(*j, "a string")));
        return std::optional<std::string>{j->get<std::string>()};
    }

    Result<bool> boolean(std::size_t i) const {
        auto j = required(i);
        if (!j) return std::unexpected(j.error());
        if (!(*j)->is_boolean()) return std::unexpected(at(i, invalid_type(**j, "a boolean")));
        return (*j)->get<bool>();
    }

    // Integers only: nlohmann keeps a number written with a fraction or an exponent as a
    // float, so the type alone tells "16" from "16.0" and "1.6e1".
    Result<std::uint16_t> u16(std::size_t i) const {
        auto j = required(i);
        if (!j) return std::unexpected(j.error());
        const Json& n = **j;
        // The unsigned case comes first because is_number_integer is true for unsigned numbers
        // too, and reading a huge one as int64 would change its value. 65535 is accepted and 65536
        // is refused as an invalid value.
        if (n.is_number_unsigned()) {
            auto u = n.get<std::uint64_t>();
            if (u <= 65535) return static_cast<std::uint16_t>(u);
            return std::unexpected(at(i, "invalid value: integer `" + n.dump() + "`, expected u16"));
        }
        // Parsed negatives arrive here, as do signed integers set from code: -1 is refused for its
        // value, while 16.0 falls through to the type error below.
        if (n.is_number_integer()) {
            auto s = n.get<std::int64_t>();
            if (s >= 0 && s <= 65535) return static_cast<std::uint16_t>(s);
            return std::unexpected(at(i, "invalid value: integer `" + n.dump() + "`, expected u16"));
        }
        return std::unexpected(at(i, invalid_type(n, "u16")));
    }

    Result<float> f32(std::size_t i) const {
        auto j = required(i);
        if (!j) return std::unexpected(j.error());
        const Json& n = **j;
        // Whole numbers are accepted as well as fractions. Above 2^24 a float cannot hold every
        // integer: 16777217 becomes 16777216.
        if (n.is_number_unsigned()) return static_cast<float>(n.get<std::uint64_t>());
        if (n.is_number_integer()) return static_cast<float>(n.get<std::int64_t>());
        if (n.is_number_float()) return static_cast<float>(n.get<double>());
        return std::unexpected(at(i, invalid_type(n, "f32")));
    }

    Result<std::vector<std::string>> text_list(std::size_t i) const {
        auto j = required(i);
        if (!j) return std::unexpected(j.error());
        const Json& a = **j;
        if (!a.is_array()) return std::unexpected(at(i, invalid_type(a, "a sequence")));
        std::vector<std::string> out;
        out.reserve(a.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            // One wrong element fails the whole list, and the text gives its zero-based position.
            // An empty array is a valid, empty list.
            if (!a[k].is_string()) {
                return std::unexpected(at(i, "element " + std::to_string(k) + ": " + invalid_type(a[k], "a string")));
            }
            out.push_back(a[k].get<std::string>());
        }
        return out;
    }

    // The reader for a field of type T.
    template <class T>
    Result<T> value(std::size_t i) const {
        // Chosen at compile time from the type named in the look field list. The assertion depends
        // on T, so it fires only for a type without a branch here; such a type needs its own
        // reader first.
        if constexpr (std::is_same_v<T, std::string>) return text(i);
        else if constexpr (std::is_same_v<T, std::uint16_t>) return u16(i);
        else if constexpr (std::is_same_v<T, bool>) return boolean(i);
        else static_assert(sizeof(T) == 0, "no reader for this field type");
    }

private:
    const Json& v_;
    std::span<const std::string_view> keys_;
    std::string error_;
};

// Each reader below stops at the first field that fails, in declaration order.
#define QV_TAKE(dst, expr)                                          \
    do {                                                            \
        auto qv_r = (expr);                                         \
        if (!qv_r) return std::unexpected(std::move(qv_r.error())); \
        dst = std::move(*qv_r);                                     \
    } while (0)

// The leading comma lets every expansion continue the initialiser list after "name"; the array's
// size is deduced from the result.
#define QV_LOOK_KEY(type, name) \
    , std::string_view { #name }
constexpr std::array THEME_META_KEYS{std::string_view{"id"},
                                     std::string_view{"name"} QUORVEL_THEME_LOOK_FIELDS(QV_LOOK_KEY)};
#undef QV_LOOK_KEY

// The positions are the numbers used in read_gzh_render_args, so a key inserted in the middle
// shifts every later index there.
constexpr std::array<std::string_view, 10> GZH_RENDER_ARGS_KEYS{
    "markdown",        "theme_id",    "keyword_mode", "author",      "bio",
    "fullwidth_punct", "auto_number", "toc",          "ai_keywords", "theme_override"};

constexpr std::array<std::string_view, 4> LUMORA_PLAN_ARGS_KEYS{"category", "density", "prefer_swiss", "title"};
constexpr std::array<std::string_view, 1> IMAGE_EDIT_RESPONSE_KEYS{"data"};
constexpr std::array<std::string_view, 2> IMAGE_EDIT_DATA_KEYS{"b64_json", "url"};

}  // namespace

std::expected<ThemeMeta, std::string> read_theme_meta(const Json& value) {
    Fields f(value, "ThemeMeta", THEME_META_KEYS);
    if (!f.shape_error().empty()) return std::unexpected(f.shape_error());
    ThemeMeta t;
    QV_TAKE(t.id, f.text(0));
    QV_TAKE(t.name, f.text(1));
    // Slots 0 and 1 are id and name. Each expansion below reads one slot and advances i, in the
    // same list order that built THEME_META_KEYS, so the two stay aligned.
    std::size_t i = 2;
#define QV_LOOK_READ(type, name) QV_TAKE(t.name, f.value<type>(i++));
    QUORVEL_THEME_LOOK_FIELDS(QV_LOOK_READ)
#undef QV_LOOK_READ
    return t;
}

// The first nine fields are required, though empty strings and an empty keyword list pass. Their
// contents are not judged here, only their types.
std::expected<GzhRenderArgs, std::string> read_gzh_render_args(const Json& value) {
    Fields f(value, "GzhRenderArgs", GZH_RENDER_ARGS_KEYS);
    if (!f.shape_error().empty()) return std::unexpected(f.shape_error());
    GzhRenderArgs a;
    QV_TAKE(a.markdown, f.text(0));
    QV_TAKE(a.theme_id, f.text(1));
    QV_TAKE(a.keyword_mode, f.text(2));
    QV_TAKE(a.author, f.text(3));
    QV_TAKE(a.bio, f.text(4));
    QV_TAKE(a.fullwidth_punct, f.boolean(5));
    QV_TAKE(a.auto_number, f.boolean(6));
    QV_TAKE(a.toc, f.boolean(7));
    QV_TAKE(a.ai_keywords, f.text_list(8));
    // The one optional field. The object form may leave it out or set it to null; the array form
    // must still hold ten elements, with null in the last for no override.
    if (const Json* o = f.find(9); o && !o->is_null()) {
        auto meta = read_theme_meta(*o);
        if (!meta) return std::unexpected(f.at(9, meta.error()));
        a.theme_override = std::move(*meta);
    }
    return a;
}

std::expected<LumoraPlanArgs, std::string> read_lumora_plan_args(const Json& value) {
    Fields f(value, "LumoraPlanArgs", LUMORA_PLAN_ARGS_KEYS);
    if (!f.shape_error().empty()) return std::unexpected(f.shape_error());
    LumoraPlanArgs a;
    QV_TAKE(a.category, f.text(0));
    QV_TAKE(a.density, f.f32(1));
    QV_TAKE(a.prefer_swiss, f.boolean(2));
    QV_TAKE(a.title, f.text(3));
    return a;
}

// Neither field is required, so {} gives a record with both unset and no error; callers must
// handle that case. In the array form, [null, "x"] sets only url.
std::expected<ImageEditData, std::string> read_image_edit_data(const Json& value) {
    Fields f(value, "ImageEditData", IMAGE_EDIT_DATA_KEYS);
    if (!f.shape_error().empty()) return std::unexpected(f.shape_error());
    ImageEditData d;
    QV_TAKE(d.b64_json, f.optional_text(0));
    QV_TAKE(d.url, f.optional_text(1));
    return d;
}

std::expected<ImageEditResponse, std::string> read_image_edit_response(const Json& value) {
    Fields f(value, "ImageEditResponse", IMAGE_EDIT_RESPONSE_KEYS);
    if (!f.shape_error().empty()) return std::unexpected(f.shape_error());
    const Json* list = nullptr;
    // The pointer leads into value, so the list is walked in place without a copy.
    QV_TAKE(list, f.required(0));
    if (!list->is_array()) return std::unexpected(f.at(0, invalid_type(*list, "a sequence")));
    ImageEditResponse r;
    r.data.reserve(list->size());
    for (std::size_t k = 0; k < list->size(); ++k) {
        auto d = read_image_edit_data((*list)[k]);
        // A single bad element fails the whole reply; the images read before it are dropped.
        if (!d) return std::unexpected(f.at(0, "element " + std::to_string(k) + ": " + d.error()));
        r.data.push_back(std::move(*d));
    }
    return r;
}

#undef QV_TAKE

OrderedJson to_wire(const ThemeMeta& t) {
    // OrderedJson keeps insertion order, so the order of these statements is the key order on the
    // wire.
    OrderedJson j = OrderedJson::object();
    j["id"] = t.id;
    j["name"] = t.name;
#define QV_LOOK_WRITE(type, name) j[#name] = t.name;
    QUORVEL_THEME_LOOK_FIELDS(QV_LOOK_WRITE)
#undef QV_LOOK_WRITE
    return j;
}

// The short form of a theme: three keys only, without the rest of the look fields.
OrderedJson to_wire(const ThemeMetaList& t) {
    OrderedJson j = OrderedJson::object();
    j["id"] = t.id;
    j["name"] = t.name;
    j["primary"] = t.primary;
    return j;
}

// The copy is a temporary, so this call picks the rvalue overload below and does not recurse. The
// caller's report stays intact.
OrderedJson to_wire(const GzhReportDto& r) { return to_wire(GzhReportDto(r)); }

// Moves html, errors and warnings out of the report instead of copying them; the caller must not
// rely on their contents afterwards.
OrderedJson to_wire(GzhReportDto&& r) {
    OrderedJson j = OrderedJson::object();
    j["html"] = std::move(r.html);
    j["errors"] = std::move(r.errors);
    j["warnings"] = std::move(r.warnings);
    j["leaf_count"] = r.leaf_count;
    return j;
}

OrderedJson to_wire(const LumoraPlanResult& r) {
    OrderedJson j = OrderedJson::object();
    j["recipe_id"] = r.recipe_id;
    j["recipe_label"] = r.recipe_label;
    j["family"] = r.family;
    j["short_title"] = r.short_title;
    return j;
}

}  // namespace quorvel::bridge
