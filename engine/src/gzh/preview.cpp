// The standalone preview page around an article, for the page's preview frame.
#include <string>
#include <string_view>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/theme.hpp"

namespace quorvel::engine::gzh {

namespace {

constexpr std::string_view HEAD =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh-CN\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>";

constexpr std::string_view AFTER_TITLE =
    " · 预览</title>\n"
    "<style>\n"
    "  body{font-family:-apple-system,'PingFang SC','Microsoft YaHei',sans-serif;background:#f3f4f6;"
    "margin:0;padding:24px;}\n"
    "    #content{max-width:680px;margin:0 auto 24px;background:#fff;padding:28px;border-radius:14px;"
    "box-shadow:0 8px 30px -12px rgba(0,0,0,.18);}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "  <div id=\"content\">";

constexpr std::string_view TAIL =
    "</div>\n"
    "</body>\n"
    "</html>";

}  // namespace

std::string wrap_preview(std::string_view html, std::string_view title) {
    // The title is the author's text and goes into markup, so it is escaped; the article is
    // markup already and goes in as it is.
    const std::string safe_title = theme::escape_html(title);
    std::string page;
    page.reserve(HEAD.size() + safe_title.size() + AFTER_TITLE.size() + html.size() + TAIL.size());
    page += HEAD;
    page += safe_title;
    page += AFTER_TITLE;
    page += html;
    page += TAIL;
    return page;
}

}  // namespace quorvel::engine::gzh
