#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/LittleEndian.h"
#include "sim/SimUnitStore.h"

namespace quorfw::test {

// A unit store of `users` newer-format users with two templates of `templateBytes` each,
// held by the module at `holder`.
inline void FillUserStore(SimUnitStore& store, std::size_t users, std::size_t templateBytes, std::uint32_t holder)
{
    store.users.clear();
    store.templates.clear();
    for (std::size_t i = 0; i < users; ++i) {
        // User numbers are one byte: users 256 apart share their templates' selectors.
        std::vector<std::uint8_t> record(18, 0);
        record[0] = static_cast<std::uint8_t>(i);
        WriteLe32(&record[2], 0x9);  // slots 0 and 1
        std::memcpy(&record[6], "USER", 4);
        store.users.push_back(record);
        for (std::uint32_t slot = 0; slot < 2; ++slot) {
            const std::uint32_t selector = (static_cast<std::uint32_t>(i & 0xFF) << 8) | (slot << 4);
            std::vector<std::uint8_t> data(templateBytes);
            for (std::size_t b = 0; b < data.size(); ++b) {
                data[b] = static_cast<std::uint8_t>(i + slot * 31 + b * 7);
            }
            store.templates[{holder, selector}] = data;
        }
    }
}

}  // namespace quorfw::test
