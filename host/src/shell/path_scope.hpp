#pragma once
// The files the page may read and write as text: exactly those the user picked in an
// open or save dialog during this run. Paths compare as normalised absolute paths.
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorvel::shell {

// The lexically normalised form of an absolute path ("." and ".." resolved, repeated
// and trailing slashes dropped); nothing for a relative or empty path.
std::optional<std::string> normalise_absolute(std::string_view path);

class PathScope {
public:
    void allow(std::string_view path);
    // Succeeds for a picked path; otherwise "forbidden path: " + the path as given.
    std::expected<std::string, std::string> check(std::string_view path) const;

private:
    std::set<std::string> allowed_;
};

}  // namespace quorvel::shell
