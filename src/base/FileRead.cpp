/*
 * Reads a whole file in binary mode into one string, reporting an open failure apart from a read
 * failure; a failed read returns empty bytes, never part of the file.
 */
#include "base/FileRead.h"

#include <exception>
#include <fstream>
#include <iterator>

namespace quorfw {

FileReadResult ReadWholeFile(const std::filesystem::path& file)
{
    using Failure = FileReadResult::Failure;
    FileReadResult result;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            result.failure = Failure::CannotOpen;
            return result;
        }
        result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Only bad() marks a read error; reaching the end of the file is normal.
        if (in.bad()) {
            result = {Failure::ReadFailed, {}};
        }
    } catch (const std::exception&) {
        result = {Failure::ReadFailed, {}};
    }
    return result;
}

}  // namespace quorfw
