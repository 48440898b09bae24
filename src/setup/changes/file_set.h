// A set of changes that goes in all or none, even when the process is killed halfway: files
// and the Run values of the log-on start. Each new file is written beside its target, a
// journal beside them names every target, its side files and every Run value's data before and
// after, and the next start that finds a journal puts its set back the way it was (or finishes
// it, when every change was already in). Files may also leave with the set ("remove target"):
// kept aside, and put back should the set be undone.
//
// A journal is trusted only for Prumo's own changes: files of the names a save writes, directly
// in the folders of the set's scope, with their own side files beside them, and Run values that
// start the installation's OpenVPN GUI. Anything else makes it foreign, and nothing it names is
// touched.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "set_change.h"
#include "setup/ports/file_system.h"
#include "setup/ports/registry.h"

namespace prumo {

// The journal's name in the folder it guards. OpenVPN GUI reads only "*.ovpn" files there.
inline constexpr char kJournalName[] = "Prumo.journal";

// Larger than any journal of ours: a file beyond it is not read.
inline constexpr std::size_t kMaxJournalBytes = 64 * 1024;

using SetChanges = std::vector<std::unique_ptr<SetChange>>;

// A journal as read back.
struct Journal {
    enum class Phase {
        Incomplete,  // the list of changes was cut short: nothing of the set went in
        Staging,     // the new files were being written: no target changed yet
        Replacing,   // targets may have changed: the set goes back
        Committed,   // every change was in: the set is finished
    };
    Phase phase = Phase::Incomplete;
    SetChanges changes;  // for Incomplete, those whose line was whole
};

// The journal's text: first the list of changes, then one line when the first target is
// about to change, and one once the whole set is in.
std::string JournalHead(const SetChanges& changes);
inline constexpr char kJournalReplacing[] = "replacing\n";
inline constexpr char kJournalCommitted[] = "committed\n";

// Reads a journal's text; nothing when it is not one of ours (then nothing it names is
// touched).
std::optional<Journal> ParseJournal(std::string_view text);

// Why a journal is not to be trusted, naming what it names that is not Prumo's own; nothing
// when each change is (each kind says what it may name).
std::optional<std::string> DistrustedEntry(const Journal& journal, const SetScope& scope, SetMachine& machine);

// What recovery did, for the log and the user.
struct Recovery {
    enum class Outcome { NothingFound, RolledBack, Finished };
    Outcome outcome = Outcome::NothingFound;
    std::vector<std::string> targets;    // the files and values of the set found
    std::vector<std::string> leftovers;  // side files of a finished set that could not go: they stay
};

// Puts right a set a killed process left in `folder`: a set whose targets may have changed goes
// back, the last change first; a finished one loses its side files; one that never reached its
// targets loses the new files written. Only what the journal names is touched. Throws
// SetupError for a journal that cannot be read or trusted (nothing is touched), and, naming
// them, for files or values it could not put back; then the journal stays for the next start,
// and nothing more changes. The leftovers of a finished set never stop it.
Recovery RecoverInterruptedSet(FileSystem& files, Registry& registry, const std::string& folder,
                               const SetScope& scope);

// The failure, then every file or value of a set that could not be put back.
std::string NotPutBackText(std::string_view failure, const std::vector<std::string>& paths);

// A set being made. Add every change, Begin, write each new file, then Apply: every target
// changes, or, on a failure, every one is put back and the failure returned. Dropped before
// Apply, nothing of the set stays.
class FileSet {
public:
    FileSet(FileSystem& files, Registry& registry, std::string folder, std::string tag);
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // A new file for `target`, with the protection it is created with; returns its index.
    std::size_t Replace(const std::string& target, Protection protection);
    // `target` leaves with the set, after every new file is in (nothing happens if it is not
    // there when the set begins).
    void Remove(const std::string& target);
    // A Run value of the set, changed after every file.
    void Change(ValueChange value);

    // Writes the journal. A failure is the journal's creation's, for the caller to tell.
    SystemError Begin();
    // Starts the new file of the Replace that returned `index`; a failure is its creation's.
    SystemError Create(std::size_t index, std::unique_ptr<NewFile>& file);

    // A change that could not be made, why, and what could not be put back.
    struct Failure : ChangeFailure {
        std::vector<std::string> notPutBack;
    };
    // Changes every target; on a failure puts every one back and returns what failed.
    std::optional<Failure> Apply();

    const SetChanges& changes() const { return changes_; }
    const std::string& journalPath() const { return journal_; }
    // Side files of the committed set that could not be removed; they stay.
    const std::vector<std::string>& leftovers() const { return leftovers_; }

private:
    std::vector<std::string> Undo();
    void Discard();

    SetMachine machine_;
    std::string folder_;
    std::string journal_;
    std::string tag_;
    SetChanges changes_;
    // The new files, by their Replace's index: the change, and the protection it is created with.
    struct NewFileOf {
        SetChange* change;
        std::string target;
        Protection protection;
    };
    std::vector<NewFileOf> newFiles_;
    std::vector<std::string> removals_;
    std::vector<ValueChange> values_;
    std::vector<std::string> leftovers_;
    enum class Stage { Listing, Begun, Done } stage_ = Stage::Listing;
};

}  // namespace prumo
