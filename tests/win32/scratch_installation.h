// A scratch installation of the stand-in OpenVPN GUI built beside the tests under Wine.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "scratch.h"

namespace prumo::testing {

// The stand-in OpenVPN GUI built beside these tests, copied into a scratch installation.
struct Installation {
    ScratchFolder root;
    std::wstring exe = root / L"bin\\openvpn-gui.exe";
    std::wstring launches = root / L"bin\\launches.txt";

    Installation()
    {
        CreateDirectoryW((root / L"bin").c_str(), nullptr);
        CreateDirectoryW((root / L"config").c_str(), nullptr);
        const char* standin = std::getenv("PRUMO_STANDIN");
        EXPECT_TRUE(standin) << "PRUMO_STANDIN names the stand-in openvpn-gui.exe";
        if (standin) {
            EXPECT_TRUE(CopyFileW(FromHostPath(standin).c_str(), exe.c_str(), FALSE));
        }
        // Quiet however it is started: the desktop's shell does not pass this environment on.
        SetEnvironmentVariableW(L"PRUMO_STANDIN_QUIET", L"1");
        WriteWhole(root / L"bin\\quiet.txt", "");
    }

    // The stand-in's record of its first start, waiting a while for it to appear.
    std::string FirstLaunch() const
    {
        for (int i = 0; i < 200; ++i) {
            const std::string record = ReadWhole(launches);
            if (record != "<missing>" && !record.empty() && record.back() == '\n')
                return record;
            Sleep(50);
        }
        return "<none>";
    }
};

}  // namespace prumo::testing
