#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorfw {

// SHA-256 (FIPS 180-4), for the fingerprints the site book keeps of packages and backup
// files. Fed in pieces of any size; Finish ends it.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void Update(std::span<const std::uint8_t> bytes);
    void Update(std::string_view text);
    [[nodiscard]] Digest Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// 64 lower-case hex digits.
[[nodiscard]] std::string Sha256Hex(std::string_view bytes);
[[nodiscard]] std::string DigestHex(const Sha256::Digest& digest);
// The hex digest of a file's contents, read in pieces; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::string> FileSha256Hex(const std::filesystem::path& file);

}  // namespace quorfw
