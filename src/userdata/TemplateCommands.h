#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorfw {

class BusSession;

// A template travels in parts of at most this many bytes, read and written.
inline constexpr std::size_t kTemplatePartBytes = 600;

// The most template bytes one read takes.
inline constexpr std::size_t kTemplateReadLimitBytes = 2000;

// Reads one template from module slot 0-3 into `bytes` (emptied first), part by part.
// Fails when the module refuses, answers nothing in its first answer, goes silent between
// parts, or the template outgrows kTemplateReadLimitBytes.
[[nodiscard]] bool ReadTemplate(BusSession& session, std::uint8_t slot, std::uint32_t templateSelector,
                                std::vector<std::uint8_t>& bytes);

// Writes one part of a template to every present module that takes the selector's group
// (group 12: address bit 31; other groups: any of bits 28-30). Each must answer 0x81 or
// 0x05; four unanswered attempts over all modules together make it fail. With no such
// module there is nothing to write and the call succeeds.
[[nodiscard]] bool WriteTemplate(BusSession& session, std::uint32_t templateSelector, std::uint32_t part,
                                 std::span<const std::uint8_t> bytes);

}  // namespace quorfw
