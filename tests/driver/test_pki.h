// The throwaway PKI the tests' fixture makes at the start of a run (tests/interop/make-pki.sh
// and make-pki-variants.sh) in the folder PRUMO_TEST_PKI names: pki/, a good one with the
// server and clients 1 to 10; variants/, files that differ from it in one way each.
#pragma once

#include <cstdlib>
#include <string>

#include "scratch.h"

namespace prumo::testing {

// A file of the test PKI, as Wine sees it ("pki\\ca.crt", "variants\\cliente1-expired.crt");
// empty when the tests were not given one.
inline std::wstring TestPkiPath(const std::wstring& relative)
{
    const char* root = std::getenv("PRUMO_TEST_PKI");
    return root && *root ? FromHostPath(root) + L"\\" + relative : std::wstring();
}

inline std::string TestPkiFile(const std::wstring& relative) { return ReadWhole(TestPkiPath(relative)); }

// The PKI file a bundle item holds, as tools/montar-credenciais picks it.
inline std::wstring GoodItemPath(int item)
{
    if (item == 1)
        return L"pki\\ca.crt";
    if (item == 2)
        return L"pki\\dh.pem";
    if (item == 3)
        return L"pki\\issued\\server.crt";
    if (item == 4)
        return L"pki\\private\\server.key";
    const int client = item % 2 == 1 ? (item - 3) / 2 : (item - 4) / 2;
    return item % 2 == 1 ? L"pki\\issued\\cliente" + std::to_wstring(client) + L".crt"
                         : L"pki\\private\\cliente" + std::to_wstring(client) + L".key";
}

// The bytes of item 1 to 24 of the good PKI's bundle.
inline std::string GoodItem(int item) { return TestPkiFile(GoodItemPath(item)); }

}  // namespace prumo::testing
