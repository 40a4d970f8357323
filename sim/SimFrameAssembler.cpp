/*
 * Cuts a byte stream into whole frames. Bytes before an STX are skipped, and once three bytes are
 * held, the length word after the STX gives the frame's full size. An incomplete frame stays in
 * partial_ across calls, so a frame split over several writes still comes out whole.
 */
#include "sim/SimFrameAssembler.h"

#include "bus/StreamTransport.h"
#include "base/LittleEndian.h"

namespace quorfw {

std::vector<std::vector<std::uint8_t>> SimFrameAssembler::Feed(std::span<const std::uint8_t> bytes)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const std::uint8_t byte : bytes) {
        if (partial_.empty() && byte != StreamTransport::kStx) {
            continue;
        }
        partial_.push_back(byte);
        if (partial_.size() < 3) {
            continue;
        }
        const std::size_t total = StreamTransport::FrameTotalFromLengthWord(ReadLe16(partial_.data() + 1));
        // A total outside the frame limits means this STX was noise inside the data, not the start
        // of a frame.
        if (total < StreamTransport::kMinFrameBytes || total > StreamTransport::kMaxFrameBytes) {
            // Not a frame start after all: hunt again from the byte after this STX.
            std::vector<std::uint8_t> rest(partial_.begin() + 1, partial_.end());
            partial_.clear();
            // The rescan may yield whole frames and leaves any new incomplete one in partial_,
            // where the loop continues from.
            for (const std::vector<std::uint8_t>& frame : Feed(rest)) {
                frames.push_back(frame);
            }
            continue;
        }
        // Frames are emitted exactly when the declared total is reached, so the next byte starts a
        // new hunt for STX.
        if (partial_.size() == total) {
            frames.push_back(std::move(partial_));
            partial_.clear();
        }
    }
    return frames;
}

}  // namespace quorfw
