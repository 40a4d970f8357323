#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace quorfw::test {

// Bytes that neither compress nor repeat, the same for the same seed.
inline std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out(count);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(random());
    }
    return out;
}

}  // namespace quorfw::test
