// What the tests see of the firewall double (tests/firewall_double): the rules it keeps in its
// file, and its registration in the prefix, taken away for a while to meet Wine's own classes.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../firewall_double/rules_file.h"
#include "scratch.h"

namespace prumo::testing {

// One line of the double's rules file, its fields in their order there.
struct KeptRule {
    std::string name, description, grouping, protocol, localPorts, direction, action, enabled, profiles;
    bool operator==(const KeptRule&) const = default;
};

// The rules in the file, in order; none when there is no file.
inline std::vector<KeptRule> KeptRules(const std::wstring& file)
{
    std::vector<KeptRule> rules;
    const std::string bytes = ReadWhole(file);
    if (bytes == "<missing>")
        return rules;
    for (std::vector<std::string> fields : firewall_double::RuleLines(bytes)) {
        fields.resize(9);
        rules.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7],
                         fields[8]});
    }
    return rules;
}

// The inbound TCP rule the tool makes for `port`, as the double keeps it: protocol 6, direction
// 1 (in), action 1 (allow), enabled, every profile (NET_FW_PROFILE2_ALL).
inline KeptRule ServerRuleKept(const std::string& name, const std::string& description,
                               const std::string& grouping, const std::string& port)
{
    return {name, description, grouping, "6", port, "1", "1", "1", "2147483647"};
}

// While it lives, the firewall classes are Wine's own again: the double's registration is
// undone (the replaced one put back) and redone at the end. PRUMO_FIREWALL_DOUBLE names the DLL.
class WinesOwnFirewall {
public:
    WinesOwnFirewall()
    {
        const char* path = std::getenv("PRUMO_FIREWALL_DOUBLE");
        if (path)
            double_ = LoadLibraryW(FromHostPath(path).c_str());
        undone_ = Call("DllUnregisterServer");
    }
    ~WinesOwnFirewall()
    {
        Call("DllRegisterServer");
        if (double_)
            FreeLibrary(double_);
    }
    WinesOwnFirewall(const WinesOwnFirewall&) = delete;
    WinesOwnFirewall& operator=(const WinesOwnFirewall&) = delete;

    // False when the double could not be loaded or unregistered.
    bool Undone() const { return undone_; }

private:
    bool Call(const char* name) const
    {
        if (!double_)
            return false;
        using Function = HRESULT(WINAPI*)();
        const auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(double_, name)));
        return function && SUCCEEDED(function());
    }

    HMODULE double_ = nullptr;
    bool undone_ = false;
};

}  // namespace prumo::testing
