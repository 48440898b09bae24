/*
 * Reads a journal line back into a change by splitting it on tabs, choosing a kind by its first
 * field and letting that kind read the remaining fields.
 */
#include "change_kinds.h"

#include <array>

namespace prumo {
namespace {

constexpr std::array<const ChangeKind*, 3> kChangeKinds{&kFileReplacementKind, &kFileRemovalKind,
                                                         &kRunValueChangeKind};

// Splits on every tab and keeps empty fields, so there is always at least one field: "a\t\tb"
// gives a, an empty field, then b.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

}  // namespace

std::unique_ptr<SetChange> ReadChange(std::string_view line)
{
    const std::vector<std::string_view> fields = Fields(line);
    for (const ChangeKind* kind : kChangeKinds) {
        // Returns nullptr when no kind has the first word, or when the kind's reader rejects the
        // fields.
        if (kind->word == fields.front())
            return kind->read(std::span(fields).subspan(1));
    }
    return nullptr;
}

}  // namespace prumo
