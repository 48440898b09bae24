// Every text the tool shows or writes, in the wording its users know, and the names of
// the installation it looks for.
#pragma once

#include <string>
#include <string_view>

namespace prumo::texts {

// Captions of the tool's own message boxes.
inline constexpr char kAttention[] = "Atenção";
inline constexpr char kConfirmation[] = "Confirmação";

// The checks before a save.
inline constexpr char kFillEverything[] = "Informe todos os dados!";
inline constexpr char kWrongExecutable[] = "Nome do executável está incorreto!";
inline constexpr char kBadPort[] = "Porta inválida!";
inline constexpr char kBadAddress[] = "Endereço do servidor inválido!";
inline constexpr char kSaved[] = "Configurações aplicadas com sucesso!";

// Why a folder cannot be made the installation root.
inline constexpr char kPathTooLong[] = "The specified path is too long";
inline constexpr char kPathFormat[] = "The path format is not supported";
inline constexpr char kPathChars[] = "Invalid characters in path";

// The installation the tool looks for first, and the file it must be given.
inline constexpr char kDefaultRoot[] = "C:\\Program Files\\OpenVPN";
inline constexpr char kBinFolder[] = "\\bin";
inline constexpr char kExecutableName[] = "openvpn-gui.exe";
inline const std::string kDefaultExecutable = std::string(kDefaultRoot) + kBinFolder + "\\" + kExecutableName;

// The open-file dialog of the folder button: one type entry named after the file, with
// no pattern of its own.
inline constexpr char kBrowseTitle[] = "Selecione o executável do OpenVPN";
inline constexpr char kBrowseFilter[] = "openvpn-gui.exe";
inline const std::string kBrowseFolder = std::string(kDefaultRoot) + kBinFolder;

// The log-on start.
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValue[] = "OpenVPN";

// Failures while files and the registry are written; `reason` is the system's text
// without its trailing full stops.
inline std::string ResourceNotFound(int item) { return "Resource " + std::to_string(item) + " not found"; }
inline std::string CannotCreateFile(std::string_view path, std::string_view reason)
{
    return "Cannot create file \"" + std::string(path) + "\". " + std::string(reason);
}
inline std::string CannotOpenFile(std::string_view path, std::string_view reason)
{
    return "Cannot open file \"" + std::string(path) + "\". " + std::string(reason);
}
inline std::string CannotReadFile(std::string_view path, std::string_view reason)
{
    return "Cannot read file \"" + std::string(path) + "\". " + std::string(reason);
}
inline constexpr char kStreamWriteError[] = "Stream write error";
inline std::string FailedToCreateKey(std::string_view key, std::string_view reason)
{
    return "Failed to create key " + std::string(key) + ". " + std::string(reason);
}
inline std::string FailedToSetData(std::string_view name, std::string_view reason)
{
    return "Failed to set data for '" + std::string(name) + "'. " + std::string(reason);
}

// Failures of the profile file, by the error code the runtime reports them with.
inline constexpr char kIoFileNotFound[] = "The specified file was not found";
inline constexpr char kIoInvalidFileName[] = "Invalid file name - ";  // followed by the profile's path
inline constexpr char kIoTooManyOpenFiles[] = "Too many open files";
inline constexpr char kIoAccessDenied[] = "File access denied";
inline constexpr char kIoReadBeyondEnd[] = "Read beyond end of file";
inline constexpr char kIoDiskFull[] = "Disk full";
inline constexpr char kIoInvalidNumeric[] = "Invalid numeric input";
inline std::string IoError(unsigned code) { return "I/O error " + std::to_string(code); }

}  // namespace prumo::texts
