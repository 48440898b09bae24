// The registry as the setup logic reaches it: string values under a key of a hive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/text/errors.h"

namespace prumo {

// Which step of writing a registry value failed, with the system's reason.
struct RegistryFailure {
    enum class Step { None, CreateKey, SetValue };
    Step step = Step::None;
    SystemError error;

    explicit operator bool() const { return step != Step::None; }
};

// A registry root the tool uses: the account's own (HKEY_CURRENT_USER), the machine's
// (HKEY_LOCAL_MACHINE, every account) in its native view or in the 32-bit view where 32-bit
// programs' machine-wide Run values live, or another account's, loaded while that account is
// logged on (HKEY_USERS\<SID>).
struct Hive {
    enum class Root { CurrentUser, LocalMachine, LocalMachine32, Users };
    Root root = Root::CurrentUser;
    std::string account;  // for Users: the account's SID ("S-1-5-21-...")

    static const Hive CurrentUser;
    static const Hive LocalMachine;
    static const Hive LocalMachine32;
    static Hive OfAccount(std::string sid) { return {Root::Users, std::move(sid)}; }

    bool operator==(const Hive&) const = default;
};

constinit inline const Hive Hive::CurrentUser{Hive::Root::CurrentUser, {}};
constinit inline const Hive Hive::LocalMachine{Hive::Root::LocalMachine, {}};
constinit inline const Hive Hive::LocalMachine32{Hive::Root::LocalMachine32, {}};

// How each root is named: as the registry's own tools show it, and in the short form a journal
// and the tests' fakes write it.
struct HiveRootName {
    Hive::Root root;
    std::string_view name;
    std::string_view shortName;
};
inline constexpr HiveRootName kHiveRootNames[]{
    {Hive::Root::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {Hive::Root::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {Hive::Root::LocalMachine32, "HKEY_LOCAL_MACHINE (32 bits)", "HKLM32"},
    {Hive::Root::Users, "HKEY_USERS", "HKU"},
};

// The hive's name: "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE" or "HKEY_USERS\S-1-5-21-...";
// in the short form "HKCU", "HKLM", "HKLM32" or "HKU\S-1-5-21-...".
inline std::string HiveName(const Hive& hive, bool shortForm = false)
{
    for (const HiveRootName& names : kHiveRootNames) {
        if (names.root != hive.root)
            continue;
        std::string name(shortForm ? names.shortName : names.name);
        return hive.root == Hive::Root::Users ? name + "\\" + hive.account : name;
    }
    return {};
}

// The hive a short name names; nothing for another text (an account's needs its SID).
inline std::optional<Hive> HiveOfShortName(std::string_view text)
{
    for (const HiveRootName& names : kHiveRootNames) {
        if (names.root == Hive::Root::Users) {
            const std::string prefix = std::string(names.shortName) + "\\";
            if (text.starts_with(prefix) && text.size() > prefix.size())
                return Hive::OfAccount(std::string(text.substr(prefix.size())));
        } else if (text == names.shortName) {
            return Hive{names.root, {}};
        }
    }
    return std::nullopt;
}

// The registry, in its native view (the 64-bit one on 64-bit Windows) but for LocalMachine32.
class Registry {
public:
    virtual ~Registry() = default;
    // The string values (REG_SZ, REG_EXPAND_SZ unexpanded) of a key, by name; the default
    // value is named "". Nothing for a key that cannot be read.
    virtual std::vector<std::pair<std::string, std::string>> ReadStrings(const Hive& hive, const std::string& key) = 0;
    // Whether a value could be set under the key (opened, or created, for setting values);
    // a failure is reported as the CreateKey step.
    virtual RegistryFailure CheckWritable(const Hive& hive, const std::string& key) = 0;
    // Sets a REG_SZ value under the key, creating the key if needed.
    virtual RegistryFailure SetString(const Hive& hive, const std::string& key, const std::string& name,
                                      const std::string& data) = 0;
    // Deletes a value; one that is not there is no failure. A key that cannot be opened for
    // setting values is the CreateKey step, the deletion itself the SetValue step.
    virtual RegistryFailure DeleteValue(const Hive& hive, const std::string& key, const std::string& name) = 0;
    // Whether the hive is there to read and write: another account's is loaded only while that
    // account is logged on (or a process of it runs); the others always are.
    virtual bool Loaded(const Hive& hive) = 0;
    // The SID of the account whose hive HKEY_CURRENT_USER is (this process's); empty when it
    // cannot be read.
    virtual std::string CurrentUserSid() = 0;
};

}  // namespace prumo
