#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorfw {

// The command line's JSON output: members in the order they were added.
using CliJson = nlohmann::ordered_json;

// The version of the events' shape; raised when a member changes meaning or goes away.
inline constexpr int kCliJsonSchema = 1;

// One value as one line of output, without the line break. Compact, and any byte sequence
// that is not UTF-8 (a serial number or module name as a station sent it) becomes U+FFFD,
// so the line is always valid JSON.
[[nodiscard]] inline std::string JsonLine(const CliJson& value)
{
    return value.dump(-1, ' ', false, CliJson::error_handler_t::replace);
}

// Every JSON line the command line prints goes through here: "event" and "schema" first,
// then the members (an "event" or "schema" among them is dropped).
[[nodiscard]] inline std::string EventLine(std::string_view name, const CliJson& members = CliJson::object())
{
    CliJson event = CliJson::object();
    event["event"] = name;
    event["schema"] = kCliJsonSchema;
    if (members.is_object()) {
        for (const auto& [key, value] : members.items()) {
            if (key != "event" && key != "schema") {
                event[key] = value;
            }
        }
    }
    return JsonLine(event);
}

}  // namespace quorfw
