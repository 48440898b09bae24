// Every text the tool shows or writes, in the wording its users know.
#pragma once

namespace prumo::texts {

inline constexpr char kAttention[] = "Atenção";
inline constexpr char kConfirmation[] = "Confirmação";

inline constexpr char kFillEverything[] = "Informe todos os dados!";
inline constexpr char kWrongExecutable[] = "Nome do executável está incorreto!";
inline constexpr char kBadPort[] = "Porta inválida!";
inline constexpr char kBadAddress[] = "Endereço do servidor inválido!";
inline constexpr char kSaved[] = "Configurações aplicadas com sucesso!";

inline constexpr char kPathTooLong[] = "The specified path is too long";
inline constexpr char kPathFormat[] = "The path format is not supported";
inline constexpr char kPathChars[] = "Invalid characters in path";

inline constexpr char kDefaultRoot[] = "C:\\Program Files\\OpenVPN";
inline constexpr char kDefaultExecutable[] = "C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe";
inline constexpr char kExecutableName[] = "openvpn-gui.exe";

inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValue[] = "OpenVPN";

// Message box flags: OK button with the warning icon, and with the error icon.
inline constexpr unsigned kWarningBox = 0x30;
inline constexpr unsigned kErrorBox = 0x10;

}  // namespace prumo::texts
