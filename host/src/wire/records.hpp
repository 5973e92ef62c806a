#pragma once
// The JSON records that cross the bridge, and those in which an image service replies.
// Readers accept an object (unknown keys ignored) or an array of the values in declaration
// order; writers emit every key, in declaration order.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/theme_look.hpp"
#include "wire/call.hpp"

namespace quorvel::bridge {

// On the wire the look's fields follow id and name, keyed by their own names.
struct ThemeMeta : engine::theme::ThemeLook {
    std::string id;
    std::string name;
    bool operator==(const ThemeMeta&) const = default;
};

struct ThemeMetaList {
    std::string id;
    std::string name;
    std::string primary;
    bool operator==(const ThemeMetaList&) const = default;
};

struct GzhRenderArgs {
    std::string markdown;
    std::string theme_id;
    std::string keyword_mode;
    std::string author;
    std::string bio;
    bool fullwidth_punct = false;
    bool auto_number = false;
    bool toc = false;
    std::vector<std::string> ai_keywords;
    std::optional<ThemeMeta> theme_override;
    bool operator==(const GzhRenderArgs&) const = default;
};

struct GzhReportDto {
    std::string html;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::size_t leaf_count = 0;
    bool operator==(const GzhReportDto&) const = default;
};

struct LumoraPlanArgs {
    std::string category;
    float density = 0.0f;
    bool prefer_swiss = false;
    std::string title;
    bool operator==(const LumoraPlanArgs&) const = default;
};

struct LumoraPlanResult {
    std::string recipe_id;
    std::string recipe_label;
    std::string family;
    std::string short_title;
    bool operator==(const LumoraPlanResult&) const = default;
};

struct ImageEditData {
    std::optional<std::string> b64_json;
    std::optional<std::string> url;
    bool operator==(const ImageEditData&) const = default;
};

struct ImageEditResponse {
    std::vector<ImageEditData> data;
    bool operator==(const ImageEditResponse&) const = default;
};

// Readers. The error text names the missing key, or the key and the type expected, or the
// record expected ("invalid type: string, expected struct GzhRenderArgs").
std::expected<ThemeMeta, std::string> read_theme_meta(const Json& value);
std::expected<GzhRenderArgs, std::string> read_gzh_render_args(const Json& value);
std::expected<LumoraPlanArgs, std::string> read_lumora_plan_args(const Json& value);
std::expected<ImageEditData, std::string> read_image_edit_data(const Json& value);
std::expected<ImageEditResponse, std::string> read_image_edit_response(const Json& value);

// Reads an image service's whole reply body: exactly one JSON value with only white space
// around it, no known key repeated in one object ("duplicate field `data`").
std::expected<ImageEditResponse, std::string> parse_image_edit_response(std::string_view body);

// Writers.
OrderedJson to_wire(const ThemeMeta& r);
OrderedJson to_wire(const ThemeMetaList& r);
OrderedJson to_wire(const GzhReportDto& r);
// The report's texts move into the value: a render's html is the largest part of its reply.
OrderedJson to_wire(GzhReportDto&& r);
OrderedJson to_wire(const LumoraPlanResult& r);

}  // namespace quorvel::bridge
