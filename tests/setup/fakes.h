// In-memory stand-ins for the machine, recording what the setup logic does to it.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/machine.h"

namespace prumo::testing {

// One place where a fault can be injected, named as the journal names the operation:
// "create <path>", "write <path>", "finish <path>", "replace <path>", "restore <path>",
// "check <path>", "launch"; for the firewall "firewall open", "firewall find", "firewall
// remove", "firewall add"; and for the Run key "registry writable" (it cannot be opened
// for writing), "registry key" (it cannot be created) or "registry value" (the value cannot
// be set).
struct Fault {
    // Matched exactly against the names the fake journals; see Happen and SetString.
    std::string operation;
    SystemError error;
    // Counted down on every matching operation; the fault fires when it reaches zero and never
    // again, e.g. 2 fails the second write.
    int occurrence = 1;  // the n-th time the operation happens
};

// Implements every machine interface in one object, so platform() can hand the same instance out
// for each role and tests can inspect all effects in one place.
class FakeMachine : public FileSystem,
                    public CredentialBundle,
                    public Registry,
                    public Launcher,
                    public GuiSession,
                    public Pause,
                    public MessageBoxes,
                    public Log,
                    public Firewall {
public:
    // What exists.
    std::map<std::string, std::string> files;
    // Paths of folders that exist; Create and CheckFolder consult this set rather than deriving
    // folders from files.
    std::set<std::string> folders;
    // Paths that Create and Replace refuse with "Access is denied."; CheckReplaceable refuses them
    // only if the file exists.
    std::set<std::string> readOnly;
    // Protection given to each target when it is replaced.
    std::map<std::string, Protection> protection;
    // Bundle items by number, read through Read.
    std::map<int, std::string> items;
    // Current folder per drive, used to resolve drive-relative paths such as "D:VPN".
    std::map<char, std::string> currentFolders{{'C', "C:\\"}, {'D', "D:\\"}};
    // "HKCU\<key>\<name>" or "HKLM\<key>\<name>" -> data
    std::map<std::string, std::string> registry;
    std::map<std::string, std::string> temporaries;  // new files not yet moved over their targets
    std::map<std::string, std::optional<std::string>> aside;  // old files kept while a set is replaced
    // Cleared for a target by RemoveLeftovers.
    std::set<std::string> leftovers;  // what an interrupted save left: "<target>|<name>"

    // What happened, in order.
    std::vector<std::string> journal;
    // A message box as shown, so tests can check its kind and text.
    struct Shown {
        MessageKind kind;
        std::string text;
    };
    std::vector<Shown> shown;
    std::vector<std::string> notes;  // the unattended run's log

    // The main injected fault; checked before moreFaults on each operation.
    std::optional<Fault> fault;
    std::vector<Fault> moreFaults;  // for a save where two things go wrong

    // OpenVPN GUI in the session: none by default. An instance that is running becomes ready
    // after `readyAfter` looks at its window (0: ready already; -1: never).
    bool guiRunning = false;
    int readyAfter = 0;
    // Version reported for any file asked about.
    std::optional<FileVersion> guiVersion = FileVersion{11, 64};
    // How the commands run to their end exit, in turn; once used up, each exits 0.
    std::deque<RunResult> runs;

    // The firewall's rules, in the order added. Like Windows Firewall, Add keeps a rule beside
    // others of its name and Remove takes one away. `firewallCannotFind` makes every Find fail
    // and `firewallKeepsNothing` makes Add keep nothing, as Wine's firewall does.
    std::vector<FirewallRule> firewallRules;
    // When set, every Find returns this error after the journaled "firewall find".
    std::optional<SystemError> firewallCannotFind;
    bool firewallKeepsNothing = false;
    bool firewallRemoveKeeps = false;  // Remove says done and leaves the rule

    // Every interface is bound to this same object, so the platform must not outlive the machine.
    Platform platform() { return Platform{*this, *this, *this, *this, *this, *this, *this, *this, *this}; }

    // Builds the hive prefix of the registry map's keys.
    static std::string HiveName(Hive hive) { return hive == Hive::CurrentUser ? "HKCU" : "HKLM"; }

    bool FileExists(const std::string& path) override { return files.count(path) != 0; }

    // Journals "check <path>" first, so an injected fault wins over the read-only test.
    SystemError CheckReplaceable(const std::string& path) override
    {
        if (SystemError error = Happen("check " + path))
            return error;
        if (files.count(path) && readOnly.count(path))
            return {5, "Access is denied."};
        return {};
    }

    SystemError CheckFolder(const std::string& path) override
    {
        if (!folders.count(path))
            return {3, "The system cannot find the path specified."};
        return {};
    }

    // A path of the form "X:" or "X:rest" is resolved against that drive's current folder; "C:"
    // gives "C:\\", "D:VPN" gives "D:\\VPN". An unknown drive letter makes at() throw.
    SystemError FullFolderPath(const std::string& folder, std::string& full) override
    {
        // A path with a backslash after the colon, or without a drive, is taken as it stands.
        if (folder.size() >= 2 && folder[1] == ':' && (folder.size() == 2 || folder[2] != '\\')) {
            const std::string current = currentFolders.at(folder[0]);
            const std::string rest = folder.substr(2);
            // A separator is added only when the current folder does not already end in one.
            full = rest.empty() ? current : current + (current.back() == '\\' ? "" : "\\") + rest;
        } else {
            full = folder;
        }
        return {};
    }

    void RemoveLeftovers(const std::string& target) override
    {
        // Entries are "<target>|<name>", so the "|" keeps a target from matching a longer target
        // that starts with the same text.
        std::erase_if(leftovers, [&](const std::string& entry) { return entry.starts_with(target + "|"); });
    }

    // Checks in order: injected fault, parent folder, read-only target. Then it registers an empty
    // "<target>.tmp" and returns a PendingFile bound to it.
    SystemError Create(const std::string& target, Protection kind, std::unique_ptr<PendingFile>& file) override
    {
        if (SystemError error = Happen("create " + target))
            return error;
        // The parent folder is everything before the last backslash.
        const std::string folder = target.substr(0, target.rfind('\\'));
        if (!folders.count(folder))
            return {3, "The system cannot find the path specified."};
        if (readOnly.count(target))
            return {5, "Access is denied."};
        const std::string temporary = target + ".tmp";
        // Creates the empty temporary entry so the file exists before any Write.
        temporaries[temporary];
        file = std::make_unique<Pending>(*this, target, temporary, kind);
        return {};
    }

    // Journals every read, even those that fail; an item longer than limit is reported as too
    // large, not cut short.
    BundleItem Read(int item, std::size_t limit) override
    {
        journal.push_back("read " + std::to_string(item));
        const auto found = items.find(item);
        if (found == items.end())
            return {BundleItem::Status::Missing, {}};
        if (found->second.size() > limit)
            return {BundleItem::Status::TooLarge, {}};
        return {BundleItem::Status::Found, found->second};
    }

    // Returns only the values directly under the key: a path with another backslash after the
    // prefix belongs to a subkey and is skipped.
    std::vector<std::pair<std::string, std::string>> ReadStrings(Hive hive, const std::string& key) override
    {
        std::vector<std::pair<std::string, std::string>> values;
        const std::string prefix = HiveName(hive) + "\\" + key + "\\";
        for (const auto& [path, data] : registry) {
            if (path.starts_with(prefix) && path.find('\\', prefix.size()) == std::string::npos)
                values.emplace_back(path.substr(prefix.size()), data);
        }
        return values;
    }

    // Fails only when a "registry writable" fault fires, and then reports it as a key-creation
    // failure.
    RegistryFailure CheckWritable(Hive, const std::string&) override
    {
        if (SystemError error = Happen("registry writable"))
            return {RegistryFailure::Step::CreateKey, error};
        return {};
    }

    // Journals the data written rather than an operation name, so "registry key" and "registry
    // value" faults are checked here instead of in Happen.
    RegistryFailure SetString(Hive hive, const std::string& key, const std::string& name,
                              const std::string& data) override
    {
        journal.push_back("registry " + data);
        // A "registry key" fault is reported as key creation failing and a "registry value" fault
        // as setting the value failing; either leaves the map unchanged.
        for (const auto& [point, step] : {std::pair{"registry key", RegistryFailure::Step::CreateKey},
                                          std::pair{"registry value", RegistryFailure::Step::SetValue}}) {
            if (fault && fault->operation == point && --fault->occurrence == 0)
                return {step, fault->error};
        }
        // Same key layout that ReadStrings reads back.
        registry[HiveName(hive) + "\\" + key + "\\" + name] = data;
        return {};
    }

    // Happen journals "launch" and applies any fault; the entry is then rewritten to record what
    // was launched.
    SystemError Launch(const std::string& executable, const std::string& parameters) override
    {
        const SystemError error = Happen("launch");
        // Replacing the back entry keeps a single journal line per launch, now with the executable
        // and parameters.
        journal.back() = "launch " + executable + "|" + parameters;
        return error;
    }

    // Each call consumes the next queued result; once the queue is empty, every command exits with
    // 0.
    RunResult Run(const std::string& executable, const std::string& parameters, unsigned timeoutMs) override
    {
        journal.push_back("run " + executable + "|" + parameters + " (" + std::to_string(timeoutMs) + " ms)");
        if (runs.empty())
            return {RunResult::Status::Exited, 0, {}};
        const RunResult result = runs.front();
        runs.pop_front();
        return result;
    }

    bool InstanceRunning() override { return guiRunning; }

    // Each call counts down readyAfter until it reaches zero, e.g. 2 gives false, false, then
    // true; a negative value never becomes ready.
    bool InstanceReady() override
    {
        if (!guiRunning || readyAfter < 0)
            return false;
        if (readyAfter == 0)
            return true;
        --readyAfter;
        return false;
    }

    std::optional<FileVersion> VersionOf(const std::string&) override { return guiVersion; }

    // Only journaled, so a test never actually waits.
    void Sleep(unsigned milliseconds) override { journal.push_back("sleep " + std::to_string(milliseconds)); }

    void Note(const std::string& line) override { notes.push_back(line); }

    // Goes to the journal too, so message order can be checked against the other operations.
    void Show(MessageKind kind, const std::string& text) override
    {
        journal.push_back("message " + text);
        shown.push_back({kind, text});
    }

    // Every Rules object works directly on the machine's firewallRules.
    SystemError Open(std::unique_ptr<FirewallRules>& rules) override
    {
        if (SystemError error = Happen("firewall open"))
            return error;
        rules = std::make_unique<Rules>(*this);
        return {};
    }

private:
    class Rules : public FirewallRules {
    public:
        explicit Rules(FakeMachine& machine) : machine_(machine) {}
        // Resets found first, so a name with no rule yields an empty optional; with duplicates,
        // the first one added is returned.
        SystemError Find(const std::string& name, std::optional<FirewallRule>& found) override
        {
            if (SystemError error = machine_.Happen("firewall find"))
                return error;
            if (machine_.firewallCannotFind)
                return *machine_.firewallCannotFind;
            found.reset();
            for (const FirewallRule& rule : machine_.firewallRules) {
                if (rule.name == name) {
                    found = rule;
                    break;
                }
            }
            return {};
        }
        // Removes only the first rule with that name, unless firewallRemoveKeeps is set; a name
        // with no rule still succeeds.
        SystemError Remove(const std::string& name) override
        {
            if (SystemError error = machine_.Happen("firewall remove"))
                return error;
            auto& rules = machine_.firewallRules;
            const auto first = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.name == name; });
            if (first != rules.end() && !machine_.firewallRemoveKeeps)
                rules.erase(first);
            return {};
        }
        // Appends even when a rule of the same name exists, so duplicates pile up.
        SystemError Add(const FirewallRule& rule) override
        {
            if (SystemError error = machine_.Happen("firewall add"))
                return error;
            if (!machine_.firewallKeepsNothing)
                machine_.firewallRules.push_back(rule);
            return {};
        }

    private:
        FakeMachine& machine_;
    };

    // Every injectable operation passes through here and is journaled first, so a failing step
    // still shows in the journal.
    SystemError Happen(const std::string& operation)
    {
        journal.push_back(operation);
        // The main fault is counted down even when it does not fire, and moreFaults are consulted
        // only when it does not fire.
        if (fault && fault->operation == operation && --fault->occurrence == 0)
            return fault->error;
        for (Fault& more : moreFaults) {
            if (more.operation == operation && --more.occurrence == 0)
                return more.error;
        }
        return {};
    }

    // Collects writes in the temporary entry until Replace moves them over the target; the old
    // content is kept aside until Commit or Restore.
    class Pending : public PendingFile {
    public:
        Pending(FakeMachine& machine, std::string target, std::string temporary, Protection kind)
            : machine_(machine), target_(std::move(target)), temporary_(std::move(temporary)), kind_(kind)
        {
        }
        // Destruction drops the temporary entry and, if the file was replaced and neither restored
        // nor committed, commits it, dropping the aside copy.
        ~Pending() override
        {
            machine_.temporaries.erase(temporary_);
            if (replaced_)
                Commit();
        }

        SystemError Write(std::string_view bytes) override
        {
            if (SystemError error = machine_.Happen("write " + target_))
                return error;
            // Appends, so several writes build the file in order.
            machine_.temporaries[temporary_] += bytes;
            return {};
        }
        SystemError Finish() override { return machine_.Happen("finish " + target_); }
        // Records the old content in aside (nullopt for a new file), puts the temporary content in
        // its place and applies the protection.
        SystemError Replace() override
        {
            if (SystemError error = machine_.Happen("replace " + target_))
                return error;
            if (machine_.readOnly.count(target_))
                return {5, "Access is denied."};
            const auto old = machine_.files.find(target_);
            machine_.aside[target_] =
                old == machine_.files.end() ? std::nullopt : std::optional<std::string>(old->second);
            machine_.files[target_] = machine_.temporaries[temporary_];
            machine_.temporaries.erase(temporary_);
            machine_.protection[target_] = kind_;
            replaced_ = true;
            return {};
        }
        // A file never replaced has nothing to restore and succeeds without journaling.
        SystemError Restore() override
        {
            if (!replaced_)
                return {};
            // Cleared before the fault check so the destructor won't commit a file whose restore
            // failed.
            replaced_ = false;  // whatever happens, the old file kept aside is not dropped
            if (SystemError error = machine_.Happen("restore " + target_))
                return error;
            const std::optional<std::string> old = machine_.aside[target_];
            // A file that did not exist before is removed, leaving the target as it was.
            if (old)
                machine_.files[target_] = *old;
            else
                machine_.files.erase(target_);
            machine_.aside.erase(target_);
            replaced_ = false;
            return {};
        }
        // Keeps the new content and forgets the old one; safe to call more than once.
        void Commit() override
        {
            machine_.aside.erase(target_);
            replaced_ = false;
        }

    private:
        FakeMachine& machine_;
        std::string target_, temporary_;
        Protection kind_;
        // True from a successful Replace until Restore or Commit.
        bool replaced_ = false;
    };
};

}  // namespace prumo::testing
