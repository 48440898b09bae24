/*
 * Opens the named service through the Service Control Manager on each call, reads its start type
 * and state, turns on its automatic start, and restarts it by stopping, polling and starting it
 * again. It also derives a service's SID from its name. Every method gets its manager and service
 * handles through Open, which turns a service that is not installed into Step::Missing. The
 * handles close when the caller's UniqueService pair goes out of scope. Restart polls with
 * WaitFor, which leaves the last status it read for the caller to inspect.
 */
#include "service_win32.h"

#include <wincrypt.h>

#include <cstring>
#include <memory>
#include <vector>

#include "text.h"

namespace prumo::win32 {
namespace {

// Time between status queries in WaitFor, so a wait can run up to one interval past its timeout.
constexpr DWORD kPollMs = 100;

// Deleter that lets UniqueService close both manager and service handles with CloseServiceHandle.
struct ServiceCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using UniqueService = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceCloser>;

// The service opened for `access`; a failure is Missing when it is not installed.
ServiceFailure Open(const std::wstring& name, DWORD access, UniqueService& manager, UniqueService& service,
                    ServiceFailure::Step step)
{
    // The manager is asked only for connect rights; the rights actually wanted go to OpenServiceW.
    // The reset closes any handle the caller's pair already held.
    manager.reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return {step, LastError()};
    service.reset(OpenServiceW(manager.get(), name.c_str(), access));
    if (!service) {
        const DWORD code = GetLastError();
        // Only a service that does not exist becomes Missing; any other failure, such as access
        // denied, carries the caller's step.
        return {code == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceFailure::Step::Missing : step, Error(code)};
    }
    return {};
}

bool QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS& status)
{
    DWORD needed = 0;
    // SERVICE_STATUS_PROCESS fits in its own size, so `needed` is never looked at.
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                                &needed) != FALSE;
}

// Polls the service's state until `done` holds for it, at most `timeoutMs`; the last status
// read is left in `status`. False on a failed query (last error set) or when time ran out.
template <typename Done>
bool WaitFor(SC_HANDLE service, unsigned timeoutMs, SERVICE_STATUS_PROCESS& status, Done done)
{
    // GetTickCount64 does not wrap, so the deadline compares directly. Example: with timeoutMs 250
    // and a service that never gets there, queries run at about 0, 100, 200 and 300 ms, and the
    // fourth fails with the timeout. A state reached on that last query still returns true.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (!QueryStatus(service, status))
            return false;
        if (done(status.dwCurrentState))
            return true;
        if (GetTickCount64() >= deadline) {
            // The timeout is set as the last error so callers can tell it from a failed query, as
            // Restart does.
            SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
            return false;
        }
        Sleep(kPollMs);
    }
}

}  // namespace

// The name is what OpenServiceW is given on every call.
Win32AutomaticService::Win32AutomaticService(std::wstring name) : name_(std::move(name)) {}

SystemError Win32AutomaticService::Query(ServiceState& state)
{
    // State starts cleared, so a missing service reports not installed, not automatic and not
    // running, with no error.
    state = {};
    UniqueService manager, service;
    if (const ServiceFailure failure = Open(name_, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS, manager, service,
                                            ServiceFailure::Step::Configure))
        return failure.step == ServiceFailure::Step::Missing ? SystemError{} : failure.error;
    state.installed = true;
    DWORD needed = 0;
    // This first call only sizes the buffer; unless its last error is ERROR_INSUFFICIENT_BUFFER,
    // that error is returned.
    QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return LastError();
    // The buffer holds the config struct and the strings it points into, so it must outlive
    // `config`.
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.get(), config, needed, &needed))
        return LastError();
    state.automaticStart = config->dwStartType == SERVICE_AUTO_START;
    SERVICE_STATUS_PROCESS status{};
    if (!QueryStatus(service.get(), status))
        return LastError();
    // Pending states such as start pending or stop pending count as not running.
    state.running = status.dwCurrentState == SERVICE_RUNNING;
    return {};
}

ServiceFailure Win32AutomaticService::SetAutomaticStart()
{
    UniqueService manager, service;
    if (ServiceFailure failure = Open(name_, SERVICE_CHANGE_CONFIG, manager, service, ServiceFailure::Step::Configure))
        return failure;
    // SERVICE_NO_CHANGE and the nulls leave every other setting as it is; only the start type
    // changes.
    if (!ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        return {ServiceFailure::Step::Configure, LastError()};
    return {};
}

ServiceFailure Win32AutomaticService::Restart(bool onlyIfRunning, unsigned stopWaitMs, unsigned runWaitMs)
{
    UniqueService manager, service;
    // One handle with query, stop and start rights serves the whole restart; a failure to open it
    // is reported as the Stop step.
    if (ServiceFailure failure = Open(name_, SERVICE_QUERY_STATUS | SERVICE_STOP | SERVICE_START, manager, service,
                                      ServiceFailure::Step::Stop))
        return failure;

    SERVICE_STATUS_PROCESS status{};
    if (!QueryStatus(service.get(), status))
        return {ServiceFailure::Step::Stop, LastError()};
    // A service in any state but stopped is stopped first, so a restart ends with a fresh start.
    const bool wasStopped = status.dwCurrentState == SERVICE_STOPPED;
    if (!wasStopped) {
        // One already stopping is waited for; one starting is asked to stop like a running one.
        if (status.dwCurrentState != SERVICE_STOP_PENDING) {
            SERVICE_STATUS stopped{};
            // ERROR_SERVICE_NOT_ACTIVE means it stopped between the query and the control, which
            // counts as stopped; the wait below confirms it.
            if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &stopped) &&
                GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
                return {ServiceFailure::Step::Stop, LastError()};
        }
        if (!WaitFor(service.get(), stopWaitMs, status, [](DWORD state) { return state == SERVICE_STOPPED; }))
            return {ServiceFailure::Step::Stop, LastError()};
    }
    // With onlyIfRunning, a service that was already stopped stays stopped; one that was running
    // or pending is started again.
    if (wasStopped && onlyIfRunning)
        return {};

    if (!StartServiceW(service.get(), 0, nullptr))
        return {ServiceFailure::Step::Start, LastError()};
    // The wait ends on the first state that is not start pending, whether that is running or
    // stopped again.
    if (!WaitFor(service.get(), runWaitMs, status,
                 [](DWORD state) { return state != SERVICE_START_PENDING; })) {
        const DWORD code = GetLastError();
        // Still pending at the deadline is reported as NotRunning; a failed query stays a Start
        // failure.
        if (code == ERROR_SERVICE_REQUEST_TIMEOUT)
            return {ServiceFailure::Step::NotRunning, Error(code)};
        return {ServiceFailure::Step::Start, Error(code)};
    }
    if (status.dwCurrentState != SERVICE_RUNNING) {
        // It ended while starting: its own exit code says why, when it gave one.
        const DWORD code = status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR || status.dwWin32ExitCode == 0
                               ? ERROR_SERVICE_NEVER_STARTED
                               : status.dwWin32ExitCode;
        // Example: a service that exits with code 2 reports 2. One that reports
        // ERROR_SERVICE_SPECIFIC_ERROR or 0 reports ERROR_SERVICE_NEVER_STARTED instead, since
        // neither says why.
        return {ServiceFailure::Step::Start, Error(code)};
    }
    return {};
}

std::wstring ServiceSid(const std::wstring& name)
{
    std::wstring upper = name;
    // Upper-cases in place; the hash covers the capitalised UTF-16 bytes without a terminating
    // zero.
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));

    BYTE digest[20] = {};
    HCRYPTPROV provider = 0;
    // A verify-only context needs no key container. Any failure here or in hashing returns an
    // empty string.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return {};
    HCRYPTHASH hash = 0;
    DWORD size = sizeof(digest);
    // The chain stops at the first failing call, and the size check ensures all 20 bytes were
    // written.
    const bool hashed = CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash) &&
                        CryptHashData(hash, reinterpret_cast<const BYTE*>(upper.data()),
                                      static_cast<DWORD>(upper.size() * sizeof(wchar_t)), 0) &&
                        CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == sizeof(digest);
    // The hash and the context are released whether or not hashing succeeded, before the result is
    // used.
    if (hash)
        CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    if (!hashed)
        return {};

    std::wstring sid = L"S-1-5-80";
    for (int i = 0; i < 5; ++i) {
        DWORD part = 0;
        std::memcpy(&part, digest + 4 * i, sizeof(part));  // little-endian, as Windows reads it
        // Each part is written as an unsigned decimal, adding five dash-separated fields after
        // S-1-5-80.
        sid += L"-" + std::to_wstring(part);
    }
    return sid;
}

}  // namespace prumo::win32
