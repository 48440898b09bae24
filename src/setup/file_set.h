// A set of files that goes in all or none, even when the process is killed halfway: each
// new file is written beside its target, a journal beside them names every target and its
// side files, and the next start that finds a journal puts its set back the way it was (or
// finishes it, when every new file was already in place). Files may also leave with the set
// ("remove target"): kept aside, and put back should the set be undone.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace prumo {

// The journal's name in the folder it guards. OpenVPN GUI reads only "*.ovpn" files there.
inline constexpr char kJournalName[] = "Prumo.journal";

// One file of a set.
struct SetEntry {
    enum class Kind { Replace, Remove };
    Kind kind = Kind::Replace;
    std::string target;
    std::string staged;   // Replace: the new file, written beside the target
    std::string aside;    // the old file, kept under this name until the set is committed
    bool hadOld = false;  // whether the target was there when the journal was written

    bool operator==(const SetEntry&) const = default;
};

// A journal as read back.
struct Journal {
    enum class Phase {
        Incomplete,  // the list of files was cut short: no file of the set went in
        Staging,     // the new files were being written: no target changed yet
        Replacing,   // targets may have changed: the set goes back
        Committed,   // every new file was in: the set is finished
    };
    Phase phase = Phase::Incomplete;
    std::vector<SetEntry> entries;  // for Incomplete, those whose line was whole
};

// The journal's text: first the list of files, then one line when the first target is about
// to change, and one once the whole set is in.
std::string JournalHead(const std::vector<SetEntry>& entries);
inline constexpr char kJournalReplacing[] = "replacing\n";
inline constexpr char kJournalCommitted[] = "committed\n";

// Reads a journal's text; nothing when it is not one of ours (then nothing it names is
// touched).
std::optional<Journal> ParseJournal(std::string_view text);

// One step of putting an interrupted set right.
struct RecoveryStep {
    enum class Action {
        PutBack,  // the old file, kept aside, goes back over (or to) the target
        Remove,   // a file of the set's own: a new file, or an old one no longer needed
    };
    Action action = Action::Remove;
    std::string path;
    std::string target;  // PutBack: where it goes

    bool operator==(const RecoveryStep&) const = default;
};

// What to do with the files a journal names, given which of them are there now. Only files
// the journal names are touched; the targets only to give them back their old file or to
// remove a new one that had no old file. Running the steps again after an interruption
// gives the same end.
std::vector<RecoveryStep> PlanRecovery(const Journal& journal, const std::function<bool(const std::string&)>& exists);

// What recovery did, for the log and the user.
struct Recovery {
    enum class Outcome { NothingFound, RolledBack, Finished };
    Outcome outcome = Outcome::NothingFound;
    std::vector<std::string> targets;  // the targets of the set found
};

// Puts right a set a killed process left in `folder`. Throws SetupError naming the files it
// could not put back; then the journal stays for the next start, and nothing more changes.
Recovery RecoverInterruptedSet(FileSystem& files, const std::string& folder);

// The failure, then every file of a set that could not be put back.
std::string NotPutBackText(std::string_view failure, const std::vector<std::string>& paths);

// A set being made. Add every file, Begin, write each new file, then Apply: every target
// changes, or, on a failure, every one is put back and the failure thrown. Dropped before
// Apply, nothing of the set stays.
class FileSet {
public:
    // `tag` marks the names of the side files (the process's own, see Platform).
    FileSet(FileSystem& files, std::string folder, std::string tag);
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // A new file for `target`, with the protection it is created with; returns its index.
    std::size_t Replace(const std::string& target, Protection protection);
    // `target` leaves with the set, after every new file is in (nothing happens if it is not
    // there when the set begins).
    void Remove(const std::string& target);

    // Writes the journal. A failure is the journal's creation's, for the caller to tell.
    SystemError Begin();
    // Starts the new file of entry `index`; a failure is its creation's.
    SystemError Create(std::size_t index, std::unique_ptr<NewFile>& file);

    // A target that could not change, why, and which targets could not be put back.
    struct Failure {
        std::string target;
        SystemError error;
        std::vector<std::string> notPutBack;
    };
    // Changes every target; on a failure puts every one back and returns what failed.
    std::optional<Failure> Apply();

    const std::vector<SetEntry>& entries() const { return entries_; }
    const std::string& journalPath() const { return journal_; }

private:
    SystemError ChangeTarget(const SetEntry& entry);
    std::vector<std::string> Undo();
    void Discard();

    FileSystem& files_;
    std::string folder_;
    std::string journal_;
    std::string tag_;
    std::vector<SetEntry> entries_;
    std::vector<Protection> protections_;  // of each new file, by its index
    std::vector<std::string> removals_;
    enum class Stage { Listing, Begun, Done } stage_ = Stage::Listing;
};

}  // namespace prumo
