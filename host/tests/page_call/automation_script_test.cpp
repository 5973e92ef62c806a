// The end-to-end settings script: whatever the address holds, it stays one JSON string value
// inside the script and cannot end the literal or add code.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "page_call/page_script.hpp"

namespace {

using quorvel::shell::automation_settings_script;

// The value the script hands to the page, read back as JSON from right after the member name;
// the stream stops at the end of the one value.
nlohmann::json handed_value(const std::string& script) {
    const std::string marker = "paymentBaseUrl: ";
    const auto at = script.find(marker);
    EXPECT_NE(at, std::string::npos);
    std::istringstream rest(script.substr(at + marker.size()));
    nlohmann::json value;
    rest >> value;
    std::string after;
    std::getline(rest, after);
    EXPECT_EQ(after, " }),");
    return value;
}

struct Case {
    const char* name;
    std::string input;
    std::string handed;
};

TEST(AutomationScript, HandsTheAddressAsOneStringValue) {
    const Case cases[] = {
        {"plain", "http://127.0.0.1:4100", "http://127.0.0.1:4100"},
        {"empty", "", ""},
        {"quote and code", "x\" }); window.pwned = 1; //", "x\" }); window.pwned = 1; //"},
        {"backslash", "a\\\"b", "a\\\"b"},
        {"line breaks", "a\nb\r\u2028c", "a\nb\r\u2028c"},
        {"script end tag", "</script><script>", "</script><script>"},
        {"invalid UTF-8",
         std::string("a\xff"
                     "b"),
         "a\xef\xbf\xbd"
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = automation_settings_script(c.input);
        EXPECT_EQ(handed_value(script).get<std::string>(), c.handed);
        for (const char ch : script) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << "the script is ASCII only";
    }
}

}  // namespace
