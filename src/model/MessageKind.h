#pragma once

#include <cstdint>

namespace quorfw {

// How a message of an operation is put in front of the user: in a box with the window's
// caption and the information icon, with the error icon, or in a plain box without caption
// and icon.
enum class MessageKind { Information, Error, Plain };

// The kind of box a message by string id is shown in. The backup, export and restore
// messages have looks of their own: a completed backup or restore is information, a
// failure and the restore's warning are plain, and a fixed text of the program's own
// (kMessageOwnText) reports an internal error, and so does an update that left stations
// unverified. Every other message keeps the information look.
[[nodiscard]] MessageKind MessageKindOf(std::uint32_t stringId);

// An update-log entry by string id that says a step failed or left something undone: every
// message with the error look, the backup and restore failures, and the steps of a run
// that found, sent or verified less than asked. The window opens its log pane for these.
[[nodiscard]] bool IsFailedStep(std::uint32_t stringId);

}  // namespace quorfw
