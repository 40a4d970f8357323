/*
 * Supplies the real environment lookup and finds the home folder, with HOME taking precedence over
 * the account's password database entry.
 */
#include "base/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quorfw {

EnvironmentLookup SystemEnvironment()
{
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr)
            return std::nullopt;
        // The value is copied so that a later setenv cannot change what the caller holds.
        return std::string(value);
    };
}

namespace {

std::string HomeFromPasswordDatabase()
{
    // sysconf returns -1 when the system sets no limit, and 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr)
        return {};
    return result->pw_dir;
}

}  // namespace

std::string HomeFolder(const EnvironmentLookup& env)
{
    // An empty HOME counts as unset.
    if (auto home = env("HOME"); home && !home->empty())
        return *home;
    return HomeFromPasswordDatabase();
}

}  // namespace quorfw
