/*
 * Replaces each "{}" of the text, left to right, with the next value and copies the text between
 * slots as it is; FillIn("{} de {}", {"a"}) gives "a de {}".
 */
#include "fill_in.h"

namespace prumo {

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string filled;
    const std::string_view* value = values.begin();
    std::size_t at = 0;
    for (std::size_t slot = text.find("{}"); slot != std::string_view::npos && value != values.end();
         slot = text.find("{}", at)) {
        filled += text.substr(at, slot - at);
        filled += *value++;
        at = slot + 2;
    }
    filled += text.substr(at);
    return filled;
}

}  // namespace prumo
