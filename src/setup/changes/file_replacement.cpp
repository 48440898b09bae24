// A file of the set replaced by a new one written beside it.
#include "change_kinds.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

constexpr std::string_view kOld = "old";
constexpr std::string_view kNew = "new";

class Replacement : public SetChange {
public:
    Replacement(std::string target, std::string staged, std::string aside, bool hadOld)
        : target_(std::move(target)), staged_(std::move(staged)), aside_(std::move(aside)), hadOld_(hadOld)
    {
    }

    std::string JournalLine() const override
    {
        return JournalFields(kFileReplacementKind.word, {target_, staged_, aside_, hadOld_ ? kOld : kNew});
    }

    std::string Target() const override { return target_; }

    std::optional<std::string> Distrusted(const SetScope& scope, SetMachine& machine) const override
    {
        if (IsOwnFile(target_, scope, machine.files) && IsSideName(aside_, target_, ".bak") &&
            IsSideName(staged_, target_, ".tmp"))
            return std::nullopt;
        return target_;
    }

    void Begin(SetMachine& machine) override { hadOld_ = machine.files.Exists(target_); }

    const std::string* Staged() const override { return &staged_; }

    std::optional<ChangeFailure> Apply(SetMachine& machine) override
    {
        if (const SystemError error = Replace(machine.files))
            return ChangeFailure{target_, error, {}, {}};
        return std::nullopt;
    }

    bool MadeByRename(std::string_view from, std::string_view to) const override
    {
        return from == staged_ && to == target_;
    }

    Undone Undo(SetMachine& machine) override
    {
        FileSystem& files = machine.files;
        Undone undone;
        const bool aside = files.Exists(aside_);
        if (files.Exists(staged_)) {
            // The new file never went in. The old one is still the target, and maybe linked
            // aside too; or, on a volume without links, it was renamed aside: it goes back.
            if (aside) {
                if (files.Exists(target_))
                    RemoveFile(files, aside_, undone);
                else
                    PutBack(files, undone);
            }
            RemoveFile(files, staged_, undone);
        } else if (hadOld_) {
            // The new file went in: the old one, kept aside, goes back over it. With no old
            // file aside any more, it went back already.
            if (aside)
                PutBack(files, undone);
        } else if (files.Exists(target_)) {
            RemoveFile(files, target_, undone);  // new, with nothing before it
        }
        return undone;
    }

    bool Abandon(SetMachine& machine) override
    {
        return !machine.files.Exists(staged_) || !machine.files.Remove(staged_);
    }

    void Finish(SetMachine& machine, std::vector<std::string>& leftovers) override
    {
        for (const std::string* side : {&staged_, &aside_}) {
            if (machine.files.Exists(*side) && machine.files.Remove(*side))
                leftovers.push_back(*side);
        }
    }

    std::string AppliedNote(const char*) const override { return FillIn(texts::kNoteWritten, {target_}); }

private:
    SystemError Replace(FileSystem& files)
    {
        if (SystemError error = files.CheckReplaceable(target_))
            return error;
        if (hadOld_) {
            // The old file stays reachable aside: a second link where the volume has them, so
            // the target's name is never missing; or else the old file itself renamed aside.
            if (files.Link(target_, aside_)) {
                if (SystemError error = files.Move(target_, aside_, false))
                    return error;
            }
            return files.Move(staged_, target_, true);
        }
        // With no old file, the target must still be missing: one that appeared meanwhile is
        // not overwritten.
        return files.Move(staged_, target_, false);
    }

    void PutBack(FileSystem& files, Undone& undone)
    {
        if (files.Move(aside_, target_, true)) {
            undone.whole = false;
            undone.notPutBack = target_;
        }
    }

    static void RemoveFile(FileSystem& files, const std::string& path, Undone& undone)
    {
        if (files.Remove(path))
            undone.whole = false;
    }

    std::string target_;
    std::string staged_;
    std::string aside_;
    bool hadOld_;
};

std::unique_ptr<SetChange> Read(std::span<const std::string_view> f)
{
    if (f.size() != 4 || f[0].empty() || f[1].empty() || f[2].empty() || (f[3] != kOld && f[3] != kNew))
        return nullptr;
    return FileReplacement(std::string(f[0]), std::string(f[1]), std::string(f[2]), f[3] == kOld);
}

}  // namespace

constinit const ChangeKind kFileReplacementKind{"replace", Read};

std::unique_ptr<SetChange> FileReplacement(std::string target, std::string staged, std::string aside, bool hadOld)
{
    return std::make_unique<Replacement>(std::move(target), std::move(staged), std::move(aside), hadOld);
}

}  // namespace prumo
