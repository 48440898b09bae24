#include "errors.h"

namespace prumo {
namespace {

// The code point of the last character of a UTF-8 text that is not empty.
char32_t LastCodePoint(std::string_view text)
{
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    if (lead < 0x80)
        return lead;
    char32_t code = lead & (lead >= 0xF0 ? 0x07 : lead >= 0xE0 ? 0x0F : 0x1F);
    for (std::size_t i = start + 1; i < text.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return code;
}

}  // namespace

std::string DefaultErrorText(std::string_view text)
{
    std::string shown(text);
    if (!text.empty() && LastCodePoint(text) > U'.')
        shown += '.';
    return shown;
}

}  // namespace prumo
