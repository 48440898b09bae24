#include "credential_bundle_win32.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "handles.h"
#include "path_resolution.h"
#include "program.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"
#include "text.h"

namespace prumo::win32 {

namespace {

// The folder made absolute now, as the open-file dialog moves the current folder later; as
// it is when it cannot be.
std::wstring Absolute(const std::wstring& folder)
{
    const std::wstring full = FullPath(folder);
    return full.empty() ? folder : full;
}

// The environment variable's value, or nothing when it is not set or empty.
std::optional<std::wstring> EnvironmentValue(const wchar_t* name)
{
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed <= 1)
        return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    if (length == 0 || length >= needed)
        return std::nullopt;
    value.resize(length);
    return value;
}

}  // namespace

std::wstring BundleFolder(const std::optional<std::string>& named)
{
    if (named)
        return Absolute(Widen(*named));
    if (const std::optional<std::wstring> value = EnvironmentValue(kBundleVariable))
        return Absolute(*value);
    const std::wstring module = ModulePath();
    return module.substr(0, module.find_last_of(L'\\') + 1) + L"credenciais";
}

namespace {

// How long reading one item may take: a bundle on a share that stops answering, or an item
// that blocks, fails the save instead of hanging it.
constexpr DWORD kItemReadWaitMs = 20000;

struct ItemRead {
    std::wstring path;
    std::size_t limit;
    BundleItem result;
    std::string failure;  // the text to throw, when not empty
};

// What an error finding or opening the item says of it: not there, not a file at all (a Unix
// pipe or device under Wine is refused this way, before anything opens it), or a failure to
// tell with `text` ({} the path, then the system's reason).
void SortOpenError(ItemRead& read, DWORD code, const char* text)
{
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        read.result = {BundleItem::Status::Missing, {}};
    else if (code == ERROR_INVALID_PARAMETER || code == ERROR_INVALID_FUNCTION)
        read.result = {BundleItem::Status::NotAFile, {}};
    else
        read.failure = FillIn(text, {Narrow(read.path), WithoutTrailingStops(ErrorText(code))});
}

void ReadItemFile(ItemRead& read)
{
    const std::wstring& path = read.path;
    // A pipe or a device in the folder is refused before it is opened: opening one can block.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SortOpenError(read, GetLastError(), texts::kCannotOpenFile);
        return;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        read.result = {BundleItem::Status::NotAFile, {}};
        return;
    }
    const UniqueHandle file = OwnFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_NO_RECALL | kNoImpersonation,
                                                  nullptr));
    if (!file) {
        SortOpenError(read, GetLastError(), texts::kCannotOpenFile);
        return;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        read.result = {BundleItem::Status::NotAFile, {}};
        return;
    }
    // Too large is told from the size, without reading it; a file that grows meanwhile is
    // caught by the count below.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > read.limit) {
        read.result = {BundleItem::Status::TooLarge, {}};
        return;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr)) {
            read.failure = FillIn(texts::kCannotReadFile, {Narrow(path), WithoutTrailingStops(LastError().text)});
            return;
        }
        if (got == 0) {
            read.result = {BundleItem::Status::Found, std::move(bytes)};
            return;
        }
        bytes.append(buffer, got);
        if (bytes.size() > read.limit) {
            read.result = {BundleItem::Status::TooLarge, {}};
            return;
        }
    }
}

}  // namespace

// What a bundle and its reading thread share; each holds it, so either may go first.
struct BundleReader {
    UniqueHandle asked{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    UniqueHandle answered{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // Set before `asked`: the item to read, or nothing when the bundle goes.
    std::shared_ptr<ItemRead> read;
};

namespace {

DWORD WINAPI BundleReaderMain(void* data)
{
    const std::shared_ptr<BundleReader> reader(*static_cast<std::shared_ptr<BundleReader>*>(data));
    delete static_cast<std::shared_ptr<BundleReader>*>(data);
    for (;;) {
        WaitForSingleObject(reader->asked.get(), INFINITE);
        const std::shared_ptr<ItemRead> read = reader->read;
        if (!read)
            return 0;
        ReadItemFile(*read);
        SetEvent(reader->answered.get());
    }
}

// A reading thread, waiting for its first item; nothing when none can be had.
std::shared_ptr<BundleReader> StartReader()
{
    auto reader = std::make_shared<BundleReader>();
    if (!reader->asked || !reader->answered)
        return nullptr;
    auto* handed = new std::shared_ptr<BundleReader>(reader);
    const UniqueHandle thread(CreateThread(nullptr, 0, BundleReaderMain, handed, 0, nullptr));
    if (!thread) {
        delete handed;
        return nullptr;
    }
    return reader;
}

}  // namespace

FolderBundle::~FolderBundle()
{
    if (reader_)
        SetEvent(reader_->asked.get());  // no item: the thread ends
}

BundleItem FolderBundle::Read(int item, std::size_t limit)
{
    auto read = std::make_shared<ItemRead>(ItemRead{folder_ + L"\\" + std::to_wstring(item) + L".pem", limit, {}, {}});
    // Read on the bundle's own thread, one item at a time, each waited for a bounded time; a
    // thread still stuck when the time is up keeps its share of the work and ends with the
    // process, and a later read gets a thread of its own. One thread serves every item of a
    // save: under Wine each new thread costs milliseconds.
    if (!reader_)
        reader_ = StartReader();
    if (!reader_) {
        ReadItemFile(*read);
    } else {
        reader_->read = read;
        SetEvent(reader_->asked.get());
        if (WaitForSingleObject(reader_->answered.get(), kItemReadWaitMs) != WAIT_OBJECT_0) {
            reader_.reset();
            throw SetupError(
                FillIn(texts::kCannotReadFile, {Narrow(read->path), WithoutTrailingStops(ErrorText(WAIT_TIMEOUT))}));
        }
        reader_->read.reset();
    }
    if (!read->failure.empty())
        throw SetupError(read->failure);
    return std::move(read->result);
}

std::string FolderBundle::Folder() { return Narrow(folder_); }

}  // namespace prumo::win32
