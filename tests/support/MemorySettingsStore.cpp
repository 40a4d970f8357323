/*
 * Keeps settings in a mutex-guarded ordered map whose values are either an int or a string. Writes
 * replace whatever was stored under a name, whatever its kind. Find copies the value out under the
 * lock, so ReadInt and ReadString convert it after the lock is released.
 */
#include "tests/support/MemorySettingsStore.h"

#include <charconv>

namespace quorfw {

std::optional<MemorySettingsStore::Value> MemorySettingsStore::Find(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    // Looking up a string_view without building a std::string works because the map's comparator
    // is std::less<>.
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

int MemorySettingsStore::ReadInt(std::string_view name, int defaultValue) const
{
    const auto value = Find(name);
    if (!value)
        return defaultValue;
    if (const int* number = std::get_if<int>(&*value))
        return *number;
    const std::string& text = std::get<std::string>(*value);
    int number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    // The value is read only when all of the text is a decimal int. "42" and "-5" are read;
    // "12ab", " 42", "+42", "" and anything beyond the int range give defaultValue.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty())
        return defaultValue;
    return number;
}

std::string MemorySettingsStore::ReadString(std::string_view name, std::string_view defaultValue) const
{
    const auto value = Find(name);
    if (!value)
        return std::string(defaultValue);
    // A stored int reads back as its decimal text, e.g. 42 as "42".
    if (const int* number = std::get_if<int>(&*value))
        return std::to_string(*number);
    return std::get<std::string>(*value);
}

bool MemorySettingsStore::WriteInt(std::string_view name, int value)
{
    std::lock_guard lock(mutex_);
    // This also replaces a string stored under the same name, so the name holds only one kind at a
    // time.
    values_.insert_or_assign(std::string(name), value);
    return true;
}

bool MemorySettingsStore::WriteString(std::string_view name, std::string_view value)
{
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(name), std::string(value));
    return true;
}

bool MemorySettingsStore::Contains(std::string_view name) const
{
    return Find(name).has_value();
}

void MemorySettingsStore::Remove(std::string_view name)
{
    std::lock_guard lock(mutex_);
    // Removing a name that is not there does nothing.
    if (const auto it = values_.find(name); it != values_.end())
        values_.erase(it);
}

}  // namespace quorfw
