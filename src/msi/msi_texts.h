// Every text the installer's custom actions write to the installer's log (and, for a failure,
// show in a box when the installation has a window). A "{}" stands for a value, filled in order
// by Fill. Prumo.exe's own lines are copied into the log as they are.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace prumo::msi::texts {

// A switch property with another value than 1, 0 or nothing: the property, its value.
inline constexpr wchar_t kBadSwitchProperty[] =
    L"Propriedade {}: use 1 para ligar a opção, ou deixe-a vazia (ou 0), não \"{}\". Nada foi instalado.";
// What is run: the command line.
inline constexpr wchar_t kRunning[] = L"Prumo: executando {}";
// A line Prumo.exe wrote.
inline constexpr wchar_t kPrumoLine[] = L"Prumo.exe: {}";
// Prumo.exe could not be started: its path, the system's reason.
inline constexpr wchar_t kCannotStart[] = L"Prumo: não foi possível iniciar {}: {}";
// Prumo.exe ran past its time: the seconds.
inline constexpr wchar_t kTimedOut[] = L"Prumo: o Prumo.exe não terminou em {} s e foi encerrado.";
// How a run ended: its exit code.
inline constexpr wchar_t kEnded[] = L"Prumo: o Prumo.exe terminou com o código {}.";
// A save whose files are in while a later step did not complete: the installation goes on.
inline constexpr wchar_t kSaveIncomplete[] =
    L"Prumo: os arquivos do papel estão gravados, mas uma etapa seguinte não foi concluída (as linhas acima dizem "
    L"qual); a instalação continua.";
// A save that failed. The installation is undone.
inline constexpr wchar_t kSaveFailed[] =
    L"O Prumo não configurou este computador; a instalação foi desfeita. As linhas \"Prumo.exe:\" do registro da "
    L"instalação dizem por quê.";
// A removal that left the role as it was. The uninstallation is undone.
inline constexpr wchar_t kRemoveFailed[] =
    L"O Prumo não removeu o papel deste computador; a desinstalação foi desfeita. As linhas \"Prumo.exe:\" do "
    L"registro da desinstalação dizem por quê.";
// The deferred action got no command it can read.
inline constexpr wchar_t kNoCommand[] = L"Prumo: a ação da instalação não recebeu o comando a executar.";

inline std::wstring Fill(std::wstring_view pattern, std::initializer_list<std::wstring_view> values)
{
    std::wstring text;
    auto value = values.begin();
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern.substr(at, 2) == L"{}" && value != values.end()) {
            text += *value++;
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return text;
}

}  // namespace prumo::msi::texts
