/*
 * Opens the machine's firewall rules through COM so that rules can be found by name, added and
 * removed. Win32Firewall::Open builds a ComFirewallRules whose OpenRules joins COM on the thread,
 * creates the policy object and takes its rules collection, and hands the object over only when
 * all three succeed. Find reads one rule into a FirewallRule, turning its COM properties into
 * plain flags, and Add fills a new rule object before adding it to the collection. Each COM
 * failure comes back as a SystemError built from its HRESULT.
 */
#include "firewall.h"

#include <windows.h>

#include <netfw.h>

#include <utility>

#include "com.h"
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
// E_OUTOFMEMORY, and the setter is then not called.
HRESULT SetString(INetFwRule* rule, HRESULT (STDMETHODCALLTYPE INetFwRule::*put)(BSTR), std::string_view text)
{
    const Bstr value(Widen(text));
    if (!value.Made())
        return E_OUTOFMEMORY;
    return (rule->*put)(value.get());
}

// The text is converted even when the getter failed, so callers must look at the returned HRESULT
// before trusting it.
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
        // The apartment member starts COM when the object is built and keeps the result, so a
        // failed start surfaces here, before any object is created.
        if (const HRESULT result = apartment_.Result(); FAILED(result))
            return ComError(result);
        if (const HRESULT result = CreateInstance(kNetFwPolicy2, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                                                  policy_.ReceiveVoid());
            FAILED(result))
            return ComError(result);
        if (const HRESULT result = policy_->get_Rules(rules_.Receive()); FAILED(result))
            return ComError(result);
        // A successful call that yields no collection is still a failure, so the other members can
        // use rules_ without checking for null.
        if (!rules_.get())
            return ComError(E_POINTER);
        return {};
    }

    SystemError Find(const std::string& name, std::optional<FirewallRule>& found) override
    {
        found.reset();
        const Bstr wanted(Widen(name));
        ComPtr<INetFwRule> rule;
        const HRESULT result = rules_->Item(wanted.get(), rule.Receive());
        // This is how the collection reports an unknown name: it is not an error, and found stays
        // empty.
        if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
            return {};
        if (FAILED(result))
            return ComError(result);
        if (!rule.get())
            return ComError(E_POINTER);
        return Read(rule.get(), found.emplace());
    }

    SystemError Remove(const std::string& name) override
    {
        const Bstr wanted(Widen(name));
        if (const HRESULT result = rules_->Remove(wanted.get()); FAILED(result))
            return ComError(result);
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
                 // All calls in the list run left to right before the loop looks at any result, so
                 // every setter runs even after one fails; the first failure in that order is
                 // returned, and nothing is added.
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
    static SystemError Read(INetFwRule* rule, FirewallRule& read)
    {
        LONG protocol = 0;
        NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
        NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
        VARIANT_BOOL enabled = VARIANT_FALSE;
        LONG profiles = 0;
        // As in Add, every getter runs before any result is checked; the flags below are derived
        // only once all of them have succeeded.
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
        // True only when domain, private and public are all set: a rule for domain and private
        // alone reads false, while bits beyond these three are masked off.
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
