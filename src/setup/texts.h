// Every text the tool shows or writes, in the wording its users know, and the names of
// the installation it looks for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prumo::texts {

// Captions of the tool's own message boxes.
inline constexpr char kAttention[] = "Atenção";
inline constexpr char kConfirmation[] = "Confirmação";

// The checks before a save.
inline constexpr char kFillEverything[] = "Informe todos os dados!";
inline constexpr char kWrongExecutable[] = "Nome do executável está incorreto!";
inline constexpr char kBadPort[] = "Porta inválida!";
inline constexpr char kBadAddress[] = "Endereço do servidor inválido!";
inline constexpr char kExecutableNotFound[] = "Executável do OpenVPN GUI não encontrado!";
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

// Where the OpenVPN installer records its folder (HKEY_LOCAL_MACHINE, default value).
inline constexpr char kInstallerKey[] = "SOFTWARE\\OpenVPN";

// OpenVPN GUI did not take the saved profile, or could not be started.
inline std::string ProfileNotTaken(std::string_view profile)
{
    const std::string name(profile);
    return "O perfil " + name +
           " e a inicialização automática foram gravados, mas o OpenVPN GUI em execução não aceitou o perfil.\n\n"
           "Para conectar agora, clique com o botão direito no ícone do OpenVPN GUI na área de notificação e "
           "escolha " + name.substr(0, name.rfind('.')) + " > Conectar (se o perfil não aparecer, saia do OpenVPN GUI e "
           "abra-o de novo). Ele também conectará no próximo logon.";
}
inline std::string CannotStartGui(std::string_view reason)
{
    return "Não foi possível iniciar o OpenVPN GUI (" + std::string(reason) +
           "). O perfil e a inicialização automática já foram gravados.";
}

// The unattended run's log, a line a step.
inline std::string NoteValidated(std::string_view executable, std::string_view root)
{
    return "Dados validados; OpenVPN GUI: " + std::string(executable) + "; instalação: " + std::string(root);
}
inline std::string NoteWritten(std::string_view path) { return "Arquivo gravado: " + std::string(path); }
inline std::string NoteAutostart(bool currentUser, std::string_view name, std::string_view command)
{
    return std::string("Inicialização automática gravada: ") + (currentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE") +
           "\\" + kRunKey + " \"" + std::string(name) + "\" = " + std::string(command);
}
inline std::string NoteConnected(std::string_view profile, bool runningInstance)
{
    return runningInstance ? "O OpenVPN GUI em execução recebeu o perfil " + std::string(profile) + "."
                           : "OpenVPN GUI iniciado com o perfil " + std::string(profile) + ".";
}
inline std::string NoteNoDesktop(std::string_view profile)
{
    return "Sessão sem área de trabalho (serviço): o OpenVPN GUI não foi iniciado; o perfil " + std::string(profile) +
           " conectará no próximo logon.";
}

inline std::string NoteResult(int exitCode)
{
    const char* meaning[] = {"concluído", "erro de uso", "dados inválidos, nada foi alterado", "falha ao gravar",
                             "arquivos e inicialização automática gravados, mas o OpenVPN GUI não iniciou ou não "
                             "aceitou o perfil"};
    const bool known = exitCode >= 0 && exitCode <= 4;
    return "Resultado: " + std::to_string(exitCode) + (known ? std::string(" (") + meaning[exitCode] + ")" : "");
}
inline std::string CannotOpenLog(std::string_view path, std::string_view reason)
{
    return "Não foi possível abrir o arquivo de registro \"" + std::string(path) + "\": " + std::string(reason);
}
inline constexpr char kUsageNeedsTodos[] =
    "Executando como SYSTEM, a inicialização automática da conta SYSTEM não vale para ninguém: adicione /todos "
    "para gravá-la para todas as contas (HKEY_LOCAL_MACHINE).";

// An error code the system has no text for.
inline std::string UnknownSystemError(unsigned code) { return "System error " + std::to_string(code); }

// Failures while files and the registry are written; `reason` is the system's text
// without its trailing full stops.
inline std::string ResourceNotFound(int item) { return "Resource " + std::to_string(item) + " not found"; }
inline std::string ResourceEmpty(int item) { return "Resource " + std::to_string(item) + " is empty"; }
inline std::string ResourceTooLarge(int item) { return "Resource " + std::to_string(item) + " is too large"; }
inline std::string ResourceNotPem(int item) { return "Resource " + std::to_string(item) + " is not a PEM file"; }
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
// A failed save whose files could not all be put back: their earlier versions stay beside
// them ("<name>.<process>-<n>.bak") until a save succeeds.
inline std::string NotPutBack(std::string_view failure, const std::vector<std::string>& paths)
{
    std::string text = std::string(failure) + ". Could not put back";
    for (std::size_t i = 0; i < paths.size(); ++i)
        text += (i == 0 ? " \"" : ", \"") + paths[i] + "\"";
    return text + ": the earlier version is kept beside it as a .bak file";
}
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

// ---- Unattended mode: the usage text (/?) and the usage errors ------------------------------
// Kept together at the end of the file. In an error, "{}" stands for the switch or value as typed.

inline constexpr char kUsage[] =
    "Uso:\n"
    "  Prumo.exe /papel <Servidor|Cliente1…Cliente10> [/servidor <endereço>] [/porta <porta>]\n"
    "            [/openvpn <caminho do openvpn-gui.exe>] [/credenciais <pasta>] [/todos]\n"
    "            [/log <arquivo>]\n"
    "  Prumo.exe /?\n"
    "\n"
    "Sem argumentos, o Prumo abre a sua janela.\n"
    "\n"
    "  /papel        o papel desta máquina: Servidor ou Cliente1 a Cliente10.\n"
    "  /servidor     o endereço do servidor; necessário para um cliente.\n"
    "  /porta        a porta; padrão 8899.\n"
    "  /openvpn      o caminho do openvpn-gui.exe; padrão: a instalação encontrada nesta\n"
    "                máquina.\n"
    "  /credenciais  a pasta do pacote de credenciais; padrão: a indicada em PRUMO_CREDENCIAIS,\n"
    "                se houver, senão a pasta credenciais ao lado do Prumo.exe.\n"
    "  /todos        inicia o OpenVPN GUI no logon de todas as contas (chave Run de HKLM), em\n"
    "                vez de só na conta atual; necessário ao executar como SYSTEM.\n"
    "  /log          um arquivo ao qual o registro da execução é acrescentado.\n"
    "  /?            mostra esta ajuda.\n"
    "\n"
    "As opções podem começar com /, - ou -- e não distinguem maiúsculas de minúsculas;\n"
    "o valor de cada uma é o argumento seguinte.\n"
    "\n"
    "Códigos de saída:\n"
    "  0  concluído\n"
    "  1  erro de uso\n"
    "  2  dados inválidos (nada foi alterado)\n"
    "  3  falha ao gravar\n"
    "  4  arquivos e inicialização automática gravados, mas o OpenVPN GUI não iniciou ou não\n"
    "     aceitou o perfil\n";

inline constexpr char kUsageUnknownSwitch[] = "Opção desconhecida: \"{}\".";
inline constexpr char kUsageUnexpectedArgument[] = "Argumento inesperado: \"{}\" não é o valor de nenhuma opção.";
inline constexpr char kUsageMissingValue[] = "Falta o valor da opção \"{}\".";
inline constexpr char kUsageRepeatedSwitch[] = "A opção \"{}\" foi informada mais de uma vez.";
inline constexpr char kUsageUnknownRole[] = "Papel desconhecido: \"{}\". Use Servidor ou Cliente1 a Cliente10.";
inline constexpr char kUsageNoRole[] = "Falta o papel: informe /papel.";

}  // namespace prumo::texts
