/*
 * Fills {} slots, compares text ignoring the case of A to Z, and folds paths for comparison
 * without case. FoldedPath decodes the UTF-8 with NextCodePoint, maps each code point through
 * UpperCase and encodes the result back. SamePathText compares two folded texts. The rest trims
 * characters, drops trailing spaces and stops, and joins items.
 */
#include "strings.h"

#include "texts.h"

namespace prumo {

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string filled;
    const std::string_view* value = values.begin();
    std::size_t at = 0;
    // Scanning resumes in text after each slot, so a value that holds {} is never taken for a
    // slot.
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

namespace {

// The next code point of UTF-8 text, from `at`; a byte that starts no valid sequence stands for
// itself.
char32_t NextCodePoint(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    // A lead byte from 0xC0, 0xE0 or 0xF0 upward announces one, two or three continuation bytes.
    // An ASCII byte or a stray continuation byte announces none.
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the text returns its lead byte alone, and the bytes after
    // it are then read as code points of their own.
    if (more == 0 || at + static_cast<std::size_t>(more) > text.size())
        return lead;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // more bytes.
    char32_t code = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return code;
}

// A letter's simple upper case for the scripts a Windows path is written in here: Latin
// (ASCII, Latin-1, Latin Extended-A), Greek and Cyrillic.
char32_t UpperCase(char32_t c)
{
    // In Latin-1, lower case sits 0x20 above upper case, so é at 0xE9 maps to É at 0xC9; ÷ at 0xF7
    // has no case.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Pairs: upper case even below U+0138, odd from U+0139 to U+0148 and U+0179 to U+017E.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // For example, U+0101 is odd and below U+0138, so it gives U+0100; U+013A is even within
        // the odd-upper range, so it gives U+0139.
        if (oddUpper)
            return c % 2 == 0 ? c - 1 : c;
        return c % 2 == 1 ? c - 1 : c;
    }
    if ((c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0x3C2)
        return 0x3A3;
    // Greek vowels with tonos.
    if (c == 0x3AC)
        return 0x386;
    // έ, ή and ί, U+03AD to U+03AF, map to U+0388 to U+038A.
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    // Cyrillic ѐ to џ sit 0x50 above Ѐ to Џ.
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

}  // namespace

std::string FoldedPath(std::string_view path)
{
    std::string folded;
    folded.reserve(path.size());
    for (std::size_t at = 0; at < path.size();) {
        const char32_t c = UpperCase(NextCodePoint(path, at));
        if (c < 0x80) {
            folded += static_cast<char>(c);
        } else if (c < 0x800) {
            folded += static_cast<char>(0xC0 | (c >> 6));
            folded += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            folded += static_cast<char>(0xE0 | (c >> 12));
            folded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            folded += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            folded += static_cast<char>(0xF0 | (c >> 18));
            folded += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            folded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            folded += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return folded;
}

bool SamePathText(std::string_view a, std::string_view b) { return FoldedPath(a) == FoldedPath(b); }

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
    for (const std::string& item : items)
        list += (list.empty() ? "" : texts::kListNext) + item;
    return list;
}

}  // namespace prumo
