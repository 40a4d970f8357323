#pragma once

#include <cstdint>

namespace quorfw {

struct BusMessage;
struct LinkState;

// Frame flags of the requests built here.
inline constexpr std::uint8_t kFlagsHold = 0x81;
inline constexpr std::uint8_t kFlagsCommand35 = 0x80;

// Command 35 goes to every module bare, and to module 0 before a backup reads the users with
// one 0 byte after the operands.
enum class Command35Form { Bare, Padded };

// The hold request that keeps the unit quiet: continue (0x22) with operand 0xFF, from the
// tool's address for the unit, seed-scrambled.
void FillHoldRequest(const LinkState& link, BusMessage& message, std::uint32_t unitAddress);

// Command 35 (0x23, operand 600) from the link's own address to a module, seed-scrambled.
void FillCommand35Request(const LinkState& link, BusMessage& message, std::uint32_t moduleAddress, Command35Form form);

}  // namespace quorfw
