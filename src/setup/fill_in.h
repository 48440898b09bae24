// Filling the "{}" slots of a text (texts.h) with the values it names.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace prumo {

// The text with its slots filled, in order, by `values`; a value is taken as it is, even
// when it holds "{}" itself. Slots left without a value stay as they are.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace prumo
