// A registry value set, or removed, for the time of a test, under Wine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace prumo::testing {

// A string value (64-bit view) set, or removed, for a test, and put back afterwards; a key
// it had to create goes too.
class TestValue {
public:
    // Opens the key, creating it if needed, and saves the value as it was. It then sets `data` as
    // REG_SZ, or deletes the value when `data` is empty; when the key cannot be opened, the test
    // fails and nothing is restored later.
    TestValue(HKEY root, const wchar_t* key, const wchar_t* name, const std::optional<std::wstring>& data)
        : root_(root), key_(key), name_(name)
    {
        DWORD disposition = 0;
        // Query access is needed to save the old value, and set access to write it now and put it
        // back later.
        const LSTATUS status = RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY,
                                               nullptr, &opened_, &disposition);
        if (status != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot open a registry key for the test, error " << status;
            opened_ = nullptr;
            return;
        }
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        // The first query, with no buffer, only learns the size; the second fills a buffer of
        // exactly that size, so the old bytes and type come back unchanged.
        DWORD size = 0;
        if (RegQueryValueExW(opened_, name, nullptr, &oldType_, nullptr, &size) == ERROR_SUCCESS) {
            old_.emplace(size, BYTE{0});
            RegQueryValueExW(opened_, name, nullptr, &oldType_, old_->data(), &size);
        }
        if (data) {
            // The size counts the terminating null: L"ab" takes (2+1)*2 = 6 bytes.
            EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(opened_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data->c_str()),
                                                    static_cast<DWORD>((data->size() + 1) * sizeof(wchar_t))));
        } else {
            RegDeleteValueW(opened_, name);
        }
    }
    ~TestValue()
    {
        // A failed open left opened_ null, so there is nothing to put back.
        if (!opened_)
            return;
        if (old_)
            RegSetValueExW(opened_, name_, 0, oldType_, old_->data(), static_cast<DWORD>(old_->size()));
        else
            RegDeleteValueW(opened_, name_);
        RegCloseKey(opened_);
        // Only a key the constructor created is deleted, through root_ and the path, after the
        // handle is closed.
        if (createdKey_)
            RegDeleteKeyExW(root_, key_, KEY_WOW64_64KEY, 0);
    }
    TestValue(const TestValue&) = delete;
    TestValue& operator=(const TestValue&) = delete;

private:
    HKEY root_;
    // These hold the caller's pointers, not copies, so those strings must outlive the object.
    const wchar_t* key_;
    const wchar_t* name_;
    HKEY opened_ = nullptr;
    bool createdKey_ = false;
    DWORD oldType_ = 0;
    std::optional<std::vector<BYTE>> old_;
};

}  // namespace prumo::testing
