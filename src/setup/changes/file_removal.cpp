// A file that leaves with the set: kept aside until the set is in.
#include "change_kinds.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// Moves the target aside on Apply and deletes the aside copy only in Finish, so Undo can move it
// back until then.
class Removal : public SetChange {
public:
    Removal(std::string target, std::string aside) : target_(std::move(target)), aside_(std::move(aside)) {}

    std::string JournalLine() const override { return JournalFields(kFileRemovalKind.word, {target_, aside_}); }

    std::string Target() const override { return target_; }

    std::optional<std::string> Distrusted(const SetScope& scope, SetMachine& machine) const override
    {
        // Acted on only when the target is one of ours in scope and the aside name is its ".bak"
        // side name; otherwise the target is reported.
        if (IsOwnFile(target_, scope, machine.files) && IsSideName(aside_, target_, ".bak"))
            return std::nullopt;
        return target_;
    }

    std::optional<ChangeFailure> Apply(SetMachine& machine) override
    {
        // A target that is not replaceable fails without being moved.
        SystemError error = machine.files.CheckReplaceable(target_);
        if (!error)
            error = machine.files.Move(target_, aside_, false);
        if (error)
            return ChangeFailure{target_, error, {}, {}};
        return std::nullopt;
    }

    bool MadeByRename(std::string_view from, std::string_view to) const override
    {
        return from == target_ && to == aside_;
    }

    Undone Undo(SetMachine& machine) override
    {
        // When the aside copy exists and moving it back returns an error, the target is named in
        // the result.
        if (machine.files.Exists(aside_) && machine.files.Move(aside_, target_, true))
            return {false, target_};
        return {};
    }

    bool Abandon(SetMachine&) override { return true; }

    void Finish(SetMachine& machine, std::vector<std::string>& leftovers) override
    {
        // The aside copy is recorded as left over only when it exists and Remove returns a truthy
        // result.
        if (machine.files.Exists(aside_) && machine.files.Remove(aside_))
            leftovers.push_back(aside_);
    }

    std::string AppliedNote(const char*) const override { return FillIn(texts::kNoteRemovedFile, {target_}); }

private:
    std::string target_;
    std::string aside_;
};

std::unique_ptr<SetChange> Read(std::span<const std::string_view> f)
{
    // Exactly two non-empty fields, target then aside; anything else is not a removal.
    if (f.size() != 2 || f[0].empty() || f[1].empty())
        return nullptr;
    return FileRemoval(std::string(f[0]), std::string(f[1]));
}

}  // namespace

constinit const ChangeKind kFileRemovalKind{"remove", Read};

std::unique_ptr<SetChange> FileRemoval(std::string target, std::string aside)
{
    return std::make_unique<Removal>(std::move(target), std::move(aside));
}

}  // namespace prumo
