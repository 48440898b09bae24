/*
 * Applies a set of file replacements, file removals and Run-key registry value changes so that
 * either all of them take effect or all are undone, even when the process is killed halfway. A
 * FileSet collects Replace, Remove and Change calls. Begin writes a journal head listing every
 * entry, the caller writes each staged file through Create, and Apply appends "replacing", changes
 * each target, appends "committed", then deletes the old files kept aside and the journal. When
 * Apply fails, Undo runs the same reverse plan that PlanRecovery builds. At the next start,
 * RecoverInterruptedSet parses a leftover journal and rejects entries outside the scope. It then
 * either finishes a committed set by deleting side files or rolls the rest back.
 */
#include "file_set.h"

#include <algorithm>

#include "autostart.h"
#include "config_files.h"
#include "errors.h"
#include "paths.h"
#include "roles.h"
#include "strings.h"
#include "texts.h"

namespace prumo {
namespace {

// Journal syntax: the header must open the text, "end\t<count>" closes the entry list, "-" marks
// absent value data and "=" prefixes present data.
constexpr std::string_view kHeader = "Prumo journal 1\n";
constexpr std::string_view kEnd = "end\t";
constexpr std::string_view kAbsent = "-";
constexpr char kPresent = '=';

// Splits at every tab and keeps empty fields, so "a\t\tb" gives three fields and a line with no
// tab gives one.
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

// A value's data in a journal line: "-" when absent, else "=" and the data with its
// backslashes, tabs and line ends escaped.
std::string DataField(const std::optional<std::string>& data)
{
    if (!data)
        return std::string(kAbsent);
    std::string field(1, kPresent);
    // Escaping keeps raw tabs and line ends out of the field, so the data cannot split a field or
    // a line; "a<tab>b" becomes "=a\tb".
    for (char c : *data) {
        if (c == '\\')
            field += "\\\\";
        else if (c == '\t')
            field += "\\t";
        else if (c == '\n')
            field += "\\n";
        else if (c == '\r')
            field += "\\r";
        else
            field += c;
    }
    return field;
}

// Reverses DataField. The outer nullopt means a malformed field; an inner empty optional means the
// value was absent.
std::optional<std::optional<std::string>> ParseData(std::string_view field)
{
    if (field == kAbsent)
        return std::optional<std::string>();
    if (field.empty() || field.front() != kPresent)
        return std::nullopt;
    std::string data;
    for (std::size_t i = 1; i < field.size(); ++i) {
        if (field[i] != '\\') {
            data += field[i];
            continue;
        }
        // A backslash as the last character has nothing to escape, so the field is malformed.
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\': data += '\\'; break;
        case 't': data += '\t'; break;
        case 'n': data += '\n'; break;
        case 'r': data += '\r'; break;
        default: return std::nullopt;
        }
    }
    return std::optional<std::string>(std::move(data));
}

// A Users hive carries its account, so "HKU\\<sid>" round-trips through ParseHive.
std::string HiveField(const Hive& hive)
{
    switch (hive.root) {
    case Hive::Root::CurrentUser: return "HKCU";
    case Hive::Root::LocalMachine: return "HKLM";
    case Hive::Root::LocalMachine32: return "HKLM32";
    case Hive::Root::Users: return "HKU\\" + hive.account;
    }
    return {};
}

std::optional<Hive> ParseHive(std::string_view field)
{
    if (field == "HKCU")
        return Hive::CurrentUser;
    if (field == "HKLM")
        return Hive::LocalMachine;
    if (field == "HKLM32")
        return Hive::LocalMachine32;
    // The size check requires a non-empty account after the "HKU\\" prefix.
    if (field.starts_with("HKU\\") && field.size() > 4)
        return Hive::OfAccount(std::string(field.substr(4)));
    return std::nullopt;
}

// Each kind needs its exact field count and non-empty paths. A Remove always records hadOld as
// true, and a Value entry's hadOld is whether it had data before; the value name doubles as the
// target.
std::optional<SetEntry> ParseEntry(std::string_view line)
{
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() == 5 && f[0] == "replace" && (f[4] == "old" || f[4] == "new") && !f[1].empty() && !f[2].empty() &&
        !f[3].empty())
        return SetEntry{SetEntry::Kind::Replace, std::string(f[1]), std::string(f[2]), std::string(f[3]), f[4] == "old", {}};
    if (f.size() == 3 && f[0] == "remove" && !f[1].empty() && !f[2].empty())
        return SetEntry{SetEntry::Kind::Remove, std::string(f[1]), {}, std::string(f[2]), true, {}};
    if (f.size() == 5 && f[0] == "value" && !f[2].empty()) {
        const std::optional<Hive> hive = ParseHive(f[1]);
        const auto before = ParseData(f[3]);
        const auto after = ParseData(f[4]);
        if (!hive || !before || !after)
            return std::nullopt;
        const std::string name(f[2]);
        return SetEntry{SetEntry::Kind::Value, name, {}, {}, before->has_value(), {*hive, name, *before, *after}};
    }
    return std::nullopt;
}

// The names of this process's side files of `target`: "<target>.<tag>-<n>.tmp" and ".bak",
// n the first for which neither is there.
std::pair<std::string, std::string> SideNames(FileSystem& files, const std::string& target, const std::string& tag)
{
    // Both names share one n, so a .tmp and a .bak of the same save always match. For target
    // "C:\\p\\a.ovpn" with tag "7", the first try is "C:\\p\\a.ovpn.7-0.tmp" and "...7-0.bak".
    for (int n = 0;; ++n) {
        const std::string stem = target + "." + tag + "-" + std::to_string(n);
        if (!files.Exists(stem + ".tmp") && !files.Exists(stem + ".bak"))
            return {stem + ".tmp", stem + ".bak"};
    }
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `side` is one of `target`'s side names ending in `extension`: "<target>.<tag>-<n><extension>".
bool IsSideName(std::string_view side, std::string_view target, std::string_view extension)
{
    // The size test guarantees a non-empty middle, so middle.front() below is always valid.
    if (!side.starts_with(target) || !side.ends_with(extension) || side.size() <= target.size() + extension.size())
        return false;
    const std::string_view middle = side.substr(target.size(), side.size() - target.size() - extension.size());
    const std::size_t dash = middle.find('-');
    // For target "a.ovpn" and side "a.ovpn.12-3.bak", the middle is ".12-3": the tag "12" and n
    // "3" must both be all digits.
    return middle.front() == '.' && dash != std::string_view::npos && AllDigits(middle.substr(1, dash - 1)) &&
           AllDigits(middle.substr(dash + 1));
}

// The names of every file a save or removal writes: the profiles and credential files of
// every role.
bool IsOwnFileName(std::string_view name)
{
    // Names are compared ignoring case, against the authority credential and every role's profile
    // and credential files.
    if (SameIgnoringCase(name, AuthorityCredential().fileName))
        return true;
    for (const RoleOption& option : kRoleOptions) {
        const Role role = RoleOfOption(option);
        if (SameIgnoringCase(name, ProfileFileName(role.server, role.clientId)))
            return true;
        for (const CredentialFile& file : RoleCredentials(role.server, role.clientId, role.credentialIndex)) {
            if (SameIgnoringCase(name, file.fileName))
                return true;
        }
    }
    return false;
}

// Whether the path is plainly written: a full path, with no "." or ".." step and no forward
// slash, so that its text names the file it opens.
bool IsPlainFullPath(std::string_view path)
{
    if (!IsFullPath(path) || path.find('/') != std::string_view::npos)
        return false;
    // The loop runs while at <= size so the step after the last backslash is checked too; at = end
    // + 1 then passes size and ends it.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('\\', at), path.size());
        const std::string_view step = path.substr(at, end - at);
        if (step == "." || step == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// Compares folders by file identity when both identities are known. When either is empty, it falls
// back to comparing the path text.
bool InScopeFolder(std::string_view target, const SetScope& scope, FileSystem& files)
{
    const std::string folder(FolderPart(target));
    const std::string identity = files.Identity(folder);
    for (const std::string& allowed : scope.folders) {
        const std::string allowedIdentity = files.Identity(allowed);
        if (identity.empty() || allowedIdentity.empty() ? SamePathText(folder, allowed) : identity == allowedIdentity)
            return true;
    }
    return false;
}

}  // namespace

// The closing count lets ParseJournal tell a whole head from one cut short: two entries end with
// "end\t2\n".
std::string JournalHead(const std::vector<SetEntry>& entries)
{
    std::string text(kHeader);
    for (const SetEntry& e : entries) {
        switch (e.kind) {
        case SetEntry::Kind::Replace:
            text += "replace\t" + e.target + "\t" + e.staged + "\t" + e.aside + "\t" + (e.hadOld ? "old" : "new") + "\n";
            break;
        case SetEntry::Kind::Remove: text += "remove\t" + e.target + "\t" + e.aside + "\n"; break;
        case SetEntry::Kind::Value:
            text += "value\t" + HiveField(e.value.hive) + "\t" + e.target + "\t" + DataField(e.value.before) + "\t" +
                    DataField(e.value.after) + "\n";
            break;
        }
    }
    return text + std::string(kEnd) + std::to_string(entries.size()) + "\n";
}

std::optional<Journal> ParseJournal(std::string_view text)
{
    Journal journal;
    if (!text.starts_with(kHeader))
        return kHeader.starts_with(text) ? std::optional<Journal>(journal) : std::nullopt;
    text.remove_prefix(kHeader.size());
    // Only whole lines count: a line cut short by a kill is as if it had not been written.
    bool ended = false;
    for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos; text.remove_prefix(newline + 1)) {
        const std::string_view line = text.substr(0, newline);
        if (!ended) {
            if (line.starts_with(kEnd)) {
                // The count must equal the entries parsed, or the journal is rejected as foreign.
                if (line.substr(kEnd.size()) != std::to_string(journal.entries.size()))
                    return std::nullopt;
                ended = true;
                journal.phase = Journal::Phase::Staging;
                continue;
            }
            std::optional<SetEntry> entry = ParseEntry(line);
            if (!entry)
                return std::nullopt;
            journal.entries.push_back(std::move(*entry));
        } else if (text.substr(0, newline + 1) == kJournalReplacing && journal.phase == Journal::Phase::Staging) {
            journal.phase = Journal::Phase::Replacing;
        } else if (text.substr(0, newline + 1) == kJournalCommitted && journal.phase == Journal::Phase::Replacing) {
            journal.phase = Journal::Phase::Committed;
        } else {
            return std::nullopt;
        }
    }
    return journal;
}

// Returns the first entry outside the scope, as the path named in the error. Value entries need a
// fixed root, or HKU with an account that looks like a SID and has no backslash. They also need a
// name without a backslash, and data that is either absent or starts OpenVPN GUI. File entries
// need a plain full path, one of the tool's own file names, a folder in scope, and side names that
// follow the target's pattern.
std::optional<std::string> DistrustedEntry(const Journal& journal, const SetScope& scope, FileSystem& files)
{
    for (const SetEntry& e : journal.entries) {
        if (e.kind == SetEntry::Kind::Value) {
            const Hive& hive = e.value.hive;
            const bool account = hive.root != Hive::Root::Users ||
                                 (hive.account.starts_with("S-1-") && hive.account.find('\\') == std::string::npos);
            const auto startsGui = [&](const std::optional<std::string>& data) {
                return !data || StartsOpenVpnGui(*data, scope.executable);
            };
            if (!account || e.target.find('\\') != std::string::npos || !startsGui(e.value.before) ||
                !startsGui(e.value.after))
                return RunValuePath(hive, e.target);
            continue;
        }
        const bool own = IsPlainFullPath(e.target) && IsOwnFileName(FileNamePart(e.target)) &&
                         InScopeFolder(e.target, scope, files) && IsSideName(e.aside, e.target, ".bak") &&
                         (e.kind == SetEntry::Kind::Remove || IsSideName(e.staged, e.target, ".tmp"));
        if (!own)
            return e.target;
    }
    return std::nullopt;
}

// Only plans, through `exists`. The remove helper skips empty paths (Remove and Value entries have
// no staged file) and missing files, so a rerun after a partial run plans fewer steps.
std::vector<RecoveryStep> PlanRecovery(const Journal& journal, const std::function<bool(const std::string&)>& exists)
{
    using Action = RecoveryStep::Action;
    std::vector<RecoveryStep> steps;
    auto remove = [&](const std::string& path) {
        if (!path.empty() && exists(path))
            steps.push_back({Action::Remove, path, {}, {}});
    };

    switch (journal.phase) {
    case Journal::Phase::Incomplete:
    case Journal::Phase::Staging:
        // No target changed: only the new files written so far go.
        for (const SetEntry& e : journal.entries)
            remove(e.staged);
        return steps;
    // A committed set's targets already hold the new files; only staged and aside leftovers
    // remain.
    case Journal::Phase::Committed:
        for (const SetEntry& e : journal.entries) {
            remove(e.staged);
            remove(e.aside);
        }
        return steps;
    case Journal::Phase::Replacing: break;
    }

    // Back to the old set, the last change first: the Run values, then the files.
    for (auto e = journal.entries.rbegin(); e != journal.entries.rend(); ++e) {
        if (e->kind == SetEntry::Kind::Value) {
            // A restore is always planned, because registry state is not checked; writing the old
            // data again is harmless.
            steps.push_back({Action::RestoreValue, {}, {}, e->value});
            continue;
        }
        const bool aside = exists(e->aside);
        // A removed target's aside copy exists only if the move happened; then it goes back.
        if (e->kind == SetEntry::Kind::Remove) {
            if (aside)
                steps.push_back({Action::PutBack, e->aside, e->target, {}});
            continue;
        }
        if (exists(e->staged)) {
            // The new file never went in. The old one is still the target, and maybe linked
            // aside too; or, on a volume without links, it was renamed aside: it goes back.
            if (aside)
                steps.push_back(exists(e->target) ? RecoveryStep{Action::Remove, e->aside, {}, {}}
                                                  : RecoveryStep{Action::PutBack, e->aside, e->target, {}});
            steps.push_back({Action::Remove, e->staged, {}, {}});
        } else if (e->hadOld) {
            // The new file went in: the old one, kept aside, goes back over it. With no old
            // file aside any more, it went back already.
            if (aside)
                steps.push_back({Action::PutBack, e->aside, e->target, {}});
        } else if (exists(e->target)) {
            steps.push_back({Action::Remove, e->target, {}, {}});  // new, with nothing before it
        }
    }
    return steps;
}

namespace {

// The journal sits in the folder it guards, under kJournalName.
std::string JournalPath(const std::string& folder) { return folder + "\\" + kJournalName; }

// The paths, each in quotes, as the texts of a set not put back list them.
std::string QuotedPaths(const std::vector<std::string>& paths)
{
    std::string quoted;
    for (std::size_t i = 0; i < paths.size(); ++i)
        quoted += FillIn(i == 0 ? texts::kNotPutBackFirst : texts::kNotPutBackNext, {paths[i]});
    return quoted;
}

// Chooses the text by whether any target failed to get its old content back; the journal path is
// filled in either way.
std::string NotUndoneText(const std::string& journal, const std::vector<std::string>& notPutBack)
{
    if (notPutBack.empty())
        return FillIn(texts::kInterruptedSetNotUndone, {journal});
    return FillIn(texts::kInterruptedSetNotPutBack, {QuotedPaths(notPutBack), journal});
}

// Writes the old data back, or deletes the value when it had none before; a truthy result is a
// failure.
RegistryFailure Restore(Registry& registry, const ValueChange& value)
{
    return value.before ? registry.SetString(value.hive, kRunKey, value.name, *value.before)
                        : registry.DeleteValue(value.hive, kRunKey, value.name);
}

// Runs the steps; returns the targets that did not get their old file or data back. False in
// `whole` when any step failed.
std::vector<std::string> RunSteps(FileSystem& files, Registry& registry, const std::vector<RecoveryStep>& steps,
                                  bool& whole)
{
    std::vector<std::string> notPutBack;
    whole = true;
    // A failed step does not stop later ones. Failed Removes only clear `whole`; failed PutBack
    // and RestoreValue steps also name their target.
    for (const RecoveryStep& step : steps) {
        switch (step.action) {
        case RecoveryStep::Action::PutBack:
            if (files.Move(step.path, step.target, true)) {
                notPutBack.push_back(step.target);
                whole = false;
            }
            break;
        case RecoveryStep::Action::Remove:
            if (files.Remove(step.path))
                whole = false;
            break;
        case RecoveryStep::Action::RestoreValue:
            if (Restore(registry, step.value)) {
                notPutBack.push_back(RunValuePath(step.value.hive, step.value.name));
                whole = false;
            }
            break;
        }
    }
    return notPutBack;
}

}  // namespace

// Joins the hive's name, kRunKey and the value name with backslashes; used both for display and
// for errors.
std::string RunValuePath(const Hive& hive, std::string_view name)
{
    return HiveName(hive) + "\\" + kRunKey + "\\" + std::string(name);
}

// Reading with a size cap, parsing and the trust check all happen before any change, so a throw
// from them leaves every file and value as found.
Recovery RecoverInterruptedSet(FileSystem& files, Registry& registry, const std::string& folder,
                               const SetScope& scope)
{
    const std::string path = JournalPath(folder);
    std::string text;
    if (!files.Exists(path))
        return {};
    if (const SystemError error = files.ReadOwn(path, kMaxJournalBytes, text))
        throw SetupError(FillIn(texts::kCannotReadFile, {path, WithoutTrailingStops(error.text)}));
    const std::optional<Journal> journal = ParseJournal(text);
    if (!journal)
        throw SetupError(FillIn(texts::kForeignJournal, {path}));
    if (const std::optional<std::string> foreign = DistrustedEntry(*journal, scope, files))
        throw SetupError(FillIn(texts::kDistrustedJournal, {path, *foreign}));

    Recovery recovery;
    // Incomplete, Staging and Replacing journals all report RolledBack.
    recovery.outcome =
        journal->phase == Journal::Phase::Committed ? Recovery::Outcome::Finished : Recovery::Outcome::RolledBack;
    for (const SetEntry& e : journal->entries)
        recovery.targets.push_back(e.kind == SetEntry::Kind::Value ? RunValuePath(e.value.hive, e.target) : e.target);

    const std::vector<RecoveryStep> steps =
        PlanRecovery(*journal, [&](const std::string& p) { return files.Exists(p); });
    // Committed sets turn removal failures into leftovers rather than errors.
    if (journal->phase == Journal::Phase::Committed) {
        // Every change is in: what is left is side files, which never stop the next save.
        for (const RecoveryStep& step : steps) {
            if (files.Remove(step.path))
                recovery.leftovers.push_back(step.path);
        }
        if (files.Remove(path))
            recovery.leftovers.push_back(path);
        return recovery;
    }
    bool whole = true;
    const std::vector<std::string> notPutBack = RunSteps(files, registry, steps, whole);
    // The journal stays whenever a step fails or it cannot be removed, so the next start plans
    // again from what exists.
    if (!whole || files.Remove(path))
        throw SetupError(NotUndoneText(path, notPutBack));
    return recovery;
}

std::string NotPutBackText(std::string_view failure, const std::vector<std::string>& paths)
{
    return FillIn(texts::kNotPutBack, {failure}) + QuotedPaths(paths) + texts::kNotPutBackEnd;
}

FileSet::FileSet(FileSystem& files, Registry& registry, std::string folder, std::string tag)
    : files_(files), registry_(registry), folder_(std::move(folder)), journal_(JournalPath(folder_)),
      tag_(std::move(tag))
{
}

// A set begun but never applied or discarded loses its staged files and journal. No target changed
// before Apply, so nothing else needs undoing.
FileSet::~FileSet()
{
    if (stage_ == Stage::Begun)
        Discard();
}

// Side names are chosen now. The returned index is the entry's position in both entries_ and
// protections_, and it stays valid because Begin appends removals and values after all Replace
// entries.
std::size_t FileSet::Replace(const std::string& target, Protection protection)
{
    auto [staged, aside] = SideNames(files_, target, tag_);
    entries_.push_back({SetEntry::Kind::Replace, target, std::move(staged), std::move(aside), false, {}});
    protections_.push_back(protection);
    return entries_.size() - 1;
}

void FileSet::Remove(const std::string& target) { removals_.push_back(target); }

void FileSet::Change(ValueChange value) { values_.push_back(std::move(value)); }

// hadOld is sampled just before the journal is written, and removals of targets already missing
// are dropped. On an append failure the partial journal is removed and the stage stays Listing, so
// the destructor does nothing.
SystemError FileSet::Begin()
{
    for (SetEntry& e : entries_)
        e.hadOld = files_.Exists(e.target);
    // Removals follow every new file, so that the indices Replace gave keep naming theirs;
    // the Run values follow the files.
    for (const std::string& target : removals_) {
        if (files_.Exists(target))
            entries_.push_back({SetEntry::Kind::Remove, target, {}, SideNames(files_, target, tag_).second, true, {}});
    }
    for (const ValueChange& value : values_)
        entries_.push_back({SetEntry::Kind::Value, value.name, {}, {}, value.before.has_value(), value});
    if (SystemError error = files_.Append(journal_, JournalHead(entries_))) {
        files_.Remove(journal_);
        return error;
    }
    stage_ = Stage::Begun;
    return {};
}

// `index` must come from Replace, since only Replace entries have a staged name and a protection.
SystemError FileSet::Create(std::size_t index, std::unique_ptr<NewFile>& file)
{
    return files_.Create(entries_[index].target, entries_[index].staged, protections_[index], file);
}

// CheckReplaceable runs first, so a target that cannot be replaced fails before anything is moved.
SystemError FileSet::ChangeTarget(const SetEntry& e)
{
    if (SystemError error = files_.CheckReplaceable(e.target))
        return error;
    if (e.kind == SetEntry::Kind::Remove)
        return files_.Move(e.target, e.aside, false);
    if (e.hadOld) {
        // The old file stays reachable aside: a second link where the volume has them, so
        // the target's name is never missing; or else the old file itself renamed aside.
        if (files_.Link(e.target, e.aside)) {
            if (SystemError error = files_.Move(e.target, e.aside, false))
                return error;
        }
        // Overwriting is allowed here because the target still holds the old file, which is now
        // also reachable under the aside name.
        return files_.Move(e.staged, e.target, true);
    }
    // With no old file, the target must still be missing: one that appeared meanwhile is
    // not overwritten.
    return files_.Move(e.staged, e.target, false);
}

// Treats the in-memory entries as a Replacing journal, so a failure now runs the same plan a
// restart would.
std::vector<std::string> FileSet::Undo()
{
    Journal journal{Journal::Phase::Replacing, entries_};
    bool whole = true;
    std::vector<std::string> notPutBack = RunSteps(
        files_, registry_, PlanRecovery(journal, [&](const std::string& p) { return files_.Exists(p); }), whole);
    // What could not be undone stays named by the journal, for the next start to finish.
    if (whole)
        files_.Remove(journal_);
    return notPutBack;
}

// The stage is set to Done first so the destructor never repeats this.
void FileSet::Discard()
{
    stage_ = Stage::Done;
    for (const SetEntry& e : entries_) {
        if (!e.staged.empty() && files_.Exists(e.staged))
            files_.Remove(e.staged);
    }
    files_.Remove(journal_);
}

std::optional<FileSet::Failure> FileSet::Apply()
{
    // Until "replacing" is written no target has changed, so discarding the staged files is enough
    // and nothing needs putting back.
    if (SystemError error = files_.Append(journal_, kJournalReplacing)) {
        Discard();
        return Failure{journal_, error, {}, {}, {}};
    }
    // Once targets may change, the destructor must not discard, because the journal has to stay if
    // Undo is incomplete.
    stage_ = Stage::Done;
    for (const SetEntry& entry : entries_) {
        // The first failure stops and undoes the whole set. Entries not yet reached still have
        // their staged file and no aside, so their plan only removes the staged file, and their
        // values get the same data rewritten.
        if (entry.kind == SetEntry::Kind::Value) {
            const ValueChange& value = entry.value;
            const RegistryFailure failure = value.after
                                                ? registry_.SetString(value.hive, kRunKey, value.name, *value.after)
                                                : registry_.DeleteValue(value.hive, kRunKey, value.name);
            if (failure) {
                Failure failed;
                failed.target = value.name;
                failed.value = value;
                failed.registry = failure;
                failed.notPutBack = Undo();
                return failed;
            }
        } else if (SystemError error = ChangeTarget(entry)) {
            return Failure{entry.target, error, {}, {}, Undo()};
        }
    }
    // Without the committed line, a restart would roll back, so the set is undone now even though
    // every target changed.
    if (SystemError error = files_.Append(journal_, kJournalCommitted))
        return Failure{journal_, error, {}, {}, Undo()};
    // Committed: the old files go. One that cannot go now stays, and stops nothing.
    for (const SetEntry& e : entries_) {
        // Only old files kept aside are deleted; one that cannot be removed is kept in leftovers_.
        if (e.kind != SetEntry::Kind::Value && e.hadOld && files_.Exists(e.aside) && files_.Remove(e.aside))
            leftovers_.push_back(e.aside);
    }
    // The journal goes last, after the side files it names.
    files_.Remove(journal_);
    return std::nullopt;
}

}  // namespace prumo
