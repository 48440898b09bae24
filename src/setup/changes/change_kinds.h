// Every kind of change a journaled set holds, in one table: the word that starts its journal
// line, and how such a line is read back. A new kind is a class of its own file (set_change.h)
// and a row here.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "set_change.h"

namespace prumo {

// A new file written beside `target` (`staged`) replaces it; the old one, if any, is kept
// aside (`aside`) until the set is in. `hadOld`: whether the target was there when the journal
// was written (known at Begin for a set being made).
std::unique_ptr<SetChange> FileReplacement(std::string target, std::string staged, std::string aside,
                                           bool hadOld = false);
// `target` leaves with the set, kept aside until the set is in.
std::unique_ptr<SetChange> FileRemoval(std::string target, std::string aside);
// A Run value of the log-on start given new data, or deleted. The journal names its hive as
// `journalHive` (the same hive, by the account's SID for HKEY_CURRENT_USER) when given.
std::unique_ptr<SetChange> RunValueChange(ValueChange value, std::optional<Hive> journalHive = std::nullopt);

// A Run value as the texts name it: "HKEY_CURRENT_USER\...\Run\OpenVPN".
std::string RunValuePath(const Hive& hive, std::string_view name);

// A kind: the word that starts its journal lines, and how the fields after the word are read
// back (nothing when they are not of the kind's form).
struct ChangeKind {
    std::string_view word;
    std::unique_ptr<SetChange> (*read)(std::span<const std::string_view> fields);
};

// Each kind, defined beside its class.
extern const ChangeKind kFileReplacementKind;
extern const ChangeKind kFileRemovalKind;
extern const ChangeKind kRunValueChangeKind;

// The change a journal line holds; nothing for a line of no kind, or not of its kind's form.
std::unique_ptr<SetChange> ReadChange(std::string_view line);

}  // namespace prumo
