/*
 * Turns bytes into base64 text and back, with a decoder that refuses text the encoder could not
 * have written. Both directions rest on one alphabet: the encoder indexes it by 6-bit value, and
 * the decoder uses a reverse table built from it at compile time. Decoding takes the leading
 * groups of four in a plain loop, then gives the last group, which may be padded, its own checks.
 * The first fault met ends the decoding with an error text.
 */
#include "relay/base64.hpp"

#include <array>
#include <cstdint>

namespace quorvel::relay {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t INVALID = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> t{};
    // Zero is the value of 'A', so an entry left at zero would let a foreign byte pass as 'A'.
    for (auto& v : t) v = INVALID;
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(ALPHABET[i])] = i;
    return t;
}
constexpr auto TABLE = make_table();

std::string invalid_symbol(std::size_t offset, unsigned char byte) {
    return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to unsigned char keep a byte above 0x7F from being sign-extended over its
        // neighbours' bits.
        const std::uint32_t v = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16 |
                                std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(ALPHABET[v >> 18]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(ALPHABET[(v >> 6) & 63]);
        out.push_back(ALPHABET[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain, placed as if zeros followed them. "M" (77) gives the values 19
        // and 16, hence "TQ==".
        std::uint32_t v = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) v |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(ALPHABET[v >> 18]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(rest == 2 ? ALPHABET[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::expected<std::string, std::string> base64_decode(std::string_view in) {
    const std::size_t len = in.size();
    // A stray last byte (a line break, say) is reported before anything else.
    if (len % 4 == 1) {
        const auto last = static_cast<unsigned char>(in[len - 1]);
        if (last != '=' && TABLE[last] == INVALID) return std::unexpected(invalid_symbol(len - 1, last));
    }
    // Every quad but the last is plain symbols; the last may carry padding.
    const std::size_t suffix_start = len == 0 ? 0 : (len % 4 == 0 ? len - 4 : len - len % 4);
    std::string out;
    out.reserve(len / 4 * 3 + 3);
    for (std::size_t i = 0; i < suffix_start; i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            // '=' has no entry in the table either, so padding before the last group is refused
            // here.
            if (TABLE[b] == INVALID) return std::unexpected(invalid_symbol(i + k, b));
            v = v << 6 | TABLE[b];
        }
        out.push_back(static_cast<char>(v >> 16));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    std::size_t morsels = 0, padding = 0, first_pad = 0;
    std::uint32_t bits = 0;
    unsigned char last_symbol = 0;
    for (std::size_t i = suffix_start; i < len; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        const std::size_t at = i - suffix_start;
        if (b == '=') {
            if (at % 4 < 2) return std::unexpected(invalid_symbol(padding > 0 ? suffix_start + first_pad : i, b));
            if (padding == 0) first_pad = at;
            ++padding;
            continue;
        }
        // A symbol after padding is blamed on the first '=': "TQ=A" reports offset 2.
        if (padding > 0) return std::unexpected(invalid_symbol(suffix_start + first_pad, '='));
        if (TABLE[b] == INVALID) return std::unexpected(invalid_symbol(i, b));
        last_symbol = b;
        bits = bits << 6 | TABLE[b];
        ++morsels;
    }
    if (morsels == 1) return std::unexpected("Invalid input length: " + std::to_string(suffix_start + 1));
    // Padding is required, not optional: "TQ" and "TQ=" both fail here.
    if ((padding + morsels) % 4 != 0) return std::unexpected(std::string("Invalid padding"));
    if (morsels >= 2) {
        const std::size_t used_bits = morsels * 6;
        const std::size_t bytes = used_bits / 8;
        const std::size_t spare = used_bits - bytes * 8;
        // Bits beyond the last whole byte must be zero, or several texts would decode to the same
        // bytes. "TQ==" holds 1232 in 12 bits: the low 4 are zero and 1232 >> 4 is 77, "M". "TR=="
        // holds 1233 and is refused.
        if ((bits & ((1u << spare) - 1)) != 0) {
            return std::unexpected("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                                   std::to_string(suffix_start + morsels - 1) + ".");
        }
        const std::uint32_t value = bits >> spare;
        for (std::size_t k = bytes; k > 0; --k) out.push_back(static_cast<char>((value >> (8 * (k - 1))) & 0xFF));
    }
    return out;
}

}  // namespace quorvel::relay
