// Text helpers of the setup logic: filling the "{}" slots of a text (texts.h), ASCII case
// and blanks, and the system's error texts as messages quote them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace prumo {

// The text with its slots filled, in order, by `values`; a value is taken as it is, even
// when it holds "{}" itself. Slots left without a value stay as they are.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);

// Lower-cases A to Z only, leaving every other byte as it is.
std::string AsciiLower(std::string_view text);

// Whether the texts are the same but for the case of A to Z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// Whether two paths' texts are the same but for case, folded as Windows' file systems fold it
// (each letter's simple upper case: "Usuários" and "USUÁRIOS" are one folder).
bool SamePathText(std::string_view a, std::string_view b);

// The path's text folded as SamePathText compares it, for prefixes and ordering.
std::string FoldedPath(std::string_view path);

// The text without the given characters at either end.
std::string_view Trimmed(std::string_view text, std::string_view characters);

// The system's text without its trailing spaces and full stops.
std::string WithoutTrailingStops(std::string_view text);

// The texts one after the other, kListNext between them.
std::string Listed(const std::vector<std::string>& items);

}  // namespace prumo
