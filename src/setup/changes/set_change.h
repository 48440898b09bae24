// One change of a journaled set (file_set.h), of one kind. Each kind is one class in a file of
// its own, listed in change_kinds.h: what it writes in the journal, whether a journal found may
// name it, how it is made, undone and finished, and what the log says of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/ports/file_system.h"
#include "setup/ports/registry.h"

namespace prumo {

// A Run value's change: its data before and after; nothing when it is not there.
struct ValueChange {
    Hive hive = Hive::CurrentUser;
    std::string name;
    std::optional<std::string> before;
    std::optional<std::string> after;

    bool operator==(const ValueChange&) const = default;
};

// What a set may touch, and so what a journal found may name.
struct SetScope {
    std::vector<std::string> folders;  // the installation's config, and its automatic-start folder
    std::string executable;            // its openvpn-gui.exe: what the Run values of a set may start
};

// The parts of the machine a change reaches.
struct SetMachine {
    FileSystem& files;
    Registry& registry;
};

// A change that could not be made, and why.
struct ChangeFailure {
    std::string target;                // the file, or for a value its name
    SystemError error;                 // a file's failure
    std::optional<ValueChange> value;  // a value's change, whose failure is `registry`
    RegistryFailure registry;
};

// What undoing a change did: whether every step of it went, and what did not get its state
// before the set back.
struct Undone {
    bool whole = true;
    std::optional<std::string> notPutBack;
};

class SetChange {
public:
    virtual ~SetChange() = default;

    // Its journal line without the line end: the kind's word (change_kinds.h), then its fields,
    // each after a tab.
    virtual std::string JournalLine() const = 0;
    // What it changes, as texts name it: the file's path, or the Run value's.
    virtual std::string Target() const = 0;
    // What it names that is not Prumo's own, as texts name it; nothing when all is. A journal
    // naming such a thing is not acted on at all.
    virtual std::optional<std::string> Distrusted(const SetScope& scope, SetMachine& machine) const = 0;

    // What of the machine it would change is not there to be changed now (another account's
    // hive, not loaded), as texts name it; nothing when all is.
    virtual std::optional<std::string> Unreachable(SetMachine&) const { return std::nullopt; }

    // Before the journal is written: takes note of what is there now.
    virtual void Begin(SetMachine&) {}
    // The new file it writes beside its target, when it writes one.
    virtual const std::string* Staged() const { return nullptr; }
    // Makes the change; the journal already says that targets are changing.
    virtual std::optional<ChangeFailure> Apply(SetMachine& machine) = 0;
    // Whether renaming `from` to `to` is the step of Apply that makes the change, for a test
    // build that follows a set from outside.
    virtual bool MadeByRename(std::string_view, std::string_view) const { return false; }
    // Puts back what it changed, from what is there now (it may have been made, or not, or
    // halfway); done again after an interruption, it comes to the same end.
    virtual Undone Undo(SetMachine& machine) = 0;
    // The set never reached its targets: what it wrote beside them goes. False when something
    // could not.
    virtual bool Abandon(SetMachine& machine) = 0;
    // The set is in: what it kept beside its target goes; what cannot go is added to
    // `leftovers`, and stops nothing.
    virtual void Finish(SetMachine& machine, std::vector<std::string>& leftovers) = 0;
    // The log's line once the set is in. `valueSet` words a Run value given data: {} the hive,
    // the key, the name and the data.
    virtual std::string AppliedNote(const char* valueSet) const = 0;
};

// Helpers of the kinds that change files.

// Whether the path names one of Prumo's own files: a plainly written full path, of a name a save
// writes, directly in a folder of the scope (the same folder whatever its spelling).
bool IsOwnFile(std::string_view path, const SetScope& scope, FileSystem& files);

// Whether `side` is one of `target`'s side names ending in `extension`:
// "<target>.<tag>-<n><extension>".
bool IsSideName(std::string_view side, std::string_view target, std::string_view extension);

// The fields of a journal line, each after a tab.
std::string JournalFields(std::string_view word, std::initializer_list<std::string_view> fields);

}  // namespace prumo
