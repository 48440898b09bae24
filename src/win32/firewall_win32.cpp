/*
 * Opens the machine's firewall rules through COM to list, add and remove inbound rules and to tell
 * whether locally made rules take effect. Win32Firewall::Open builds a ComFirewallRules whose
 * OpenRules joins COM on the thread, creates the policy object and takes its rules collection,
 * handing the object over only when all succeed. FindAll and Remove walk the whole collection
 * through EachRule and compare names themselves, since several rules may share one name. Remove
 * first renames the matching rule so the collection's delete-by-name touches no other rule. Read
 * and Add convert between COM properties and FirewallRule.
 */
#include "firewall_win32.h"

#include <windows.h>

#include <netfw.h>

#include <utility>
#include <vector>

#include "com.h"
#include "system_dlls.h"
#include "text.h"

namespace prumo::win32 {
namespace {

// The firewall's classes (FirewallAPI.dll).
constexpr CLSID kNetFwPolicy2 = {0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};
constexpr CLSID kNetFwRule = {0x2c5bc43e, 0x3369, 0x4c33, {0xab, 0x0c, 0xbe, 0x94, 0x69, 0x67, 0x7a, 0xf4}};

// Every profile: domain, private and public.
constexpr LONG kEveryProfile = NET_FW_PROFILE2_DOMAIN | NET_FW_PROFILE2_PRIVATE | NET_FW_PROFILE2_PUBLIC;
constexpr LONG kTcp = NET_FW_IP_PROTOCOL_TCP;

// Widens the text into a BSTR for the given setter; a BSTR that was not made is reported as
// E_OUTOFMEMORY and the setter is not called.
HRESULT SetString(INetFwRule* rule, HRESULT (STDMETHODCALLTYPE INetFwRule::*put)(BSTR), std::string_view text)
{
    const Bstr value(Widen(text));
    if (!value.Made())
        return E_OUTOFMEMORY;
    return (rule->*put)(value.get());
}

// The text is assigned even when the getter failed, so its HRESULT decides whether the text means
// anything.
HRESULT GetString(INetFwRule* rule, HRESULT (STDMETHODCALLTYPE INetFwRule::*get)(BSTR*), std::string& text)
{
    Bstr value;
    const HRESULT result = (rule->*get)(value.Receive());
    text = value.Text();
    return result;
}

// Declared in the order they are set up: destroyed in reverse, the rules collection before the
// policy, and both before COM goes.
class ComFirewallRules : public FirewallRules {
public:
    SystemError OpenRules()
    {
        // COM was started when the apartment member was built; a failure there is reported before
        // any object is created.
        if (const HRESULT result = apartment_.Result(); FAILED(result))
            return ComError(result);
        if (const HRESULT result = CreateInstance(kNetFwPolicy2, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                                                  policy_.ReceiveVoid());
            FAILED(result))
            return ComError(result);
        if (const HRESULT result = policy_->get_Rules(rules_.Receive()); FAILED(result))
            return ComError(result);
        // A successful call with no collection still counts as a failure, so later members use
        // rules_ without a null check.
        if (!rules_.get())
            return ComError(E_POINTER);
        return {};
    }

    SystemError FindAll(const std::string& name, std::vector<FirewallRule>& found) override
    {
        found.clear();
        // Names are compared exactly, as byte strings, and every rule of that name is read; found
        // was cleared first, so after a failure it holds only the rules read before it.
        return EachRule([&](INetFwRule& rule, const std::string& ruleName, bool&) -> HRESULT {
            if (ruleName != name)
                return S_OK;
            FirewallRule read;
            // A failed read stops the walk, and its code goes back through EachRule as the result.
            if (const SystemError error = Read(&rule, read))
                return static_cast<HRESULT>(error.code);
            found.push_back(std::move(read));
            return S_OK;
        });
    }

    // The collection removes rules by name only: the one of ours is first given a name of its
    // own, so that another rule of the same name (an administrator's) stays.
    SystemError Remove(const std::string& name, const std::string& grouping) override
    {
        // Shared by every call in this process; the interlocked increment gives each call its own
        // number even across threads, and the process id keeps processes apart. With process 1234
        // on its third call, the new name ends in "(Prumo 1234-3)".
        static LONG renamed = 0;
        const std::wstring unique = Widen(name) + L" (Prumo " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(InterlockedIncrement(&renamed)) + L")";
        bool found = false;
        if (const SystemError error = EachRule([&](INetFwRule& rule, const std::string& ruleName, bool& stop) -> HRESULT {
                std::string ruleGrouping;
                if (ruleName != name)
                    return S_OK;
                // Only a rule whose name and grouping both match is ours; one of the same name in
                // another grouping is left alone.
                if (const HRESULT result = GetString(&rule, &INetFwRule::get_Grouping, ruleGrouping); FAILED(result))
                    return result;
                if (ruleGrouping != grouping)
                    return S_OK;
                // The walk stops at the first match, so one call renames and removes at most one
                // rule.
                stop = found = true;
                const Bstr newName(unique);
                return newName.Made() ? rule.put_Name(newName.get()) : E_OUTOFMEMORY;
            }))
            return error;
        // No matching rule means nothing to remove, which is a success.
        if (!found)
            return {};
        const Bstr wanted(unique);
        // Deletes by the unique name given above, so only the renamed rule goes.
        if (const HRESULT result = rules_->Remove(wanted.get()); FAILED(result))
            return ComError(result);
        return {};
    }

    SystemError LocalRulesState(LocalRules& state) override
    {
        NET_FW_MODIFY_STATE modify = NET_FW_MODIFY_STATE_OK;
        if (const HRESULT result = policy_->get_LocalPolicyModifyState(&modify); FAILED(result))
            return ComError(result);
        // Group policy overriding local rules and inbound traffic being blocked are told apart;
        // any other state, including NET_FW_MODIFY_STATE_OK, counts as the local rules applying.
        state = modify == NET_FW_MODIFY_STATE_GP_OVERRIDE      ? LocalRules::OverriddenByPolicy
                : modify == NET_FW_MODIFY_STATE_INBOUND_BLOCKED ? LocalRules::InboundBlocked
                                                                : LocalRules::Applied;
        return {};
    }

    SystemError Add(const FirewallRule& wanted) override
    {
        ComPtr<INetFwRule> rule;
        if (const HRESULT result = CreateInstance(kNetFwRule, CLSCTX_INPROC_SERVER, __uuidof(INetFwRule),
                                                  rule.ReceiveVoid());
            FAILED(result))
            return ComError(result);
        // The protocol before the port: a port is refused on a rule for any protocol.
        for (const HRESULT result : {
                 // The list is built left to right before the loop checks anything, so every
                 // setter runs even after one fails; the first failure in that order is returned
                 // and the rule is not added.
                 SetString(rule.get(), &INetFwRule::put_Name, wanted.name),
                 SetString(rule.get(), &INetFwRule::put_Description, wanted.description),
                 SetString(rule.get(), &INetFwRule::put_Grouping, wanted.grouping),
                 rule->put_Protocol(kTcp),
                 SetString(rule.get(), &INetFwRule::put_LocalPorts, wanted.localPorts),
                 rule->put_Direction(NET_FW_RULE_DIR_IN),
                 rule->put_Action(NET_FW_ACTION_ALLOW),
                 rule->put_Profiles(NET_FW_PROFILE2_ALL),
                 rule->put_Enabled(VARIANT_TRUE),
             }) {
            if (FAILED(result))
                return ComError(result);
        }
        if (const HRESULT result = rules_->Add(rule.get()); FAILED(result))
            return ComError(result);
        return {};
    }

private:
    // Calls `visit` with each rule of the collection and its name, until it sets `stop` or
    // fails.
    template <typename Visit>
    SystemError EachRule(Visit visit)
    {
        ComPtr<IUnknown> unknown;
        // The collection hands out its enumerator as IUnknown; it is asked for IEnumVARIANT below
        // to step through the rules.
        if (const HRESULT result = rules_->get__NewEnum(unknown.Receive()); FAILED(result))
            return ComError(result);
        if (!unknown.get())
            return ComError(E_POINTER);
        ComPtr<IEnumVARIANT> items;
        if (const HRESULT result = unknown->QueryInterface(IID_IEnumVARIANT, items.ReceiveVoid()); FAILED(result))
            return ComError(result);
        for (;;) {
            VARIANT item{};
            ULONG fetched = 0;
            // One item at a time; the end of the collection is a success code other than S_OK, or
            // nothing fetched.
            const HRESULT next = items->Next(1, &item, &fetched);
            if (FAILED(next))
                return ComError(next);
            if (next != S_OK || fetched == 0)
                return {};
            ComPtr<INetFwRule> rule;
            HRESULT result = S_OK;
            // An item that is not a dispatch pointer leaves rule null and is skipped below rather
            // than ending the walk.
            if (item.vt == VT_DISPATCH && item.pdispVal)
                result = item.pdispVal->QueryInterface(__uuidof(INetFwRule), rule.ReceiveVoid());
            // The item's own reference is released here; rule holds the one taken by
            // QueryInterface, so clearing before use is fine.
            loaded::VariantClear()(&item);
            if (FAILED(result))
                return ComError(result);
            if (!rule.get())
                continue;
            std::string name;
            bool stop = false;
            // A failed name read or a failed visit ends the walk with that HRESULT.
            if (FAILED(result = GetString(rule.get(), &INetFwRule::get_Name, name)) ||
                FAILED(result = visit(*rule.get(), name, stop)))
                return ComError(result);
            if (stop)
                return {};
        }
    }

    static SystemError Read(INetFwRule* rule, FirewallRule& read)
    {
        LONG protocol = 0;
        NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
        NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
        VARIANT_BOOL enabled = VARIANT_FALSE;
        LONG profiles = 0;
        // All getters run before any result is checked; the flags below are derived only after
        // every one succeeded.
        for (const HRESULT result : {
                 GetString(rule, &INetFwRule::get_Name, read.name),
                 GetString(rule, &INetFwRule::get_Description, read.description),
                 GetString(rule, &INetFwRule::get_Grouping, read.grouping),
                 GetString(rule, &INetFwRule::get_LocalPorts, read.localPorts),
                 rule->get_Protocol(&protocol),
                 rule->get_Direction(&direction),
                 rule->get_Action(&action),
                 rule->get_Enabled(&enabled),
                 rule->get_Profiles(&profiles),
             }) {
            if (FAILED(result))
                return ComError(result);
        }
        read.tcp = protocol == kTcp;
        read.inbound = direction == NET_FW_RULE_DIR_IN;
        read.allow = action == NET_FW_ACTION_ALLOW;
        read.enabled = enabled != VARIANT_FALSE;
        // True only when domain, private and public are all set; a rule for domain and private
        // alone reads false.
        read.everyProfile = (profiles & kEveryProfile) == kEveryProfile;
        return {};
    }

    // COM on this thread while the rules are open.
    ComScope apartment_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    ComPtr<INetFwPolicy2> policy_;
    ComPtr<INetFwRules> rules_;
};

}  // namespace

SystemError Win32Firewall::Open(std::unique_ptr<FirewallRules>& rules)
{
    auto opened = std::make_unique<ComFirewallRules>();
    // On failure the half-opened object is destroyed here, releasing what it took, and rules keeps
    // its previous value.
    if (SystemError error = opened->OpenRules())
        return error;
    rules = std::move(opened);
    return {};
}

}  // namespace prumo::win32
