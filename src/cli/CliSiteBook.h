#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CliContext.h"
#include "sitebook/SiteBook.h"

namespace quorfw {

// The site book the command line records in and reads: $QUORFW_SITEBOOK, else the one in
// the program's data folder. Null when no home folder is known to hold it.
[[nodiscard]] std::shared_ptr<SiteBook> OpenCliSiteBook(const CliContext& context);

// "2026-05-28T20:26:40Z": the dates of the JSON output, in UTC.
[[nodiscard]] std::string IsoUtcText(std::int64_t ms);

// The moment a --since DATE names: "yyyy-mm-dd", optionally with "Thh:mm[:ss]", in local
// time; with a trailing 'Z' in UTC. nullopt for anything else.
[[nodiscard]] std::optional<std::int64_t> ParseSinceDate(std::string_view text);

}  // namespace quorfw
