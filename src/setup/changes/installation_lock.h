// The lock every save and removal of an installation takes on its config folder, and the
// repair of a set a killed one left there, told to the person who started this one.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_set.h"
#include "setup/ports/file_system.h"
#include "setup/ports/log.h"
#include "setup/ports/message_boxes.h"
#include "setup/ports/platform.h"
#include "setup/ports/registry.h"

namespace prumo {

// How long a save waits for another one working on the same folder.
inline constexpr unsigned kLockWaitMs = 30000;

// The machine-wide lock of the saves into a folder, held while alive; another command that
// changes the folder's files holds it too.
class FolderLockHolder {
public:
    // Busy when another holder kept it for `waitMs`; `waiting` is called once before a wait.
    FolderLockHolder(FileSystem& files, const std::string& folder, unsigned waitMs,
                     const std::function<void()>& waiting = {});
    LockStatus status() const { return result_.status; }
    const SystemError& error() const { return result_.error; }

private:
    std::unique_ptr<FolderLock> lock_;
    LockResult result_;
};

// The warning telling what was done with a set a killed process left.
std::string InterruptedSetText(const Recovery& recovery);

// The log's lines for what an applied set changed: each file written or removed, each Run
// value given data (`valueSet`: {} the hive, the key, the name and the data) or removed, and
// the side files kept.
void NoteApplied(const FileSet& set, const char* valueSet, Log& log);

// The text of a set's failure to change a Run value (one whose `value` is there).
std::string ValueFailureText(const FileSet::Failure& failure);

// Takes the lock of the installation's `config` folder, then puts right a set a killed save or
// removal left there, saying so; its journal is trusted only for what `scope` allows.
// Nothing when another holder kept the folder too long: the warning `busyText` ({} the
// folder) has been shown. A lock that cannot be taken at all is thrown as a SetupError.
std::optional<FolderLockHolder> LockAndRepair(const std::string& config, const SetScope& scope, const char* busyText,
                                              FileSystem& files, Registry& registry, MessageBoxes& messages, Log& log);

// Boxes asked for while an installation is locked, shown once it is free again: a box the
// person leaves open must not keep another save of the installation waiting.
class HeldBoxes : public MessageBoxes {
public:
    void Show(MessageKind kind, const std::string& text) override { held_.push_back({kind, text}); }
    void ShowTo(MessageBoxes& boxes) const
    {
        for (const auto& [kind, text] : held_)
            boxes.Show(kind, text);
    }

private:
    struct Box {
        MessageKind kind;
        std::string text;
    };
    std::vector<Box> held_;
};

// Locks and repairs the installation's `config` folder as LockAndRepair does, then runs
// `work` (Outcome(Platform&)) with the lock held. The boxes asked for on the way, and the
// error of a failure, are shown and thrown once the lock is released. `busy` when another
// holder kept the folder.
template <class Outcome, class Work>
Outcome UnderInstallationLock(const std::string& config, const SetScope& scope, const char* busyText, Outcome busy,
                              Platform& platform, Work&& work)
{
    HeldBoxes held;
    Platform locked = platform.WithBoxes(held);
    Outcome outcome = busy;
    std::exception_ptr failure;
    try {
        if (const auto lock =
                LockAndRepair(config, scope, busyText, locked.files, locked.registry, held, locked.log))
            outcome = work(locked);
    } catch (...) {
        failure = std::current_exception();
    }
    held.ShowTo(platform.messages);
    if (failure)
        std::rethrow_exception(failure);
    return outcome;
}

}  // namespace prumo
