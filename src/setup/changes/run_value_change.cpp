// A Run value of the log-on start given new data, or deleted, with the files of its set.
#include "autostart.h"
#include "change_kinds.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

constexpr std::string_view kAbsent = "-";
constexpr char kPresent = '=';

// A value's data in a journal line: "-" when absent, else "=" and the data with its
// backslashes, tabs and line ends escaped.
std::string DataField(const std::optional<std::string>& data)
{
    if (!data)
        return std::string(kAbsent);
    std::string field(1, kPresent);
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

class RunValue : public SetChange {
public:
    // `journalHive`: the hive as the journal names it; another process, of another account, may
    // be the one that puts the set right, and HKEY_CURRENT_USER would be its own hive.
    RunValue(ValueChange value, Hive journalHive) : value_(std::move(value)), journalHive_(std::move(journalHive)) {}

    std::string JournalLine() const override
    {
        return JournalFields(kRunValueChangeKind.word, {HiveName(journalHive_, true), value_.name,
                                                        DataField(value_.before), DataField(value_.after)});
    }

    std::string Target() const override { return RunValuePath(value_.hive, value_.name); }

    // Ours or the installer's Run value of an account named by its SID, whose data, before and
    // after, starts the scope's OpenVPN GUI with nothing or one of Prumo's profiles, and which
    // holds one of the two now: the journal acts only on what is Prumo's now, whatever it says.
    std::optional<std::string> Distrusted(const SetScope& scope, SetMachine& machine) const override
    {
        const Hive& hive = value_.hive;
        const bool account = hive.root != Hive::Root::Users ||
                             (hive.account.starts_with("S-1-") && hive.account.find('\\') == std::string::npos);
        if (!account || value_.name.find('\\') != std::string::npos || !IsRunValueOfOurs(value_.name))
            return Target();
        const ProgramMatch isGui = SameProgramFile(machine.files, scope.executable);
        const auto startsGui = [&](const std::optional<std::string>& data) {
            return !data || StartsOpenVpnGui(*data, isGui);
        };
        if (!startsGui(value_.before) || !startsGui(value_.after))
            return Target();
        if (!machine.registry.Loaded(hive))
            return std::nullopt;  // not there to be changed now: Unreachable says so
        std::optional<std::string> now;
        for (const auto& [name, data] : machine.registry.ReadStrings(hive, kRunKey)) {
            if (SameIgnoringCase(name, value_.name))
                now = data;
        }
        if (now != value_.before && now != value_.after)
            return Target();
        return std::nullopt;
    }

    std::optional<std::string> Unreachable(SetMachine& machine) const override
    {
        if (machine.registry.Loaded(value_.hive))
            return std::nullopt;
        return HiveName(value_.hive);
    }

    std::optional<ChangeFailure> Apply(SetMachine& machine) override
    {
        if (const RegistryFailure failure = Set(machine.registry, value_.after))
            return ChangeFailure{value_.name, {}, value_, failure};
        return std::nullopt;
    }

    Undone Undo(SetMachine& machine) override
    {
        if (Set(machine.registry, value_.before))
            return {false, Target()};
        return {};
    }

    bool Abandon(SetMachine&) override { return true; }

    void Finish(SetMachine&, std::vector<std::string>&) override {}

    std::string AppliedNote(const char* valueSet) const override
    {
        const std::string hive = HiveName(value_.hive);
        if (value_.after)
            return FillIn(valueSet, {hive, kRunKey, value_.name, *value_.after});
        return FillIn(texts::kNoteRunValueRemoved, {hive, kRunKey, value_.name});
    }

private:
    RegistryFailure Set(Registry& registry, const std::optional<std::string>& data) const
    {
        return data ? registry.SetString(value_.hive, kRunKey, value_.name, *data)
                    : registry.DeleteValue(value_.hive, kRunKey, value_.name);
    }

    ValueChange value_;
    Hive journalHive_;
};

std::unique_ptr<SetChange> Read(std::span<const std::string_view> f)
{
    if (f.size() != 4 || f[1].empty())
        return nullptr;
    const std::optional<Hive> hive = HiveOfShortName(f[0]);
    const auto before = ParseData(f[2]);
    const auto after = ParseData(f[3]);
    if (!hive || !before || !after)
        return nullptr;
    return RunValueChange({*hive, std::string(f[1]), *before, *after}, *hive);
}

}  // namespace

constinit const ChangeKind kRunValueChangeKind{"value", Read};

std::unique_ptr<SetChange> RunValueChange(ValueChange value, std::optional<Hive> journalHive)
{
    Hive named = journalHive ? *journalHive : value.hive;
    return std::make_unique<RunValue>(std::move(value), std::move(named));
}

std::string RunValuePath(const Hive& hive, std::string_view name)
{
    return HiveName(hive) + "\\" + kRunKey + "\\" + std::string(name);
}

}  // namespace prumo
