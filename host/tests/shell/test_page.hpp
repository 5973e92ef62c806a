/*
 * Builds page files in memory for tests. Add the files first and call files() last: it makes byte
 * spans over the strings held in this object, which must therefore outlive their use.
 */
#pragma once
// A small embedded page built at test time, compressed the way the generator does it.
#include <string>
#include <vector>

#include <brotli/encode.h>

#include "assets/page_files.hpp"

namespace quorvel::assets::test_page {

inline std::string brotli(const std::string& in) {
    size_t size = BrotliEncoderMaxCompressedSize(in.size());
    // The library gives 0 when the bound does not fit in a size_t; the input size plus 64 then
    // serves as the room.
    if (size == 0) size = in.size() + 64;
    std::string out(size, '\0');
    // `size` goes in as the room in `out` and comes back as the compressed length, to which the
    // string is then cut.
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                          reinterpret_cast<const uint8_t*>(in.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

struct TestPage {
    std::vector<std::string> keys;
    std::vector<std::string> streams;
    std::vector<Asset> assets;
    std::vector<PolicyHash> global;
    std::vector<PageHashes> per_page;

    void add(std::string key, const std::string& content) { add_raw(std::move(key), brotli(content)); }
    // Stores the bytes as given, so a stream need not be valid Brotli.
    void add_raw(std::string key, std::string stream) {
        keys.push_back(std::move(key));
        streams.push_back(std::move(stream));
    }
    // A later add can move the strings and leave earlier spans dangling. Clearing first keeps a
    // second call from doubling the entries.
    PageFiles files() {
        assets.clear();
        for (size_t i = 0; i < keys.size(); ++i) {
            assets.push_back(
                Asset{keys[i], std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(streams[i].data()),
                                                              streams[i].size())});
        }
        return PageFiles{assets, global, per_page};
    }
};

}  // namespace quorvel::assets::test_page
