// Path rules the tool applies to the executable's path, as Windows counts and splits it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prumo {

class FileSystem;

// Length in UTF-16 code units, the unit of Windows' path limits.
std::size_t Utf16Length(std::string_view utf8);

// Longest path the system opens without the "\\?\" form, in UTF-16 code units, less
// the terminating zero.
inline constexpr std::size_t kMaxPath = 259;

// A path that names its place whatever the current folder: a drive and a backslash
// ("C:\..."), or a network share ("\\server\share\..."). Device and long-form
// prefixes ("\\?\", "\\.\") are not taken.
bool IsFullPath(std::string_view path);

// A full path on a drive of this machine: a letter, a colon and a backslash ("C:\...").
bool IsDrivePath(std::string_view path);

// Whether a step of the path is one of the names Windows opens as a device in any folder (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$), with or without an extension.
bool NamesDevice(std::string_view path);

// The part after the last "\" or ":"; empty when the path ends in one.
std::string_view FileNamePart(std::string_view path);

// Everything up to and including the last "\" or ":", less one trailing "\".
std::string_view FolderPart(std::string_view path);

// Why a folder cannot be made absolute, or nullptr when it can be tried.
const char* FolderProblem(std::string_view folder);

// The parent of an absolute folder; empty for a drive root or a network share.
std::string ParentFolder(std::string_view folder);

// Whether two paths name the same file or folder, whatever their spelling: by identity where
// both open, else by their texts made absolute, case folded as the file system folds it.
bool SameFile(FileSystem& files, const std::string& a, const std::string& b);

// The installation root for an executable path: the parent of the executable's folder.
// Throws SetupError when the folder is unusable.
std::string RootOfExecutable(std::string_view executable, FileSystem& files);

}  // namespace prumo
