#pragma once
// What the application scheme answers for one request: pure, so it can be tested
// without a web view.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/content_policy.hpp"
#include "assets/page_files.hpp"

namespace quorvel::assets {

struct Response {
    std::string key;  // the file that answered
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type first
};

// `path` is the request path without query or fragment; `origin` is the page's own
// origin for Access-Control-Allow-Origin; `policy` the configured security policy.
std::expected<Response, std::string> respond(const PageFiles& files, std::string_view path, std::string_view policy,
                                             std::string_view origin, const NonceSource& nonce);

}  // namespace quorvel::assets
