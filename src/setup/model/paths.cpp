/*
 * Parses and checks Windows path text; only SameFile and RootOfExecutable ask the FileSystem.
 * RootLength, using SkipComponents, measures a path's root (drive, UNC share or "\\?\" form), so
 * ParentFolder never climbs above it. FolderProblem rejects folder text by length, colons and
 * characters. RootOfExecutable chains FolderPart, FolderProblem, FullFolderPath and ParentFolder
 * to turn an executable into its installation root.
 */
#include "paths.h"

#include <algorithm>

#include "setup/ports/file_system.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

constexpr std::string_view kLongPrefix = "\\\\?\\";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDriveAt(std::string_view path, std::size_t at)
{
    return path.size() >= at + 2 && IsAsciiLetter(path[at]) && path[at + 1] == ':';
}

// End of the first `components` components after `from`, stopping at a separator.
std::size_t SkipComponents(std::string_view path, std::size_t from, int components)
{
    // For example, "\\srv\share\x" from 2 with two components: "srv" ends at 5, the separator is
    // skipped, "share" ends at 11, and 11 is returned.
    std::size_t at = from;
    for (int i = 0; i < components; ++i) {
        if (i > 0) {
            if (at >= path.size())
                return at;
            ++at;  // the separator between components
        }
        while (at < path.size() && !IsSeparator(path[at]))
            ++at;
    }
    return at;
}

// How much of an absolute path is its root: "C:\", "\\server\share", "\\?\C:\", ...
std::size_t RootLength(std::string_view path)
{
    if (path.starts_with(kLongPrefix)) {
        std::string_view rest = path.substr(kLongPrefix.size());
        if (rest.starts_with("UNC\\"))
            return SkipComponents(path, kLongPrefix.size() + 4, 2);
        if (HasDriveAt(path, kLongPrefix.size())) {
            std::size_t end = kLongPrefix.size() + 2;
            // "\\?\C:\x" gives 7; "\\?\C:" gives 6.
            return end < path.size() && IsSeparator(path[end]) ? end + 1 : end;
        }
        // Any other long form, such as a volume name, takes its first component as root.
        return SkipComponents(path, kLongPrefix.size(), 1);
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return SkipComponents(path, 2, 2);
    if (HasDriveAt(path, 0))
        return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte that is not a 10xxxxxx continuation byte starts a character.
        if ((byte & 0xC0) != 0x80)
            ++units;
        // For example, "é" (two bytes) counts 1, and a four-byte character counts 2.
        if (byte >= 0xF0)
            ++units;  // beyond the basic plane: a surrogate pair
    }
    return units;
}

bool IsFullPath(std::string_view path)
{
    // Only "X:\" counts; "C:x" is relative to the drive's current folder.
    if (HasDriveAt(path, 0))
        return path.size() > 2 && path[2] == '\\';
    // Long and device forms are refused; UNC needs non-empty server and share names and a
    // backslash after the share.
    if (!path.starts_with("\\\\") || path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\"))
        return false;
    const std::size_t serverEnd = path.find('\\', 2);
    if (serverEnd == std::string_view::npos || serverEnd == 2)
        return false;
    const std::size_t shareEnd = path.find('\\', serverEnd + 1);
    return shareEnd != std::string_view::npos && shareEnd > serverEnd + 1;
}

bool IsDrivePath(std::string_view path) { return HasDriveAt(path, 0) && path.size() > 2 && path[2] == '\\'; }

bool NamesDevice(std::string_view path)
{
    // Every component is checked, including an empty one after a trailing separator; at reaching
    // size+1 ends the loop.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find_first_of("\\/", at), path.size());
        std::string_view step = path.substr(at, end - at);
        // A name counts up to its first dot and without trailing spaces or colons, so "nul.txt",
        // "CON " and "com1:" all match.
        step = step.substr(0, step.find('.'));
        while (!step.empty() && (step.back() == ' ' || step.back() == ':'))
            step.remove_suffix(1);
        const std::string name = AsciiLower(step);
        if (name == "con" || name == "prn" || name == "aux" || name == "nul" || name == "conin$" ||
            name == "conout$")
            return true;
        // "com1" matches, but "com0" and "com10" do not.
        if (name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) && name[3] >= '1' &&
            name[3] <= '9')
            return true;
        at = end + 1;
    }
    return false;
}

std::string_view FileNamePart(std::string_view path)
{
    // A colon also cuts, so "C:x.exe" gives "x.exe"; forward slashes do not.
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view FolderPart(std::string_view path)
{
    const std::size_t cut = path.find_last_of("\\:");
    if (cut == std::string_view::npos)
        return {};
    std::string_view folder = path.substr(0, cut + 1);
    // "C:\a\b.exe" gives "C:\a"; text with neither backslash nor colon has no folder.
    if (folder.ends_with('\\'))
        folder.remove_suffix(1);
    return folder;
}

const char* FolderProblem(std::string_view folder)
{
    const bool longForm = folder.starts_with(kLongPrefix);
    // The limit of 248 counts UTF-16 units, not bytes; the long form is exempt.
    if (!longForm && Utf16Length(folder) >= 248)
        return texts::kPathTooLong;

    std::size_t driveEnd = longForm ? kLongPrefix.size() : 0;
    if (HasDriveAt(folder, driveEnd))
        driveEnd += 2;
    // A colon is allowed only just after a drive letter: "C:\a:b" is refused.
    if (folder.find(':', driveEnd) != std::string_view::npos)
        return texts::kPathFormat;

    bool blank = true;
    for (char c : folder) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ')
            blank = false;
        // Control bytes and " < > | are refused, and so is text with no byte above a space,
        // including empty text.
        if (byte < 0x20 || c == '"' || c == '<' || c == '>' || c == '|')
            return texts::kPathChars;
    }
    return blank ? texts::kPathChars : nullptr;
}

std::string ParentFolder(std::string_view folder)
{
    const std::size_t root = RootLength(folder);
    while (folder.size() > root && IsSeparator(folder.back()))
        folder.remove_suffix(1);
    // Nothing beyond the root, as in "C:\", means no parent: empty.
    if (folder.size() <= root)
        return {};

    const std::size_t cut = folder.find_last_of("\\/");
    if (cut == std::string_view::npos)
        return {};
    // The cut is clamped to the root: "C:\a" gives "C:\", "C:\a\b\" gives "C:\a".
    return std::string(folder.substr(0, cut < root ? root : cut));
}

bool SameFile(FileSystem& files, const std::string& a, const std::string& b)
{
    const std::string identity = files.Identity(a);
    if (!identity.empty()) {
        const std::string other = files.Identity(b);
        // Identities decide only when both are non-empty; otherwise absolute path texts are
        // compared.
        if (!other.empty())
            return identity == other;
    }
    std::string fullA, fullB;
    // If either path cannot be made absolute, the texts as given are compared.
    if (files.FullFolderPath(a, fullA) || files.FullFolderPath(b, fullB))
        return SamePathText(a, b);
    return SamePathText(fullA, fullB);
}

std::string RootOfExecutable(std::string_view executable, FileSystem& files)
{
    // For example, "C:\Program Files\OpenVPN\bin\openvpn-gui.exe" has folder "...\bin", whose
    // parent "C:\Program Files\OpenVPN" is returned.
    const std::string_view folder = FolderPart(executable);
    if (const char* problem = FolderProblem(folder))
        throw SetupError(problem);

    std::string full;
    if (const SystemError error = files.FullFolderPath(std::string(folder), full))
        throw SetupError(error.text);
    return ParentFolder(full);
}

}  // namespace prumo
