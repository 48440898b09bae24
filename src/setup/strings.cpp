/*
 * Fills {} slots in order, lowers and compares A to Z only, trims chosen characters or trailing
 * spaces and stops, and joins items with kListNext.
 */
#include "strings.h"

#include "texts.h"

namespace prumo {

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string filled;
    const std::string_view* value = values.begin();
    std::size_t at = 0;
    // The loop stops when either slots or values run out. For the text a {} b {} with the one
    // value x, the result is a x b {}, and the second slot is kept.
    for (std::size_t slot = text.find("{}"); slot != std::string_view::npos && value != values.end();
         slot = text.find("{}", at)) {
        filled += text.substr(at, slot - at);
        filled += *value++;
        at = slot + 2;
    }
    filled += text.substr(at);
    return filled;
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) { return AsciiLower(a) == AsciiLower(b); }

std::string_view Trimmed(std::string_view text, std::string_view characters)
{
    while (!text.empty() && characters.find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    while (!text.empty() && characters.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

std::string WithoutTrailingStops(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.remove_suffix(1);
    return std::string(text);
}

std::string Listed(const std::vector<std::string>& items)
{
    std::string list;
    // A separator goes before an item only when the text built so far is not empty, so an empty
    // vector gives an empty text.
    for (const std::string& item : items)
        list += (list.empty() ? "" : texts::kListNext) + item;
    return list;
}

}  // namespace prumo
