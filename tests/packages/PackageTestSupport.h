/*
 * Helpers shared by the package tests. SampleContent describes a record for a given format,
 * RecordOf serialises it with BuildPackageRecord, and WriteFile puts bytes on disk. Tests either
 * load the record directly or encrypt it first. Bytes supplies the deterministic section contents,
 * so every loaded section can be compared with what was written.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RandomBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tools/PackageWriter.h"

namespace quorfw::test {

inline std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first)
{
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Steps by 7 and wraps modulo 256; for example, Bytes(3, 0x10) gives 0x10, 0x17, 0x1E.
        out[i] = static_cast<std::uint8_t>(first + i * 7);
    }
    return out;
}

// A record of the given format with distinct, recognisable content in every section the
// format carries: section s holds 3 + s bytes starting at 0x10 * s, image sections carry
// version "1.<s>.0.0".
inline PackageRecordContent SampleContent(std::uint8_t format)
{
    PackageRecordContent c;
    c.formatVersion = format;
    c.articles = {"100301", "200501"};
    c.title = "Title";
    c.name = "Name";
    // Format 1 carries only sections 0, 1, 4 and 6; every later format carries 0 to 6.
    std::vector<int> carried = format == 1 ? std::vector<int>{0, 1, 4, 6} : std::vector<int>{0, 1, 2, 3, 4, 5, 6};
    // Pairs of {section, first format that carries it}: section 7 from format 3, 8 from 4, 9 and
    // 10 from 5, 11 from 6, 12 from 7.
    const int extras[][2] = {{7, 3}, {8, 4}, {9, 5}, {10, 5}, {11, 6}, {12, 7}};
    for (const auto& e : extras) {
        if (format >= e[1]) {
            carried.push_back(e[0]);
        }
    }
    for (const int s : carried) {
        c.sections[s].data = Bytes(3 + s, static_cast<std::uint8_t>(0x10 * s));
        // Sections 4, 5 and 6 get no version text; the manifest builder refuses one for section 4.
        if (s != 4 && s != 5 && s != 6) {
            c.sections[s].version = "1." + std::to_string(s) + ".0.0";
        }
    }
    // Section 6 is replaced by "info" after the loop, so it holds 4 bytes and every test can
    // expect GetInfoText() == "info".
    c.sections[6].data = {'i', 'n', 'f', 'o'};
    return c;
}

inline std::vector<std::uint8_t> RecordOf(const PackageRecordContent& content)
{
    std::vector<std::uint8_t> record;
    std::string error;
    // EXPECT rather than ASSERT: a failed build is reported, and the caller goes on with whatever
    // the record holds.
    EXPECT_TRUE(BuildPackageRecord(content, record, error)) << error;
    return record;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Truncates, so rewriting a path replaces its old contents. The stream state is not checked.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quorfw::test
