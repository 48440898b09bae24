// The credential bundle of an installation: a folder with one file per item, 1.pem to
// 24.pem. It is the folder "credenciais" beside Prumo.exe, or the folder named by the
// environment variable PRUMO_CREDENCIAIS when that is set and not empty.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "setup/ports/credential_bundle.h"

namespace prumo::win32 {

inline constexpr wchar_t kBundleVariable[] = L"PRUMO_CREDENCIAIS";

// The bundle folder, as an absolute one: `named` when given (the command line's), else the
// installation's. Ask before anything moves the current folder.
std::wstring BundleFolder(const std::optional<std::string>& named = std::nullopt);

struct BundleReader;

// Reads items on a thread of its own, made at the first read and kept for the others, so that
// an item that cannot be read (a share that stops answering) fails the save in bounded time.
class FolderBundle : public CredentialBundle {
public:
    explicit FolderBundle(std::wstring folder) : folder_(std::move(folder)) {}
    ~FolderBundle() override;
    FolderBundle(const FolderBundle&) = delete;
    FolderBundle& operator=(const FolderBundle&) = delete;

    BundleItem Read(int item, std::size_t limit) override;
    std::string Folder() override;

private:
    std::wstring folder_;
    std::shared_ptr<BundleReader> reader_;
};

}  // namespace prumo::win32
