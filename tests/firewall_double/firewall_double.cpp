// A double of Windows Firewall's COM classes for the tests: an in-process server of
// NetFwPolicy2 and NetFwRule, registered in a test prefix in place of Wine's own (which takes
// every call and keeps nothing). It does what the tool asks of the real firewall:
//   - INetFwPolicy2::get_Rules, and get_LocalPolicyModifyState: OK unless
//     PRUMO_FIREWALL_MODIFY_STATE says "policy" (group policy overrides local rules) or "inbound"
//     (inbound traffic blocked for all); every other policy call is not implemented;
//   - INetFwRules: Add keeps the rule beside others of its name, Remove takes away the first
//     of that name (none there: no effect), Item gives the first of that name or
//     HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), get_Count, get__NewEnum;
//   - INetFwRule: name, description, grouping, protocol, local ports (refused unless the
//     protocol is TCP or UDP), direction, action, enabled, profiles. A new rule starts as
//     Windows' does: any protocol, inbound, allow, disabled, every profile. A rule given by
//     Item or the enumeration is live, as Windows' are: a change to it changes the collection.
//
// Its rules live in a file, PRUMO_FIREWALL_RULES, or firewall-rules.txt beside the DLL: UTF-8,
// one rule a line, its fields separated by tabs:
//   name, description, grouping, protocol, local ports, direction, action, enabled, profiles
// numbers in decimal, as the interface gives them (protocol 6 is TCP, direction 1 in, action 1
// allow, enabled 1 or 0).
//
// PRUMO_FIREWALL_FAIL makes it fail on demand: "add" makes Add answer E_ACCESSDENIED;
// "service" makes the policy's creation fail with EPT_S_NOT_REGISTERED, as it does when the
// firewall's service is stopped.
//
// regsvr32 registers it for both classes, keeping the registration it replaces beside its own
// ("PrumoReplaced"); regsvr32 /u puts that back.
#include <windows.h>

#include <netfw.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "rules_file.h"

namespace {

// The class identifiers DllGetClassObject answers to; any other identifier gets
// CLASS_E_CLASSNOTAVAILABLE.
constexpr CLSID kNetFwPolicy2 = {0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};
constexpr CLSID kNetFwRule = {0x2c5bc43e, 0x3369, 0x4c33, {0xab, 0x0c, 0xbe, 0x94, 0x69, 0x67, 0x7a, 0xf4}};
// The InprocServer32 keys under HKEY_LOCAL_MACHINE that DllRegisterServer points at this DLL and
// DllUnregisterServer restores, taken in this order.
const wchar_t* const kClassKeys[] = {
    L"Software\\Classes\\CLSID\\{E2B3C97F-6AE1-41AC-817A-F6F92166D7DD}\\InprocServer32",
    L"Software\\Classes\\CLSID\\{2C5BC43E-3369-4C33-AB0C-BE9469677AF4}\\InprocServer32",
};

// Set once in DllMain so ModulePath can find this DLL's own file rather than the host program's.
HINSTANCE module = nullptr;
// Counts live policy, rules, rule and enumerator objects plus LockServer locks; DllCanUnloadNow
// lets the DLL go only at zero.
LONG liveObjects = 0;

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024];
    // GetEnvironmentVariableW returns the size needed, terminator included, when the buffer is too
    // small, so a length of 1024 or more, like a missing variable (length 0), gives an empty
    // string.
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

// The environment variable wins; otherwise the rules file sits in the DLL's folder, e.g.
// C:\t\fw.dll gives C:\t\firewall-rules.txt.
std::wstring RulesPath()
{
    std::wstring path = Environment(L"PRUMO_FIREWALL_RULES");
    if (!path.empty())
        return path;
    path = ModulePath();
    // With no backslash, rfind gives npos, npos + 1 wraps to 0, and the result is the bare file
    // name.
    return path.substr(0, path.rfind(L'\\') + 1) + L"firewall-rules.txt";
}

// Exact, case-sensitive comparison: only the value "add" or "service" triggers the matching
// failure, and an unset variable triggers none.
bool Failing(const wchar_t* what) { return Environment(L"PRUMO_FIREWALL_FAIL") == what; }

// One firewall rule as kept in the rules file and in a Rule object; the defaults are what a new
// rule starts with.
struct RuleData {
    std::wstring name, description, grouping, localPorts;
    LONG protocol = 256;  // any protocol
    LONG direction = NET_FW_RULE_DIR_IN;
    LONG action = NET_FW_ACTION_ALLOW;
    // Kept as 1 or 0, the form the file's enabled field uses.
    LONG enabled = 0;
    LONG profiles = NET_FW_PROFILE2_ALL;

    // Compares every field; Commit uses it to find a live rule's row in the file, and with two
    // identical rows the first one matches.
    bool operator==(const RuleData&) const = default;
};

std::string Utf8(const std::wstring& text)
{
    // Each UTF-16 unit becomes at most three UTF-8 bytes, so three bytes per character always fit;
    // the string is then cut to the size written.
    std::string bytes(text.size() * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(size));
    // Tabs and line breaks become spaces so no field can split a row or add a field; e.g. the name
    // "a\tb" is stored as "a b".
    for (char& c : bytes) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return bytes;
}

std::wstring Wide(const std::string& bytes)
{
    // UTF-8 never decodes into more UTF-16 units than it has bytes, so one wide character per byte
    // is enough before trimming.
    std::wstring text(bytes.size(), L'\0');
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                         static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// Reads the whole rules file on every call, so each collection, rule and enumerator sees the file
// as it is now; a missing file gives no rules.
std::vector<RuleData> Load()
{
    std::vector<RuleData> rules;
    HANDLE file = CreateFileW(RulesPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return rules;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // Reads in 4096-byte chunks until ReadFile fails or returns nothing, which marks the end of
    // the file.
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    for (const std::vector<std::string>& fields : prumo::firewall_double::RuleLines(bytes)) {
        // Rows without exactly nine fields are skipped silently rather than failing the load.
        if (fields.size() == 9) {
            RuleData rule;
            rule.name = Wide(fields[0]);
            rule.description = Wide(fields[1]);
            rule.grouping = Wide(fields[2]);
            // std::atol gives 0 for text that is not a number, so a malformed number field loads
            // as 0.
            rule.protocol = std::atol(fields[3].c_str());
            rule.localPorts = Wide(fields[4]);
            rule.direction = std::atol(fields[5].c_str());
            rule.action = std::atol(fields[6].c_str());
            rule.enabled = std::atol(fields[7].c_str());
            rule.profiles = std::atol(fields[8].c_str());
            rules.push_back(rule);
        }
    }
    return rules;
}

// Rewrites the whole file from the given list; callers load, change the list, then store it, and
// the file's order is the collection's order.
HRESULT Store(const std::vector<RuleData>& rules)
{
    std::string bytes;
    for (const RuleData& rule : rules) {
        bytes += Utf8(rule.name) + "\t" + Utf8(rule.description) + "\t" + Utf8(rule.grouping) + "\t" +
                 std::to_string(rule.protocol) + "\t" + Utf8(rule.localPorts) + "\t" + std::to_string(rule.direction) +
                 "\t" + std::to_string(rule.action) + "\t" + std::to_string(rule.enabled) + "\t" +
                 std::to_string(rule.profiles) + "\n";
    }
    // CREATE_ALWAYS empties an existing file first, so rules left out of the list are gone.
    HANDLE file = CreateFileW(RulesPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The error is read before CloseHandle so that call cannot replace it.
    const DWORD error = GetLastError();
    CloseHandle(file);
    return ok ? S_OK : HRESULT_FROM_WIN32(error);
}

// An empty string is handed out as a null BSTR, and Take reads a null BSTR back as empty, so an
// empty field round-trips; only a failed allocation of non-empty text gives E_OUTOFMEMORY.
HRESULT Give(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return text.empty() || *out ? S_OK : E_OUTOFMEMORY;
}

// Uses the BSTR's stored length, so the copy keeps embedded null characters.
std::wstring Take(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// IUnknown and a dispatch interface that dispatches nothing.
template <typename Interface>
class Object : public Interface {
public:
    // Every object starts with one reference, held by its creator, and is counted in liveObjects
    // until it is deleted.
    Object() { InterlockedIncrement(&liveObjects); }
    virtual ~Object() { InterlockedDecrement(&liveObjects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown and IDispatch both give the same Interface pointer, so every query returns one
        // identity for the object.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    // Deletes the object at the last Release; the destructor then lowers liveObjects.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    // Reporting no type information tells callers to use the vtable, since GetIDsOfNames and
    // Invoke are not implemented.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

private:
    // Starts at 1 to stand for the creator's reference; a creator that hands the object out must
    // not AddRef again.
    LONG references_ = 1;
};

// A rule: a new one, or one of the collection's, whose changes go into the collection at once,
// as Windows' own rule objects are live.
class Rule : public Object<INetFwRule> {
public:
    Rule() = default;
    // stored marks a rule read from the file; original_ starts equal to data_ so Commit can find
    // that row again.
    explicit Rule(RuleData data, bool stored = false) : data_(std::move(data)), stored_(stored), original_(data_) {}

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override { return Give(data_.name, v); }
    HRESULT STDMETHODCALLTYPE put_Name(BSTR v) override { return Put(data_.name, v); }
    HRESULT STDMETHODCALLTYPE get_Description(BSTR* v) override { return Give(data_.description, v); }
    HRESULT STDMETHODCALLTYPE put_Description(BSTR v) override { return Put(data_.description, v); }
    HRESULT STDMETHODCALLTYPE get_ApplicationName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ApplicationName(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ServiceName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ServiceName(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Protocol(LONG* v) override { return GiveNumber(data_.protocol, v); }
    // Each setter changes the object first and then commits, so when Commit fails the object keeps
    // the new value while the file does not.
    HRESULT STDMETHODCALLTYPE put_Protocol(LONG v) override
    {
        data_.protocol = v;
        return Commit();
    }
    HRESULT STDMETHODCALLTYPE get_LocalPorts(BSTR* v) override { return Give(data_.localPorts, v); }
    // The check uses the protocol at the time of the call: a new rule (protocol 256) is refused,
    // but after put_Protocol(NET_FW_IP_PROTOCOL_TCP) the same call succeeds, so callers must set
    // the protocol first.
    HRESULT STDMETHODCALLTYPE put_LocalPorts(BSTR v) override
    {
        if (data_.protocol != NET_FW_IP_PROTOCOL_TCP && data_.protocol != NET_FW_IP_PROTOCOL_UDP)
            return HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER);
        return Put(data_.localPorts, v);
    }
    HRESULT STDMETHODCALLTYPE get_RemotePorts(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RemotePorts(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LocalAddresses(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_LocalAddresses(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IcmpTypesAndCodes(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IcmpTypesAndCodes(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Direction(NET_FW_RULE_DIRECTION* v) override
    {
        if (!v)
            return E_POINTER;
        *v = static_cast<NET_FW_RULE_DIRECTION>(data_.direction);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Direction(NET_FW_RULE_DIRECTION v) override
    {
        data_.direction = v;
        return Commit();
    }
    HRESULT STDMETHODCALLTYPE get_Interfaces(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Interfaces(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_InterfaceTypes(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_InterfaceTypes(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* v) override
    {
        if (!v)
            return E_POINTER;
        *v = data_.enabled ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Any value other than VARIANT_FALSE counts as enabled, including a plain 1 rather than
    // VARIANT_TRUE.
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL v) override
    {
        data_.enabled = v != VARIANT_FALSE;
        return Commit();
    }
    HRESULT STDMETHODCALLTYPE get_Grouping(BSTR* v) override { return Give(data_.grouping, v); }
    HRESULT STDMETHODCALLTYPE put_Grouping(BSTR v) override { return Put(data_.grouping, v); }
    HRESULT STDMETHODCALLTYPE get_Profiles(LONG* v) override { return GiveNumber(data_.profiles, v); }
    HRESULT STDMETHODCALLTYPE put_Profiles(LONG v) override
    {
        data_.profiles = v;
        return Commit();
    }
    HRESULT STDMETHODCALLTYPE get_EdgeTraversal(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_EdgeTraversal(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Action(NET_FW_ACTION* v) override
    {
        if (!v)
            return E_POINTER;
        *v = static_cast<NET_FW_ACTION>(data_.action);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Action(NET_FW_ACTION v) override
    {
        data_.action = v;
        return Commit();
    }

private:
    static HRESULT GiveNumber(LONG value, LONG* out)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    // A null BSTR sets the field to the empty string.
    HRESULT Put(std::wstring& field, BSTR value)
    {
        field = Take(value);
        return Commit();
    }
    // A rule of the collection writes its change through to the file.
    HRESULT Commit()
    {
        // A new rule only holds its values until Rules::Add reads them through its interface.
        if (!stored_)
            return S_OK;
        // Finds the row by all of its last stored fields, not just its name, so rules sharing a
        // name stay apart.
        std::vector<RuleData> rules = Load();
        for (RuleData& rule : rules) {
            // original_ moves to the new values, so the next change on this object finds its own
            // row again; another object of the same row still holds the old values and no longer
            // matches.
            if (rule == original_) {
                rule = data_;
                original_ = data_;
                return Store(rules);
            }
        }
        // Returned when the row has changed or been removed since this object last saw it.
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

    // The rule's values as this object sees them, possibly ahead of the file when a commit failed.
    RuleData data_;
    bool stored_ = false;
    // The rule's values as last known to be in the file, used only to find its row.
    RuleData original_;
};

// What a rule handed to Add says, read through its interface as the firewall reads it.
HRESULT Read(INetFwRule* rule, RuleData& data)
{
    // The strings start null so the frees at the end are harmless for any getter that was never
    // reached.
    BSTR name = nullptr, description = nullptr, grouping = nullptr, ports = nullptr;
    NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_IN;
    NET_FW_ACTION action = NET_FW_ACTION_ALLOW;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    // Each property is read only while every earlier one succeeded; the first failure is returned
    // and Add stores nothing.
    HRESULT result = rule->get_Name(&name);
    if (SUCCEEDED(result))
        result = rule->get_Description(&description);
    if (SUCCEEDED(result))
        result = rule->get_Grouping(&grouping);
    if (SUCCEEDED(result))
        result = rule->get_LocalPorts(&ports);
    if (SUCCEEDED(result))
        result = rule->get_Protocol(&data.protocol);
    if (SUCCEEDED(result))
        result = rule->get_Direction(&direction);
    if (SUCCEEDED(result))
        result = rule->get_Action(&action);
    if (SUCCEEDED(result))
        result = rule->get_Enabled(&enabled);
    if (SUCCEEDED(result))
        result = rule->get_Profiles(&data.profiles);
    // Fields are filled even after a failure, with defaults for what was not read, so every string
    // that was got is still taken and freed.
    data.name = Take(name);
    data.description = Take(description);
    data.grouping = Take(grouping);
    data.localPorts = Take(ports);
    data.direction = direction;
    data.action = action;
    data.enabled = enabled != VARIANT_FALSE;
    // SysFreeString ignores null, so getters that returned empty or were never called need no
    // check.
    for (BSTR text : {name, description, grouping, ports})
        SysFreeString(text);
    return result;
}

// Hands out the rules as they were when get__NewEnum loaded them; rules added or removed later do
// not appear.
class RuleEnumerator : public IEnumVARIANT {
public:
    // next is the position of the next rule to give, letting Clone copy the current position.
    explicit RuleEnumerator(std::vector<RuleData> rules, std::size_t next = 0) : rules_(std::move(rules)), next_(next)
    {
        InterlockedIncrement(&liveObjects);
    }
    virtual ~RuleEnumerator() { InterlockedDecrement(&liveObjects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) {
            *out = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override
    {
        ULONG given = 0;
        // Each item is a new live Rule of its row, so a change made through the enumeration goes
        // into the file.
        for (; given < count && next_ < rules_.size(); ++given, ++next_) {
            VariantInit(&items[given]);
            items[given].vt = VT_DISPATCH;
            items[given].pdispVal = new Rule(rules_[next_], true);
        }
        if (fetched)
            *fetched = given;
        // Fewer items than asked means the end was reached; e.g. with three rules, Next(2) gives
        // two with S_OK, then Next(2) gives one with S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        next_ += count;
        // next_ may pass the end; Next then gives nothing. E.g. with three rules, Skip(5) leaves
        // next_ at 5 and returns S_FALSE.
        return next_ <= rules_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    // The clone gets its own copy of the list and the same position, so moving one does not move
    // the other.
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override
    {
        if (!out)
            return E_POINTER;
        *out = new RuleEnumerator(rules_, next_);
        return S_OK;
    }

private:
    // A private copy of the rules, so later changes to the file do not shift positions.
    std::vector<RuleData> rules_;
    std::size_t next_;
    LONG references_ = 1;
};

// Holds no state of its own: every method loads the file, so any number of these objects all see
// the same rules.
class Rules : public Object<INetFwRules> {
public:
    // Counts the rules in the file at the moment of the call.
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<LONG>(Load().size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Add(INetFwRule* rule) override
    {
        if (!rule)
            return E_POINTER;
        // The failure comes before the rule is read, so a forced denial leaves both the rule and
        // the file untouched.
        if (Failing(L"add"))
            return E_ACCESSDENIED;
        RuleData data;
        if (const HRESULT result = Read(rule, data); FAILED(result))
            return result;
        std::vector<RuleData> rules = Load();
        // Appended after the others even when one of the same name exists, so names may repeat.
        rules.push_back(data);
        return Store(rules);
    }
    // Names are compared exactly, case included; only the first rule of that name goes, and no
    // match returns S_OK without writing the file.
    HRESULT STDMETHODCALLTYPE Remove(BSTR name) override
    {
        std::vector<RuleData> rules = Load();
        for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
            if (rule->name == Take(name)) {
                rules.erase(rule);
                return Store(rules);
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(BSTR name, INetFwRule** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Hands back a live copy of the first rule with that name, so later changes to it are
        // written to the file.
        for (const RuleData& rule : Load()) {
            if (rule.name == Take(name)) {
                *out = new Rule(rule, true);
                return S_OK;
            }
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    // The new enumerator starts with one reference, which passes to the caller.
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = new RuleEnumerator(Load());
        return S_OK;
    }
};

class Policy : public Object<INetFwPolicy2> {
public:
    // Each call makes a new collection; since collections keep no state, they all work on the same
    // file.
    HRESULT STDMETHODCALLTYPE get_Rules(INetFwRules** rules) override
    {
        if (!rules)
            return E_POINTER;
        *rules = new Rules;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_CurrentProfileTypes(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FirewallEnabled(NET_FW_PROFILE_TYPE2, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FirewallEnabled(NET_FW_PROFILE_TYPE2, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ExcludedInterfaces(NET_FW_PROFILE_TYPE2, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ExcludedInterfaces(NET_FW_PROFILE_TYPE2, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BlockAllInboundTraffic(NET_FW_PROFILE_TYPE2, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_BlockAllInboundTraffic(NET_FW_PROFILE_TYPE2, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(NET_FW_PROFILE_TYPE2, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(NET_FW_PROFILE_TYPE2, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_UnicastResponsesToMulticastBroadcastDisabled(NET_FW_PROFILE_TYPE2,
                                                                              VARIANT_BOOL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_UnicastResponsesToMulticastBroadcastDisabled(NET_FW_PROFILE_TYPE2,
                                                                              VARIANT_BOOL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ServiceRestriction(INetFwServiceRestriction**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableRuleGroup(LONG, BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsRuleGroupEnabled(LONG, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RestoreLocalFirewallDefaults() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultInboundAction(NET_FW_PROFILE_TYPE2, NET_FW_ACTION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DefaultInboundAction(NET_FW_PROFILE_TYPE2, NET_FW_ACTION) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultOutboundAction(NET_FW_PROFILE_TYPE2, NET_FW_ACTION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DefaultOutboundAction(NET_FW_PROFILE_TYPE2, NET_FW_ACTION) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsRuleGroupCurrentlyEnabled(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LocalPolicyModifyState(NET_FW_MODIFY_STATE* state) override
    {
        if (!state)
            return E_POINTER;
        // e.g. "policy" gives NET_FW_MODIFY_STATE_GP_OVERRIDE, "inbound"
        // NET_FW_MODIFY_STATE_INBOUND_BLOCKED, and anything else, unset included,
        // NET_FW_MODIFY_STATE_OK.
        const std::wstring asked = Environment(L"PRUMO_FIREWALL_MODIFY_STATE");
        *state = asked == L"policy"    ? NET_FW_MODIFY_STATE_GP_OVERRIDE
                 : asked == L"inbound" ? NET_FW_MODIFY_STATE_INBOUND_BLOCKED
                                       : NET_FW_MODIFY_STATE_OK;
        return S_OK;
    }
};

// Makes policy objects when policy is true and new rule objects otherwise; the two exist as
// globals, one for each class.
class Factory : public IClassFactory {
public:
    explicit Factory(bool policy) : policy_(policy) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // No AddRef is needed here because the factory is not reference-counted.
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static: lives as long as the DLL
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Aggregation is refused, and the "service" failure applies only to the policy class, so new
    // rules can still be made.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (policy_ && Failing(L"service"))
            return HRESULT_FROM_WIN32(EPT_S_NOT_REGISTERED);
        IUnknown* object = policy_ ? static_cast<IUnknown*>(static_cast<INetFwPolicy2*>(new Policy))
                                   : static_cast<IUnknown*>(static_cast<INetFwRule*>(new Rule));
        // QueryInterface adds the caller's reference and Release drops the creator's, so on
        // success the caller holds the only one, and on E_NOINTERFACE the object is deleted.
        const HRESULT result = object->QueryInterface(iid, out);
        object->Release();
        return result;
    }
    // Locks share liveObjects with live objects, so a locked server keeps DllCanUnloadNow
    // answering S_FALSE.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&liveObjects);
        else
            InterlockedDecrement(&liveObjects);
        return S_OK;
    }

private:
    bool policy_;
};

// Global factories live as long as the DLL; DllGetClassObject hands out their addresses.
Factory policyFactory(true);
Factory ruleFactory(false);

// Gives an empty string when the value is missing, not a string, or larger than the buffer.
std::wstring ReadString(HKEY key, const wchar_t* name)
{
    wchar_t value[MAX_PATH * 2];
    DWORD size = sizeof(value);
    // RRF_NOEXPAND keeps an expandable value's raw text, with its variables unexpanded.
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

// The size is in bytes and includes the terminating null; e.g. "Both" is written as 10 bytes.
LONG WriteString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

extern "C" {

// Thread attach and detach calls are turned off because nothing here keeps per-thread state.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Hands out the global factory of the asked class; the factories need no AddRef.
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid == kNetFwPolicy2)
        return policyFactory.QueryInterface(iid, out);
    if (clsid == kNetFwRule)
        return ruleFactory.QueryInterface(iid, out);
    if (out)
        *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Zero only when no objects or locks remain.
HRESULT WINAPI DllCanUnloadNow() { return liveObjects == 0 ? S_OK : S_FALSE; }

// Points both classes at this DLL, saving each key's earlier server and threading model first.
HRESULT WINAPI DllRegisterServer()
{
    const std::wstring self = ModulePath();
    for (const wchar_t* path : kClassKeys) {
        HKEY key = nullptr;
        LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                      nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
        // A key that did not exist yet reads as empty, and that empty string is what gets saved.
        const std::wstring current = ReadString(key, nullptr);
        // Running registration again leaves the saved values alone, since saving now would replace
        // the earlier server with this DLL's own path.
        if (current != self) {
            WriteString(key, L"PrumoReplaced", current);
            WriteString(key, L"PrumoReplacedThreadingModel", ReadString(key, L"ThreadingModel"));
        }
        status = WriteString(key, nullptr, self);
        if (status == ERROR_SUCCESS)
            status = WriteString(key, L"ThreadingModel", L"Both");
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

// Keys without a saved value are left as they are, and the keys themselves are never deleted; it
// always returns S_OK.
HRESULT WINAPI DllUnregisterServer()
{
    for (const wchar_t* path : kClassKeys) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            continue;
        DWORD type = 0;
        // Restores the saved server and threading model (an empty saved server is written back as
        // empty), then drops the saved values so a second unregistration does nothing.
        if (RegQueryValueExW(key, L"PrumoReplaced", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS) {
            WriteString(key, nullptr, ReadString(key, L"PrumoReplaced"));
            WriteString(key, L"ThreadingModel", ReadString(key, L"PrumoReplacedThreadingModel"));
            RegDeleteValueW(key, L"PrumoReplaced");
            RegDeleteValueW(key, L"PrumoReplacedThreadingModel");
        }
        RegCloseKey(key);
    }
    return S_OK;
}

}  // extern "C"
