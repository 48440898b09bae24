/*
 * Takes the machine-wide lock on an installation's config folder, then repairs any set a killed
 * save or removal left there, before any new work touches the folder. FolderLockHolder tries once
 * without waiting and waits only if the lock is busy. LockAndRepair builds on it, then calls
 * RecoverInterruptedSet and shows a warning describing the repair. The remaining functions turn an
 * applied or failed set into log notes and message texts.
 */
#include "installation_lock.h"

#include "autostart.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {

FolderLockHolder::FolderLockHolder(FileSystem& files, const std::string& folder, unsigned waitMs,
                                   const std::function<void()>& waiting)
{
    // A zero wait first shows whether another holder has the lock, so `waiting` runs only when a
    // real wait follows.
    result_ = files.Lock(folder, 0, lock_);
    if (result_.status != LockStatus::Busy)
        return;
    if (waiting)
        waiting();
    result_ = files.Lock(folder, waitMs, lock_);
}

void NoteApplied(const FileSet& set, const char* valueSet, Log& log)
{
    for (const auto& change : set.changes())
        log.Note(change->AppliedNote(valueSet));
    for (const std::string& leftover : set.leftovers())
        log.Note(FillIn(texts::kNoteLeftoverKept, {leftover}));
}

std::string ValueFailureText(const FileSet::Failure& failure)
{
    return RunValueFailureText(failure.registry, failure.value->hive, failure.value->name, !failure.value->after);
}

std::string InterruptedSetText(const Recovery& recovery)
{
    // Only RolledBack reaches the other branch, because LockAndRepair never asks for this text
    // when nothing was found.
    return FillIn(recovery.outcome == Recovery::Outcome::Finished ? texts::kInterruptedSetFinished
                                                                   : texts::kInterruptedSetUndone,
                  {Listed(recovery.targets)});
}

std::optional<FolderLockHolder> LockAndRepair(const std::string& config, const SetScope& scope, const char* busyText,
                                              FileSystem& files, Registry& registry, MessageBoxes& messages, Log& log)
{
    std::optional<FolderLockHolder> lock(std::in_place, files, config, kLockWaitMs,
                                         [&] { log.Note(FillIn(texts::kNoteWaitingForOtherSave, {config})); });
    // Busy after kLockWaitMs: the interrupted set, if any, stays unrepaired for a later run.
    if (lock->status() == LockStatus::Busy) {
        messages.Show(MessageKind::Warning, FillIn(busyText, {config}));
        return std::nullopt;
    }
    if (lock->status() == LockStatus::Failed)
        throw SetupError(WithoutTrailingStops(lock->error().text));

    // A SetupError thrown here leaves this function, and the optional lock is destroyed on the way
    // out, releasing the folder.
    const Recovery recovery = RecoverInterruptedSet(files, registry, config, scope);
    if (recovery.outcome != Recovery::Outcome::NothingFound)
        messages.Show(MessageKind::Warning, InterruptedSetText(recovery));
    for (const std::string& leftover : recovery.leftovers)
        log.Note(FillIn(texts::kNoteLeftoverKept, {leftover}));
    return lock;
}

}  // namespace prumo
