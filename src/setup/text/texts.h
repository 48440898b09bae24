// Every text the tool shows or writes, in the wording its users know. A "{}" stands for a
// value, filled in order by FillIn (strings.h).
#pragma once

#include <array>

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
inline constexpr char kExecutablePathTooLong[] =
    "Caminho do OpenVPN GUI longo demais: o Windows não inicia no logon um programa com mais de 259 caracteres no "
    "caminho!";
inline constexpr char kSaved[] = "Configurações aplicadas com sucesso!";
inline constexpr char kNoInstallationRoot[] =
    "O openvpn-gui.exe deve estar na pasta bin de uma instalação do OpenVPN, não na raiz de uma unidade ou de um "
    "compartilhamento!";

// Another save into the same installation ({} its config folder), and a save a killed
// process left halfway ({} its files, each after the first following kListNext).
inline constexpr char kSaveBusy[] = "Outra gravação do Prumo está em andamento na pasta {}. Depois de 30 segundos de "
                                    "espera, nada foi alterado: tente de novo quando ela terminar.";
inline constexpr char kNoteWaitingForOtherSave[] =
    "Outra gravação do Prumo está em andamento na pasta {}; aguardando até 30 segundos.";
inline constexpr char kInterruptedSetUndone[] =
    "Uma gravação anterior foi interrompida no meio; os seus arquivos voltaram ao que eram antes dela: {}.";
inline constexpr char kInterruptedSetFinished[] =
    "Uma gravação anterior foi interrompida depois de colocar todos os seus arquivos; ela foi concluída: {}.";
inline constexpr char kListNext[] = ", ";

// The way back (/remover): what goes, what stays and why, and how it ended.
inline constexpr char kRemoved[] = "Configurações removidas com sucesso!";
inline constexpr char kRemoveBusy[] = "Outra gravação do Prumo está em andamento na pasta {}. Depois de 30 segundos de "
                                      "espera, nada foi removido: tente de novo quando ela terminar.";
// {} the profile's name without ".ovpn".
inline constexpr char kDisconnectNotConfirmed[] =
    "Os arquivos e a inicialização automática foram removidos, mas o OpenVPN GUI em execução não confirmou que "
    "desconectou o perfil {}. Se o túnel continuar ativo, desconecte-o pelo ícone do OpenVPN GUI na área de "
    "notificação, ou encerre a sessão.";
inline constexpr char kNoteRemoveFrom[] = "OpenVPN GUI: {}; instalação: {}";
inline constexpr char kNoteNothingToRemove[] = "Nada a remover: nenhum perfil gravado pelo Prumo na pasta {}.";
inline constexpr char kNoteNoConfigFolder[] = "Nada a remover: a pasta {} não existe.";
inline constexpr char kNoteNoInstallation[] = "Nada a remover: nenhuma instalação do OpenVPN encontrada.";
inline constexpr char kNoteNotOurs[] = "O perfil {} não é o que o Prumo grava: ele e os seus arquivos ficam.";
inline constexpr char kNoteCaKept[] = "O arquivo {} fica: o perfil {} também o usa.";
inline constexpr char kNoteDisconnected[] = "O OpenVPN GUI em execução desconectou o perfil {}.";
inline constexpr char kNoteRemovedFile[] = "Arquivo removido: {}";
// A side file of a finished set that could not be removed ({} its path).
inline constexpr char kNoteLeftoverKept[] =
    "O arquivo {}, de uma gravação já concluída, não pôde ser removido: ele fica, sem impedir esta gravação.";
// The hive, the key, the value's name; then the command it was given back.
inline constexpr char kNoteRunValueRemoved[] = "Inicialização automática removida: {}\\{} \"{}\"";
inline constexpr char kNoteRunValueRestored[] = "Inicialização automática devolvida: {}\\{} \"{}\" = {}";

// What each exit code of /remover means, the code being the index.
inline constexpr std::array<const char*, 5> kRemoveExitMeanings{
    "concluído",
    "erro de uso",
    "dados inválidos, nada foi alterado",
    "falha ao remover; tudo ficou como estava",
    "arquivos e inicialização automática removidos, mas um passo seguinte não se completou",
};

// Why a folder cannot be made the installation root.
inline constexpr char kPathTooLong[] = "The specified path is too long";
inline constexpr char kPathFormat[] = "The path format is not supported";
inline constexpr char kPathChars[] = "Invalid characters in path";

// A folder that others than administrators may change: the folder, what it is to the tool (one
// of kFolder...), then why (kFolderWritableBy or kFolderRightsUnreadable).
inline constexpr char kFolderNotTrusted[] =
    "A pasta {} ({}) não é de confiança: {}. O Prumo, como administrador, grava chaves, lê credenciais e inicia "
    "programas a partir dela: deixe que só Administradores e SYSTEM possam alterá-la e salve de novo. Nada foi "
    "alterado.";
inline constexpr char kFolderConfig[] = "a pasta config do OpenVPN";
inline constexpr char kFolderAutostart[] = "a pasta de início automático do serviço OpenVPNService";
inline constexpr char kFolderGuiProgram[] = "a pasta do OpenVPN GUI";
inline constexpr char kFolderBundle[] = "a pasta do pacote de credenciais";
// The account that may change it; the system's reason.
inline constexpr char kFolderWritableBy[] = "{} pode alterá-la, e só administradores deveriam poder";
inline constexpr char kFolderRightsUnreadable[] = "não foi possível ler quem pode alterá-la ({})";

// The open-file dialog of the folder button: one type entry named after the file, with
// no pattern of its own.
inline constexpr char kBrowseTitle[] = "Selecione o executável do OpenVPN";
inline constexpr char kBrowseFilter[] = "openvpn-gui.exe";

// OpenVPN GUI did not take the saved profile ({} the profile's file name, then its name
// without ".ovpn"), or could not be started ({} the system's text).
inline constexpr char kProfileNotTaken[] =
    "O perfil {} e a inicialização automática foram gravados, mas o OpenVPN GUI em execução não aceitou o perfil.\n\n"
    "Para conectar agora, clique com o botão direito no ícone do OpenVPN GUI na área de notificação e "
    "escolha {} > Conectar (se o perfil não aparecer, saia do OpenVPN GUI e abra-o de novo). Ele também conectará "
    "no próximo logon.";
// OpenVPN GUI looks for profiles elsewhere: the profile's file name, the folder it was
// written to, the GUI's folders (one, or kGuiFoldersTwo), that folder again, the machine's
// folder of OpenVPN GUI.
inline constexpr char kProfileFolderUnlisted[] =
    "O perfil {} e a inicialização automática foram gravados em {}, mas o OpenVPN GUI procura perfis em {}: ele "
    "não vai encontrar o perfil, nem agora nem no próximo logon.\n\n"
    "Para conectar, faça o valor config_dir da chave HKEY_LOCAL_MACHINE\\SOFTWARE\\OpenVPN indicar {} (ou copie "
    "os arquivos gravados para {}); depois saia do OpenVPN GUI e abra-o de novo.";
inline constexpr char kGuiFoldersTwo[] = "{} e em {}";
// The same when OpenVPN GUI runs as another account whose folder names variables of that
// account's environment not found in its hive: the profile, the folder written to, the
// machine's folder, the account, its folder as written, that folder again, the machine's.
// The same when a config_dir OpenVPN GUI reads is not a full path: the profile, the folder
// written to, the value as written, the folder written to again.
inline constexpr char kGuiFolderNotFull[] =
    "O perfil {} e a inicialização automática foram gravados em {}, mas o valor config_dir do OpenVPN GUI (\"{}\") "
    "não é um caminho completo: a pasta em que ele procura perfis depende da pasta em que é iniciado, por isso o "
    "perfil não foi entregue a ele.\n\n"
    "Para conectar, faça o valor config_dir indicar um caminho completo, como {}; depois saia do OpenVPN GUI e "
    "abra-o de novo.";
inline constexpr char kProfileFolderUnknown[] =
    "O perfil {} e a inicialização automática foram gravados em {}, mas o OpenVPN GUI procura perfis em {} e na "
    "pasta da conta {} ({}), com variáveis do ambiente dessa conta que o Prumo não conseguiu ler: não se sabe se "
    "ele vai encontrar o perfil, por isso o perfil não foi entregue a ele.\n\n"
    "Para conectar, faça o valor config_dir da chave HKEY_LOCAL_MACHINE\\SOFTWARE\\OpenVPN indicar {} (ou copie "
    "os arquivos gravados para {}); depois saia do OpenVPN GUI e abra-o de novo.";
inline constexpr char kCannotStartGui[] =
    "Não foi possível iniciar o OpenVPN GUI ({}). O perfil e a inicialização automática já foram gravados: ele "
    "conectará no próximo logon.";
// Why a launch did not start OpenVPN GUI: it was not seen running ({} seconds), or no desktop
// shell stands for the person at the desktop to start it as.
inline constexpr char kGuiNotSeenRunning[] = "ele não apareceu em execução em {} s";
inline constexpr char kNoDesktopToStartGui[] =
    "nenhum shell da área de trabalho o iniciou como a pessoa da área de trabalho, e o Prumo não o inicia com a "
    "própria elevação";

// The inbound rule of Windows Firewall that lets the clients reach the server's port, and the
// commands that make it ({} its name, then the port) or remove it ({} its name) by hand.
inline constexpr char kFirewallRuleName[] = "Prumo - Servidor OpenVPN";
inline constexpr char kFirewallRuleDescription[] =
    "Permite que os clientes da rede OpenVPN configurada pelo Prumo se conectem a este servidor "
    "(TCP, na porta do perfil server.ovpn).";
inline constexpr char kFirewallRuleGrouping[] = "Prumo";
inline constexpr char kFirewallAddCommand[] =
    "netsh advfirewall firewall add rule name=\"{}\" dir=in action=allow protocol=TCP localport={} profile=any "
    "enable=yes";
inline constexpr char kFirewallDeleteCommand[] = "netsh advfirewall firewall delete rule name=\"{}\"";
// What went wrong with the rule ({} the system's text).
inline constexpr char kFirewallCannotOpen[] = "não foi possível abrir as regras do firewall ({})";
inline constexpr char kFirewallCannotRemove[] = "a regra anterior não pôde ser removida ({})";
inline constexpr char kFirewallCannotAdd[] = "a regra não pôde ser criada ({})";
inline constexpr char kFirewallCannotList[] = "o firewall não informa que regras tem ({})";
inline constexpr char kFirewallRulesStay[] = "as regras anteriores continuam lá depois de removidas";
inline constexpr char kFirewallKeptNothing[] = "o firewall aceitou a regra, mas ela não está entre as regras dele";
inline constexpr char kFirewallRuleDiffers[] = "a regra guardada pelo firewall não libera essa porta";
inline constexpr char kFirewallPolicyOverrides[] =
    "a política de grupo faz o firewall ignorar as regras locais, como a do Prumo: peça ao administrador da rede "
    "que libere a porta na política";
inline constexpr char kFirewallInboundBlocked[] =
    "o firewall está bloqueando todas as conexões de entrada, mesmo as que uma regra libera";
// Shown in place of the confirmation. On the server ({} the port, what went wrong, the command
// that opens it): the port could not be opened, or could not be confirmed open.
inline constexpr char kServerPortNotOpened[] =
    "A porta TCP {} do servidor não pôde ser liberada no Firewall do Windows: {}.\n\n"
    "O perfil e a inicialização automática foram gravados, mas os clientes só conseguirão se conectar com a porta "
    "liberada. Para liberá-la, execute num prompt de comando aberto como administrador:\n\n{}";
inline constexpr char kServerPortUnconfirmed[] =
    "Não foi possível confirmar que a porta TCP {} do servidor está liberada no Firewall do Windows: {}.\n\n"
    "O perfil e a inicialização automática foram gravados, mas os clientes só conseguirão se conectar com a porta "
    "liberada. Para liberá-la, execute num prompt de comando aberto como administrador:\n\n{}";
// On a client ({} the rule's name, what went wrong, the command that removes it).
inline constexpr char kServerRuleNotRemoved[] =
    "Nesta máquina, que não é mais o servidor, a regra \"{}\" do Firewall do Windows não pôde ser removida: {}.\n\n"
    "O perfil e a inicialização automática foram gravados. Para remover a regra, execute num prompt de comando "
    "aberto como administrador:\n\n{}";
inline constexpr char kServerRuleUnconfirmed[] =
    "Não foi possível confirmar que a regra \"{}\" do Firewall do Windows, que libera a porta do servidor, foi "
    "removida: {}.\n\n"
    "O perfil e a inicialização automática foram gravados. Para remover a regra, execute num prompt de comando "
    "aberto como administrador:\n\n{}";

// A credential item with which no tunnel can come up: the item's number, the file it would
// become, then why (one of the kCredential... reasons below, filled in).
inline constexpr char kCredentialRefused[] =
    "O item {} do pacote de credenciais ({}) não pode ser usado: {}. Nada foi alterado.";
inline constexpr char kCredentialNoCertificate[] = "ele não contém um certificado legível";
inline constexpr char kCredentialNotAuthority[] =
    "ele não é o certificado de uma autoridade certificadora (falta a restrição básica CA:TRUE)";
inline constexpr char kCredentialAuthorityCannotSign[] =
    "o uso de chave do certificado da autoridade {} não permite assinar certificados";
// The end date; the start date and the machine's own date.
inline constexpr char kCredentialExpired[] = "o certificado {} venceu em {}";
inline constexpr char kCredentialNotYetValid[] =
    "o certificado {} só vale a partir de {}, e a data desta máquina é {}: se o relógio estiver errado, acerte-o e "
    "salve de novo";
// The issuer the certificate names, then the authority of item 1.
inline constexpr char kCredentialOtherIssuer[] =
    "o certificado não foi emitido pela autoridade do item 1 (ca.crt): ele foi emitido por {}, e o item 1 é {}";
inline constexpr char kCredentialBadSignature[] =
    "o certificado diz ter sido emitido por {}, mas a sua assinatura não confere com a chave dessa autoridade no "
    "item 1 (ca.crt): ele é de outra autoridade com o mesmo nome";
inline constexpr char kCredentialNoRoot[] =
    "a cadeia do certificado não chega a uma autoridade raiz do item 1 (ca.crt): falta o certificado de {}";
inline constexpr char kCredentialNoServerUsage[] =
    "o certificado do servidor não tem o uso estendido \"TLS Web Server Authentication\", que os clientes exigem "
    "(remote-cert-tls server)";
inline constexpr char kCredentialNoServerKeyUsage[] =
    "o certificado do servidor não tem a extensão de uso de chave, que os clientes exigem (remote-cert-tls server)";
inline constexpr char kCredentialServerKeyUsage[] =
    "o uso de chave do certificado do servidor não permite assinatura digital nem cifragem ou acordo de chave, o "
    "que um servidor TLS faz com a sua chave";
inline constexpr char kCredentialNoClientUsage[] =
    "o certificado do cliente tem usos estendidos, mas não \"TLS Web Client Authentication\", que o servidor exige";
inline constexpr char kCredentialClientKeyUsage[] =
    "o uso de chave do certificado do cliente não permite assinatura digital nem acordo de chave, o que um cliente "
    "TLS faz com a sua chave";
inline constexpr char kCredentialNoKey[] =
    "ele não contém uma chave privada legível (PKCS#8, PKCS#1 RSA ou EC, sem senha)";
inline constexpr char kCredentialEncryptedKey[] =
    "a chave está protegida por senha, e o OpenVPN precisa lê-la sem perguntar a ninguém (no logon e no serviço "
    "ninguém digita a senha): use a chave sem senha";
// The certificate's item and file.
inline constexpr char kCredentialKeyMismatch[] = "a chave não é a do certificado do item {} ({})";
inline constexpr char kCredentialNoDhParameters[] =
    "ele não contém parâmetros Diffie-Hellman (um primo e um gerador)";
// Certificates the save placed that end soon: one kCertificateEndsSoon a certificate (its
// subject, item, file, end date and the days left), then kCertificatesEndSoonAdvice.
inline constexpr char kCertificateEndsSoon[] = "O certificado {} (item {}, {}) vence em {}, daqui a {} dia(s).\n";
inline constexpr char kCertificatesEndSoonAdvice[] =
    "Quando um certificado vence, o túnel deixa de subir: gere certificados novos e salve de novo com o pacote "
    "novo antes dessa data.";
// A moment in UTC: day, month, year, hours, minutes.
inline constexpr char kUtcDate[] = "{}/{}/{} {}:{} UTC";

// The unattended run's log, a line a step.
inline constexpr char kNoteValidated[] = "Dados validados; OpenVPN GUI: {}; instalação: {}";
inline constexpr char kNoteBundleFolder[] = "Pacote de credenciais: {}";
inline constexpr char kNoteWritten[] = "Arquivo gravado: {}";
// The hive, the key, the value's name, the command.
inline constexpr char kNoteAutostart[] = "Inicialização automática gravada: {}\\{} \"{}\" = {}";
// Prumo runs as another account than the person at the desktop ({} that account, then the
// hive its log-on start goes to).
inline constexpr char kNoteDesktopAccount[] =
    "A área de trabalho é da conta {}, não da que executa o Prumo: a inicialização automática vai para {} e as "
    "chaves privadas ficam legíveis por essa conta.";
inline constexpr char kNoteStarted[] = "OpenVPN GUI iniciado com o perfil {}.";
// OpenVPN GUI was started by Prumo itself, not through the desktop's shell ({} the reason).
inline constexpr char kNoteStartedDirectly[] =
    "O shell da área de trabalho não iniciou o OpenVPN GUI ({}): ele foi iniciado com a conta da área de trabalho, "
    "sem a elevação do Prumo.";
inline constexpr char kNoteRunningInstance[] = "O OpenVPN GUI em execução recebeu o perfil {}.";
inline constexpr char kNoteNoDesktop[] =
    "Sessão sem área de trabalho (serviço): o OpenVPN GUI não foi iniciado; o perfil {} conectará no próximo logon.";
// The firewall rule ({} its name, then the port).
inline constexpr char kNoteFirewallRuleAdded[] = "Firewall do Windows: regra \"{}\" criada (entrada, TCP {}, todos os perfis)";
inline constexpr char kNoteFirewallRuleReplaced[] =
    "Firewall do Windows: regra \"{}\" substituída (entrada, TCP {}, todos os perfis)";
inline constexpr char kNoteFirewallRuleRemoved[] =
    "Firewall do Windows: regra \"{}\" removida (esta máquina não é o servidor)";
inline constexpr char kNoteServiceRunning[] =
    "Serviço OpenVPNService reiniciado e em execução, com início automático: ele inicia o perfil {} agora e a cada "
    "partida do Windows, sem esperar um logon.";
inline constexpr char kNoteServiceRestarted[] =
    "Serviço OpenVPNService reiniciado, se estava em execução: o túnel que ele mantinha com a cópia anterior do "
    "perfil {} foi encerrado.";
inline constexpr char kNoteServiceRestartedWithout[] =
    "Serviço OpenVPNService reiniciado, se estava em execução: os túneis dos perfis removidos foram encerrados.";
inline constexpr char kNoteResult[] = "Resultado: {}";
inline constexpr char kNoteResultMeaning[] = "Resultado: {} ({})";

// What each exit code of the unattended run means, the code being the index.
inline constexpr std::array<const char*, 5> kExitMeanings{
    "concluído",
    "erro de uso",
    "dados inválidos, nada foi alterado",
    "falha ao gravar, ou um item do pacote de credenciais recusado; o registro diz qual",
    "arquivos gravados (e, sem /servico, a inicialização no logon), mas uma etapa seguinte (firewall, OpenVPN GUI, "
    "serviço OpenVPNService) não foi concluída; o registro diz qual",
};

// OpenVPN's automatic service did not take the profile: the profile's path, then what went
// wrong (one of the kService texts, with the system's reason after it as kServiceReason).
inline constexpr char kServiceFailed[] =
    "O perfil {} foi gravado, mas o serviço OpenVPNService {}.\n\nPara iniciá-lo à mão, num prompt de comando de "
    "administrador: sc config OpenVPNService start= auto e depois sc start OpenVPNService (ou em Serviços: "
    "OpenVPNService, tipo de inicialização Automático, Iniciar).";
// The save took the profile back from the automatic-start folder ({} its new path), but the
// service that may still run the old copy was not restarted ({} what went wrong).
inline constexpr char kServiceNotRestarted[] =
    "O perfil voltou para {}, mas o serviço OpenVPNService, que ainda pode manter o túnel da cópia anterior, {}."
    "\n\nReinicie-o à mão, num prompt de comando de administrador: sc stop OpenVPNService e depois sc start "
    "OpenVPNService.";
// The way back removed profiles OpenVPN's automatic service ran ({} their paths), but the
// service, which may still keep their tunnels, was not restarted ({} what went wrong).
inline constexpr char kServiceNotRestartedAfterRemoval[] =
    "Os arquivos foram removidos, mas o serviço OpenVPNService, que ainda pode manter o túnel de {}, {}.\n\n"
    "Reinicie-o à mão, num prompt de comando de administrador: sc stop OpenVPNService e depois sc start "
    "OpenVPNService.";
// The service's folder as the installer recorded it ({} the folder) is not a full path, or is
// the config folder itself.
inline constexpr char kAutostartFolderNotFull[] =
    "O valor autostart_config_dir da chave HKEY_LOCAL_MACHINE\\SOFTWARE\\OpenVPN (\"{}\") não é um caminho "
    "completo: o serviço OpenVPNService não encontraria o perfil. Nada foi alterado";
inline constexpr char kAutostartFolderIsConfig[] =
    "A pasta de início automático do serviço OpenVPNService ({}) é a própria pasta config: o serviço e o OpenVPN GUI "
    "iniciariam o mesmo perfil duas vezes. Faça o valor autostart_config_dir da chave "
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\OpenVPN indicar outra pasta. Nada foi alterado";
inline constexpr char kServiceMissing[] = "não está instalado (reinstale o OpenVPN incluindo o OpenVPN Service)";
inline constexpr char kServiceNotConfigured[] = "não pôde ser configurado para iniciar automaticamente";
inline constexpr char kServiceNotStopped[] = "não parou para ser reiniciado";
inline constexpr char kServiceNotStarted[] = "não pôde ser iniciado";
inline constexpr char kServiceNotRunning[] = "não entrou em execução em {} s";
inline constexpr char kServiceReason[] = "{} ({})";

inline constexpr char kCannotOpenLog[] = "Não foi possível abrir o arquivo de registro \"{}\": {}";
inline constexpr char kLogInConfig[] = "O arquivo de registro \"{}\" fica dentro da pasta {}, onde o Prumo grava os "
                                       "arquivos do OpenVPN: escolha outro lugar.";
inline constexpr char kLogInBundle[] = "O arquivo de registro \"{}\" fica dentro da pasta {} do pacote de credenciais, "
                                       "que o Prumo lê: escolha outro lugar.";
inline constexpr char kLogHasLinks[] = "o arquivo tem mais de um nome (vínculos físicos)";
inline constexpr char kLogThroughLink[] = "o caminho passa por um vínculo simbólico ou uma junção";
inline constexpr char kUsageNeedsTodos[] =
    "Executando como SYSTEM, a inicialização automática da conta SYSTEM não vale para ninguém: adicione /todos "
    "para gravá-la para todas as contas (HKEY_LOCAL_MACHINE).";

// An error code the system has no text for.
inline constexpr char kUnknownSystemError[] = "System error {}";

// Failures while files and the registry are written; the reason is the system's text
// without its trailing full stops.
inline constexpr char kResourceNotFound[] = "Resource {} not found";
inline constexpr char kResourceEmpty[] = "Resource {} is empty";
inline constexpr char kResourceTooLarge[] = "Resource {} is too large";
inline constexpr char kResourceNotPem[] = "Resource {} is not a PEM file";
inline constexpr char kCannotCreateFile[] = "Cannot create file \"{}\". {}";
inline constexpr char kCannotOpenFile[] = "Cannot open file \"{}\". {}";
inline constexpr char kCannotReadFile[] = "Cannot read file \"{}\". {}";
inline constexpr char kStreamWriteError[] = "Stream write error";
inline constexpr char kUnexpectedFailure[] = "Unexpected failure";
inline constexpr char kResourceNotAFile[] = "Resource {} is not a file";
// A set a killed save left that could not be put right at this start: the journal's path;
// or the files not put back (quoted, each after the first following kNotPutBackNext's
// ", "), then the journal's path.
inline constexpr char kInterruptedSetNotUndone[] =
    "An interrupted save could not be undone. Its journal \"{}\" is kept; nothing else was changed";
inline constexpr char kInterruptedSetNotPutBack[] =
    "An interrupted save could not be undone: could not put back{}. Its journal \"{}\" is kept; nothing else was "
    "changed";
inline constexpr char kForeignJournal[] =
    "The journal \"{}\" is not one Prumo can read. Nothing was changed; move it away to save again";
// A journal whose set changed a Run value in another account's hive that is not loaded now
// (that account is not logged on): the journal, the account's hive.
inline constexpr char kJournalHiveNotLoaded[] =
    "The journal \"{}\" puts back a Run value in {}, which is not loaded now (its account is not logged on). "
    "Nothing was changed; save again while that account is logged on, or move the journal away";
// A finished set whose journal could not be removed: the journal, the system's reason.
inline constexpr char kJournalNotRemoved[] =
    "The journal \"{}\" of a finished save could not be removed ({}). Nothing was changed; remove it to save "
    "again";
// Something else than Prumo's lock under the lock's name: its path.
inline constexpr char kLockIsAFolder[] =
    "\"{}\" is a folder, not Prumo's lock. Nothing was changed; remove it to save again";
// A journal that names something not Prumo's own: the journal, then what it names.
inline constexpr char kDistrustedJournal[] =
    "The journal \"{}\" names \"{}\", which is not a file or Run value Prumo writes. Nothing was changed; move "
    "the journal away to save again";
// A failed save whose files could not all be put back: their earlier versions stay beside
// them ("<name>.<process>-<n>.bak") until a save succeeds. The failure, then the paths, the
// first after kNotPutBackFirst, each other after kNotPutBackNext, then kNotPutBackEnd.
inline constexpr char kNotPutBack[] = "{}. Could not put back";
inline constexpr char kNotPutBackFirst[] = " \"{}\"";
inline constexpr char kNotPutBackNext[] = ", \"{}\"";
inline constexpr char kNotPutBackEnd[] =
    ": the earlier version is kept beside it as a .bak file and goes back at the next save";
inline constexpr char kFailedToCreateKey[] = "Failed to create key {}. {}";
inline constexpr char kFailedToSetData[] = "Failed to set data for '{}'. {}";
inline constexpr char kFailedToDeleteValue[] = "Failed to delete value '{}'. {}";
inline constexpr char kCannotDeleteFile[] = "Cannot delete file \"{}\". {}";

// Failures of the profile file, by the error code the runtime reports them with.
inline constexpr char kIoFileNotFound[] = "The specified file was not found";
inline constexpr char kIoInvalidFileName[] = "Invalid file name - {}";  // the profile's path
inline constexpr char kIoTooManyOpenFiles[] = "Too many open files";
inline constexpr char kIoAccessDenied[] = "File access denied";
inline constexpr char kIoReadBeyondEnd[] = "Read beyond end of file";
inline constexpr char kIoDiskFull[] = "Disk full";
inline constexpr char kIoInvalidNumeric[] = "Invalid numeric input";
inline constexpr char kIoError[] = "I/O error {}";

// ---- /verificar: one line a check, "<verdict> <what>: <detail>" -----------------------------

inline constexpr char kCheckOk[] = "ok";
inline constexpr char kCheckAttention[] = "atenção";
inline constexpr char kCheckBroken[] = "falha";
inline constexpr char kCheckLine[] = "{} {}: {}";

// What each line is about: the role (its profile), a file of the config folder, the log-on
// start or the service, the server's port, OpenVPN GUI's folders, the tunnel, an interrupted save.
inline constexpr char kCheckRole[] = "papel";
inline constexpr char kCheckRoleOf[] = "papel {}";
inline constexpr char kCheckFile[] = "arquivo {}";
inline constexpr char kCheckStart[] = "início {}";
inline constexpr char kCheckService[] = "serviço {}";
inline constexpr char kCheckFirewall[] = "firewall";
inline constexpr char kCheckGuiFolder[] = "OpenVPN GUI {}";
inline constexpr char kCheckTunnel[] = "túnel {}";
inline constexpr char kCheckInterrupted[] = "gravação";
inline constexpr char kCheckFolder[] = "pasta {}";

inline constexpr char kCheckNoInstallation[] = "nenhuma instalação do OpenVPN com pasta config encontrada nesta máquina";
inline constexpr char kCheckNoRole[] = "nenhum perfil gravado pelo Prumo em {}";
// The role's caption, the folder of its profile; a client's server address and port, or the
// server's port; then, with the service, kCheckByService.
inline constexpr char kCheckClientRole[] = "{} em {}, servidor {}, porta {}";
inline constexpr char kCheckServerRole[] = "{} em {}, porta {}";
inline constexpr char kCheckByService[] = ", iniciado pelo serviço OpenVPNService";
inline constexpr char kCheckUnreadable[] = "não foi possível ler {} ({})";
inline constexpr char kCheckInterruptedSave[] =
    "uma gravação foi interrompida e deixou {}: a próxima gravação, ou /remover, a desfaz ou completa";

inline constexpr char kCheckFileMissing[] = "não encontrado: {}";
// The certificate's subject, its end date, the days left.
inline constexpr char kCheckCertificateEnds[] = "{} vence em {}, daqui a {} dia(s)";
inline constexpr char kCheckCertificateEndsSoon[] =
    "{} vence em {}, daqui a {} dia(s): gere certificados novos e salve de novo antes dessa data";
inline constexpr char kCheckKey[] = "a chave privada do certificado {}";
inline constexpr char kCheckDhParameters[] = "parâmetros Diffie-Hellman";

// The value's hive, key and name; the profile.
inline constexpr char kCheckRunValue[] = "o valor \"{}\" de {}\\{} inicia o OpenVPN GUI com --connect {} no logon";
inline constexpr char kCheckNoRunValue[] =
    "nenhum valor da chave Run ({}) inicia o OpenVPN GUI desta instalação com --connect {}: o túnel não sobe no "
    "logon; salve de novo";
// The hives looked in, the profile.
inline constexpr char kCheckRunValueUnseen[] =
    "nenhum valor da chave Run ({}) inicia o OpenVPN GUI com --connect {}, e ninguém está conectado à área de "
    "trabalho: a chave Run de uma pessoa só pode ser lida enquanto ela está conectada";
// Another role of Prumo's is the one started; this profile stays listed in OpenVPN GUI.
inline constexpr char kCheckNotStarted[] =
    "não inicia no logon: outro papel do Prumo é o que inicia; este perfil fica só na lista do OpenVPN GUI";
inline constexpr char kCheckRacingValue[] =
    "o valor \"{}\" de {}\\{} inicia o OpenVPN GUI sem o perfil e pode vencer a corrida do logon; salve de novo "
    "para alinhá-lo";
inline constexpr char kCheckServiceRunning[] = "instalado, inicia com o Windows e está em execução";
inline constexpr char kCheckServiceMissing[] = "o serviço OpenVPNService não está instalado: nada inicia o perfil";
inline constexpr char kCheckServiceManual[] =
    "o serviço OpenVPNService não inicia com o Windows: sc config OpenVPNService start= auto";
inline constexpr char kCheckServiceStopped[] =
    "o serviço OpenVPNService inicia com o Windows, mas não está em execução agora: sc start OpenVPNService";
inline constexpr char kCheckServiceUnknown[] = "não foi possível consultar o serviço OpenVPNService ({})";

// The rule's name, the port.
inline constexpr char kCheckPortOpen[] = "a regra \"{}\" libera a porta TCP {}";
inline constexpr char kCheckPortClosed[] =
    "nenhuma regra do Prumo libera a porta TCP {} no Firewall do Windows: os clientes não chegam ao servidor; salve "
    "de novo";
// The port, then why (a kFirewall... text).
inline constexpr char kCheckPortOverridden[] = "a regra do Prumo libera a porta TCP {}, mas {}";
inline constexpr char kCheckPortUnknown[] = "não foi possível confirmar a porta TCP {}: {}";

inline constexpr char kCheckGuiLists[] = "o OpenVPN GUI lista os perfis de {}";
// The folders it looks in (one, or kGuiFoldersTwo), the profile's folder.
inline constexpr char kCheckGuiListsNot[] = "o OpenVPN GUI procura perfis em {}, não em {}: ele não vê o perfil";
inline constexpr char kCheckGuiUnknown[] = "não se sabe se o OpenVPN GUI vê o perfil: {}";
inline constexpr char kCheckGuiFolderNotFull[] = "o valor config_dir \"{}\" não é um caminho completo";
inline constexpr char kCheckGuiAccountUnknown[] = "a pasta da conta {} ({}) usa variáveis que o Prumo não conseguiu ler";

// The time as OpenVPN logged it, the log's path.
inline constexpr char kCheckConnected[] = "conectou em {} (Initialization Sequence Completed), segundo {}";
inline constexpr char kCheckConnectedThenEnded[] =
    "conectou em {} (Initialization Sequence Completed) e terminou em {}, segundo {}";
// The time, the line, the log.
inline constexpr char kCheckStartFailed[] = "a última partida falhou em {}: {} ({})";
inline constexpr char kCheckNotConnected[] = "a última partida ainda não conectou; a última linha, de {}: {} ({})";
inline constexpr char kCheckNotConnectedNoLine[] = "a última partida ainda não conectou ({})";
inline constexpr char kCheckNoLog[] = "nenhum registro do OpenVPN ainda ({})";
inline constexpr char kCheckNoLogFolder[] = "não se sabe onde fica o registro do OpenVPN GUI: {}";

// What each exit code of /verificar means, the code being the index; 2 is not one of its.
inline constexpr std::array<const char*, 6> kCheckExitMeanings{
    "o papel está inteiro e nada pede atenção",
    "erro de uso",
    "",
    "quebrado: um arquivo ausente ou inutilizável, um certificado vencido, nada que inicie o túnel, a porta do "
    "servidor fechada, ou uma gravação interrompida",
    "inteiro, mas algo pede atenção: um certificado vence dentro de /dias dias, a última partida do túnel falhou, "
    "ou algo não pôde ser lido",
    "nenhum papel do Prumo nesta máquina",
};

// ---- Unattended mode: the usage text (/?) and the usage errors ------------------------------
// Kept together at the end of the file. kUsage is followed by the exit codes and their
// meanings (kExitMeanings), then the version. In an error, "{}" stands for the switch or value as typed.

inline constexpr char kUsage[] =
    "Uso:\n"
    "  Prumo.exe /papel <Servidor|Cliente1…Cliente10> [/servidor <endereço>] [/porta <porta>]\n"
    "            [/openvpn <caminho do openvpn-gui.exe>] [/credenciais <pasta>] [/todos]\n"
    "            [/servico] [/log <arquivo>]\n"
    "  Prumo.exe /remover [/openvpn <caminho do openvpn-gui.exe>] [/todos] [/log <arquivo>]\n"
    "  Prumo.exe /verificar [/openvpn <caminho do openvpn-gui.exe>] [/dias <N>] [/log <arquivo>]\n"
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
    "                vez de só na conta atual; necessário ao executar como SYSTEM (sem /servico).\n"
    "  /servico      o perfil vai para a pasta de início automático (config-auto) e o serviço\n"
    "                OpenVPNService o conecta desde a partida do Windows, antes de qualquer\n"
    "                logon; sem valor Run. Sem /servico, um perfil deixado ali volta para config.\n"
    "  /log          um arquivo ao qual o registro da execução é acrescentado.\n"
    "  /remover      desfaz o papel desta máquina: remove o perfil gravado pelo Prumo, os seus\n"
    "                certificados e chaves, e a inicialização automática (HKCU e HKLM); arquivos\n"
    "                que não são do Prumo ficam. Nada do Prumo encontrado: código 0. Com\n"
    "                /remover, o código 3 diz que nada foi removido, e o 4 que tudo foi removido\n"
    "                mas um passo seguinte não se completou.\n"
    "  /verificar    verifica o papel desta máquina sem alterar nada: os arquivos e os\n"
    "                certificados, o que inicia o túnel, a porta do servidor no firewall, se o\n"
    "                OpenVPN GUI vê o perfil e a última partida no registro do OpenVPN. Uma linha\n"
    "                por verificação: ok, atenção ou falha, o que foi verificado, dois-pontos e\n"
    "                o resultado.\n"
    "  /dias         com /verificar: um certificado que vence dentro desse número de dias pede\n"
    "                atenção; padrão 30.\n"
    "  /?            mostra esta ajuda.\n"
    "\n"
    "As opções podem começar com /, - ou -- e não distinguem maiúsculas de minúsculas;\n"
    "o valor de cada uma é o argumento seguinte.\n"
    "\n"
    "Códigos de saída:\n";
// One line of the exit codes that end the usage: the code, then its meaning.
inline constexpr char kUsageExitCode[] = "  {}  {}";
// Then those of /verificar (kCheckExitMeanings).
inline constexpr char kUsageCheckExitCodes[] = "\nCódigos de saída de /verificar:\n";
// The usage's last line: the version, and the commit Prumo.exe was built from when the build
// knew it.
inline constexpr char kUsageVersion[] = "Prumo {} (commit {})";
inline constexpr char kUsageVersionNoCommit[] = "Prumo {}";

inline constexpr char kUsageUnknownSwitch[] = "Opção desconhecida: \"{}\".";
inline constexpr char kUsageUnexpectedArgument[] = "Argumento inesperado: \"{}\" não é o valor de nenhuma opção.";
inline constexpr char kUsageMissingValue[] = "Falta o valor da opção \"{}\".";
inline constexpr char kUsageRepeatedSwitch[] = "A opção \"{}\" foi informada mais de uma vez.";
inline constexpr char kUsageUnknownRole[] = "Papel desconhecido: \"{}\". Use Servidor ou Cliente1 a Cliente10.";
inline constexpr char kUsageNoRole[] = "Falta o papel: informe /papel.";
inline constexpr char kUsageNotWithRemove[] =
    "A opção \"{}\" não se aplica a /remover, que aceita só /openvpn, /todos e /log.";
inline constexpr char kUsageNotWithCheck[] =
    "A opção \"{}\" não se aplica a /verificar, que aceita só /openvpn, /dias e /log.";
inline constexpr char kUsageDaysWithoutCheck[] = "A opção \"{}\" só se aplica a /verificar.";
inline constexpr char kUsageBadDays[] = "Número de dias inválido: \"{}\". Use um número inteiro de 0 a 3650.";
inline constexpr char kUsageServicoWithTodos[] =
    "As opções /servico e /todos não combinam: com /servico o serviço conecta o perfil antes de qualquer logon e "
    "nenhuma inicialização no logon é gravada.";

}  // namespace prumo::texts
