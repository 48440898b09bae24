// The stand-in for OpenVPN's automatic service, installed as OpenVPNService for one test
// and removed after it, and what it logged.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "driver.h"
#include "scratch.h"

namespace prumo::e2e {

class StandInService {
public:
    static constexpr wchar_t kName[] = L"OpenVPNService";

    // Installs `program` as OpenVPNService, disabled as on some older installations,
    // starting profiles from `folder` and logging to `log`.
    StandInService(const std::wstring& program, const std::wstring& folder, const std::wstring& log,
                   bool neverRunning)
    {
        manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!manager_)
            return;
        Remove(manager_);  // left by a run that was cut short
        const std::wstring command = L"\"" + program + L"\" --folder \"" + folder + L"\" --log \"" + log + L"\"" +
                                     (neverRunning ? L" --never-running" : L"");
        SC_HANDLE service = CreateServiceW(manager_, kName, L"OpenVPN Service (Prumo's tests)", SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DISABLED, SERVICE_ERROR_NORMAL,
                                           command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        installed_ = service != nullptr;
        error_ = installed_ ? 0 : GetLastError();
        if (service)
            CloseServiceHandle(service);
    }

    ~StandInService()
    {
        if (manager_) {
            Remove(manager_);
            CloseServiceHandle(manager_);
        }
    }

    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    bool Installed() const { return installed_; }
    DWORD Error() const { return error_; }

    // The start type, or -1 when it cannot be read.
    static long StartType()
    {
        long type = -1;
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, kName, SERVICE_QUERY_CONFIG) : nullptr;
        if (service) {
            DWORD needed = 0;
            QueryServiceConfigW(service, nullptr, 0, &needed);
            std::vector<BYTE> buffer(needed);
            if (needed && QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                              needed, &needed))
                type = static_cast<long>(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->dwStartType);
            CloseServiceHandle(service);
        }
        if (manager)
            CloseServiceHandle(manager);
        return type;
    }

    // Stops the running service and sets it to start only when asked, as a clean-up tool or an
    // administrator might; true when both took.
    static bool StopAndSetManual()
    {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, kName, SERVICE_ALL_ACCESS) : nullptr;
        bool done = false;
        if (service) {
            SERVICE_STATUS_PROCESS status{};
            DWORD needed = 0;
            const auto query = [&] {
                return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                            sizeof(status), &needed) != FALSE;
            };
            SERVICE_STATUS stopped{};
            ControlService(service, SERVICE_CONTROL_STOP, &stopped);
            const bool ended =
                WaitUntil([&] { return query() && status.dwCurrentState == SERVICE_STOPPED; }, std::chrono::seconds(15));
            done = ended && ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            CloseServiceHandle(service);
        }
        if (manager)
            CloseServiceHandle(manager);
        return done;
    }

    // Stops the service, or ends its process when it will not stop (one that never reached
    // running), and deletes it; waits until it is gone.
    static void Remove(SC_HANDLE manager)
    {
        SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_ALL_ACCESS);
        if (!service)
            return;
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        const auto query = [&] {
            return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                        sizeof(status), &needed) != FALSE;
        };
        if (query() && status.dwCurrentState != SERVICE_STOPPED) {
            SERVICE_STATUS stopped{};
            if (status.dwCurrentState != SERVICE_RUNNING ||
                !ControlService(service, SERVICE_CONTROL_STOP, &stopped)) {
                if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, status.dwProcessId)) {
                    TerminateProcess(process, 1);
                    WaitForSingleObject(process, 10000);
                    CloseHandle(process);
                }
            }
            WaitUntil([&] { return !query() || status.dwCurrentState == SERVICE_STOPPED; }, std::chrono::seconds(15));
        }
        DeleteService(service);
        CloseServiceHandle(service);
        WaitUntil(
            [&] {
                SC_HANDLE left = OpenServiceW(manager, kName, SERVICE_QUERY_STATUS);
                if (left)
                    CloseServiceHandle(left);
                return left == nullptr;
            },
            std::chrono::seconds(15));
    }

private:
    SC_HANDLE manager_ = nullptr;
    bool installed_ = false;
    DWORD error_ = 0;
};

// The stand-in's log, line by line.
inline std::vector<std::string> ServiceLog(const std::wstring& path)
{
    std::vector<std::string> lines;
    const std::string text = prumo::testing::ReadWhole(path);
    if (text == "<missing>")
        return lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;  // still being written
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace prumo::e2e
