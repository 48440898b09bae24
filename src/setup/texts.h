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
