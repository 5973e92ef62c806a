/*
 * Turns entries of the embedded page tables into values a response can use. A key is found by a
 * linear scan and its Brotli stream is unpacked into a new string on each call; nothing is cached.
 * The hash lists are gathered by a similar scan, which does not stop at the first match. The
 * functions share no state and read only the tables passed in.
 */
#include "assets/asset_source.hpp"

#include <array>

#include <brotli/decode.h>

namespace quorvel::assets {

std::optional<std::string> decompress(std::span<const unsigned char> compressed) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::string out;
    out.reserve(compressed.size());
    std::array<unsigned char, 4096> buffer{};
    const uint8_t* next_in = compressed.data();
    size_t available_in = compressed.size();
    // Seeded with "needs more output" so that the loop body runs at least once, even for empty
    // input.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        // The whole buffer is offered again each round, so its size minus available_out is what
        // this round wrote: with 1000 bytes left free, 3096 are appended.
        uint8_t* next_out = buffer.data();
        size_t available_out = buffer.size();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    // NEEDS_MORE_INPUT here means the stream was cut short; trailing bytes after the end
    // of the stream mean it is not one clean stream either.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

std::optional<std::string> get(const PageFiles& files, std::string_view key) {
    for (const Asset& asset : files.assets) {
        // The first entry with the key decides: if its stream is damaged the result is nothing,
        // and later entries are not tried.
        if (asset.key == key) return decompress(asset.compressed);
    }
    return std::nullopt;
}

std::vector<PolicyHash> hashes_for(const PageFiles& files, std::string_view key) {
    std::vector<PolicyHash> out(files.global_hashes.begin(), files.global_hashes.end());
    for (const PageHashes& page : files.per_page) {
        if (page.key == key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
    }
    return out;
}

}  // namespace quorvel::assets
