/*
 * Expands printf-like formats with a list of UiArg values without C varargs. FormatUiText and
 * UiPlaceholders walk the format with the same ParseConversion, so they agree on which '%'
 * sequences are conversions. FormatUiText passes each conversion and its argument through Render
 * and then AppendPadded into one output string. Arguments are used left to right, one for each
 * conversion other than "%%".
 */
#include "base/UiFormat.h"

#include <charconv>
#include <optional>

namespace quorfw {

namespace {

struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    int width = 0;
    char kind = 0;           // normalised letter: s d u x c, or '%' for "%%"
    bool upperCase = false;  // %X
    std::size_t length = 0;  // characters of the format it spans, '%' included
};

// Parses the conversion that starts at format[0] == '%'; nullopt when it is not one we know.
std::optional<Conversion> ParseConversion(std::string_view format)
{
    Conversion c;
    std::size_t i = 1;
    // "%%" is checked before any flag, so "%-%" is not a percent sign: it fails at the letter
    // switch, and its '%' is copied literally.
    if (i < format.size() && format[i] == '%') {
        c.kind = '%';
        c.length = 2;
        return c;
    }
    // Flags may repeat in any order. A '0' here is a flag, so in "%05d" only the 5 is width.
    for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i) {
        if (format[i] == '-')
            c.leftAlign = true;
        else
            c.zeroPad = true;
    }
    const std::size_t widthStart = i;
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
        // A third digit rejects the whole conversion, which caps width at 99: "%100d" is copied as
        // text.
        if (i - widthStart == 2)
            return std::nullopt;
        c.width = c.width * 10 + (format[i] - '0');
    }
    // At most two h or l letters are skipped. A third one reaches the switch, which rejects it.
    for (int modifiers = 0; i < format.size() && (format[i] == 'l' || format[i] == 'h') && modifiers < 2; ++modifiers)
        ++i;
    if (i >= format.size())
        return std::nullopt;
    switch (format[i]) {
    case 's':
        c.kind = 's';
        break;
    case 'd':
    case 'i':
        c.kind = 'd';
        break;
    case 'u':
        c.kind = 'u';
        break;
    case 'x':
        c.kind = 'x';
        break;
    case 'X':
        c.kind = 'x';
        c.upperCase = true;
        break;
    case 'c':
        c.kind = 'c';
        break;
    default:
        return std::nullopt;
    }
    // i indexes the letter, so length includes it: "%-5s" gives 4.
    c.length = i + 1;
    return c;
}

template <typename T>
std::string ToChars(T value, int base, bool upperCase)
{
    // 32 characters hold any 64-bit value in base 10 or 16, which is at most 20 digits plus a
    // sign.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    std::string text(buffer, result.ptr);
    if (upperCase) {
        for (char& ch : text) {
            if (ch >= 'a' && ch <= 'f')
                ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return text;
}

// %u and %x of a negative number show it as C would for a 32-bit int, when it fits one.
std::uint64_t AsUnsigned(std::int64_t value)
{
    // Example: -1 becomes 4294967295 (ffffffff under %x). Values below INT32_MIN keep their 64-bit
    // two's-complement form.
    if (value >= INT32_MIN)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    return static_cast<std::uint64_t>(value);
}

std::string Render(const Conversion& c, const UiArg* arg)
{
    if (arg == nullptr)
        return {};
    const auto& value = arg->Value();
    // A string argument is returned unchanged under every conversion, %d and %c included.
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    const bool isSigned = std::holds_alternative<std::int64_t>(value);
    const std::int64_t s = isSigned ? std::get<std::int64_t>(value) : 0;
    const std::uint64_t u = isSigned ? 0 : std::get<std::uint64_t>(value);
    switch (c.kind) {
    case 'c': {
        const std::uint64_t code = isSigned ? static_cast<std::uint64_t>(s) : u;
        // Only codes 1 to 127 give a character. 0, negative values and larger codes give an empty
        // field.
        return code > 0 && code < 0x80 ? std::string(1, static_cast<char>(code)) : std::string();
    }
    case 'u':
        return ToChars(isSigned ? AsUnsigned(s) : u, 10, false);
    case 'x':
        return ToChars(isSigned ? AsUnsigned(s) : u, 16, c.upperCase);
    default:
        // %s and %d of a number end up here and print in decimal, signed or unsigned as stored.
        return isSigned ? ToChars(s, 10, false) : ToChars(u, 10, false);
    }
}

void AppendPadded(std::string& out, const std::string& field, const Conversion& c, bool numeric)
{
    const std::size_t width = static_cast<std::size_t>(c.width);
    if (field.size() >= width) {
        out += field;
        return;
    }
    const std::size_t pad = width - field.size();
    // '-' wins over '0' when both are given.
    if (c.leftAlign) {
        out += field;
        out.append(pad, ' ');
    } else if (c.zeroPad && numeric && c.kind != 'c') {
        // Zeros go after a leading minus: -42 under %05d becomes "-0042".
        std::size_t signLength = !field.empty() && field[0] == '-' ? 1 : 0;
        out.append(field, 0, signLength);
        out.append(pad, '0');
        out.append(field, signLength);
    } else {
        out.append(pad, ' ');
        out += field;
    }
}

}  // namespace

std::string FormatUiText(std::string_view format, std::initializer_list<UiArg> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    // next walks the arguments. Once it reaches end, each later conversion renders empty.
    const UiArg* next = args.begin();
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out.push_back(format[i++]);
            continue;
        }
        const auto conversion = ParseConversion(format.substr(i));
        if (!conversion) {
            // An unknown sequence copies only the '%' and resumes at the next character, so the
            // text after it is scanned again.
            out.push_back(format[i++]);
            continue;
        }
        i += conversion->length;
        if (conversion->kind == '%') {
            out.push_back('%');
            continue;
        }
        // A missing argument still gets padded with spaces: "%3d" gives three spaces.
        const UiArg* arg = next != args.end() ? next++ : nullptr;
        const bool numeric = arg != nullptr && !std::holds_alternative<std::string>(arg->Value());
        AppendPadded(out, Render(*conversion, arg), *conversion, numeric);
    }
    return out;
}

std::string UiPlaceholders(std::string_view format)
{
    std::string kinds;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        const auto conversion = ParseConversion(format.substr(i));
        if (!conversion) {
            ++i;
            continue;
        }
        i += conversion->length;
        // "%%" adds nothing, so "%d%%%s" yields "ds".
        if (conversion->kind != '%')
            kinds.push_back(conversion->kind);
    }
    return kinds;
}

}  // namespace quorfw
