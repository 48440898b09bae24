// COM for the adapters that need it (the firewall, the desktop's shell): an interface
// pointer owned once, and COM set up on the calling thread for a scope.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace prumo::win32 {

// An interface pointer released when its owner goes.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}

    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    // Where a call puts a new pointer; the one held before is released.
    Interface** Receive()
    {
        Reset();
        return &pointer_;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
    void Reset()
    {
        if (pointer_)
            std::exchange(pointer_, nullptr)->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

// COM on this thread for the scope, in the model asked for (COINIT_...); a thread already in
// COM in another model keeps it, which serves as well.
class ComScope {
public:
    explicit ComScope(DWORD model) : result_(CoInitializeEx(nullptr, model)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // S_OK when COM can be used on this thread; otherwise why not.
    HRESULT Result() const { return result_ == RPC_E_CHANGED_MODE ? S_OK : result_; }

private:
    HRESULT result_;
};

}  // namespace prumo::win32
