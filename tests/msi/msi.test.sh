#!/bin/bash
# The Windows Installer package (tools/msi) under Wine's msiexec, in a Wine prefix of its own
# with a stand-in OpenVPN installation and the firewall double:
#   msi.test.sh PRUMO_EXE PRUMO_MSI_DLL STANDIN_EXE FIREWALL_DOUBLE_DLL TEST_PKI
# TEST_PKI holds pki/ (make-pki.sh). In order, each run on what the one before left:
#   a save with a bad bundle   -> 1603, Prumo's text in the installer's log, nothing installed
#   a save as Servidor         -> 0, the role as the command line's save leaves it
#   a repair                   -> the save again, with the remembered properties
#   an upgrade to 1.1.0        -> the role kept, the properties remembered, one product
#   a downgrade to 1.0.0       -> refused with its text, 1.1.0 left as it was
#   the uninstallation         -> /remover's work done, the program and its key gone
# Before them, two builds of one package are the same bytes and msiinfo shows its tables.
# The prefix (build/wineprefix-msi) is made anew; its C:\msi keeps the packages and the logs.

set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
[ $# -eq 5 ] || { echo "usage: $0 PRUMO_EXE PRUMO_MSI_DLL STANDIN_EXE FIREWALL_DOUBLE_DLL TEST_PKI" >&2; exit 2; }
prumo_exe=$1 actions=$2 standin=$3 firewall_double=$4 pki=$5/pki
[ -f "$pki/ca.crt" ] || { echo "msi: no test PKI in $5 (make-pki.sh)" >&2; exit 2; }

export WINEPREFIX=$repo/build/wineprefix-msi
drive=$WINEPREFIX/drive_c
work=$drive/msi
openvpn=$drive/Program\ Files/OpenVPN
installed=$drive/Program\ Files/Prumo
config=$openvpn/config
# What the firewall double keeps, and where Prumo's own log goes, as Windows names them.
export PRUMO_FIREWALL_RULES='C:\msi\firewall-rules.txt'
rules=$work/firewall-rules.txt
prumo_log='C:\msi\prumo.log'

failed=0
case_name=setup
bad() {
    failed=$((failed + 1))
    printf 'FAIL [%s] %s\n' "$case_name" "$1"
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    "$@" || bad "$what"
}

wine_run() { "$repo/tools/wine-run" "$@"; }
cleanup() { timeout 20 wineserver -k >/dev/null 2>&1; }
trap cleanup EXIT

# ---- Reading the prefix -----------------------------------------------------------------------

# A registry value's data as `reg query` prints it; nothing (and false) when it is not there.
reg_value() {  # KEY NAME
    local out
    out=$(wine_run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || return 1
    printf '%s\n' "$out" | awk -v name="$2" '$1 == name { sub(/^ *[^ ]+ +REG_[A-Z_]+ */, ""); print; found = 1 } END { exit !found }'
}
reg_key_exists() { wine_run reg query "$1" >/dev/null 2>&1; }
no_key() { ! reg_key_exists "$1"; }
no_value() { ! reg_value "$1" "$2" >/dev/null; }

run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
remembered='HKLM\SOFTWARE\Prumo\Instalador'
uninstall_key() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{$1}"; }

# The role as a save left it: each file of config with its checksum, the Run value and the
# firewall double's rules.
role_state() {
    (cd "$config" && find . -type f | LC_ALL=C sort | xargs -r sha256sum)
    echo "Run: $(reg_value "$run_key" OpenVPN)"
    echo "rules: $(cat "$rules" 2>/dev/null)"
}

# msiexec run to its end, its exit code printed by cmd (Wine's own exit code is cut to 8 bits).
msiexec() {  # LOG ARGUMENTS...
    local log=$1
    shift
    rm -f "$work/$log"
    wine_run cmd /c "start \"\" /wait msiexec $* /qn /l*v C:\\msi\\$log & call echo code=%^ERRORLEVEL%" 2>/dev/null |
        tr -d '\r' | sed -n 's/^code=//p' | tail -n 1
}
# The installer's log, which Wine writes in the ANSI code page.
msi_log() { iconv -f CP1252 -t UTF-8 "$work/$1" 2>/dev/null; }
logged() { msi_log "$1" | grep -qF -- "$2"; }
not_logged() { ! logged "$@"; }
logged_line() { msi_log "$1" | tr -d '\r' | grep -qE -- "$2"; }

save_properties="PAPEL=Servidor PORTA=1194 TODOS=1 LOG=$prumo_log"

# ---- The package ------------------------------------------------------------------------------

rm -rf "$WINEPREFIX"
wine_run cmd /c exit >/dev/null 2>&1  # makes the prefix
mkdir -p "$work" "$openvpn/bin" "$config" || { echo "msi: cannot lay out $drive" >&2; exit 1; }

case_name=package
epoch=1700000000
build_msi() {  # VERSION OUTPUT [environment...]
    local version=$1 output=$2
    shift 2
    env "$@" SOURCE_DATE_EPOCH=$epoch "$repo/tools/msi" --version "$version" "$prumo_exe" "$actions" "$output" >/dev/null
}
build_msi 1.0.0 "$work/Prumo-1.0.0.msi" TZ=UTC || bad "tools/msi failed for 1.0.0"
sleep 1
(umask 077 && build_msi 1.0.0 "$work/again.msi" TZ=America/Sao_Paulo) || bad "tools/msi failed again for 1.0.0"
check "two builds of one package are the same bytes" cmp -s "$work/Prumo-1.0.0.msi" "$work/again.msi"
build_msi 1.1.0 "$work/Prumo-1.1.0.msi" || bad "tools/msi failed for 1.1.0"
[ -f "$work/Prumo-1.0.0.msi" ] && [ -f "$work/Prumo-1.1.0.msi" ] || { echo "msi: no packages to test" >&2; exit 1; }

msi10=$work/Prumo-1.0.0.msi
tables=$(msiinfo tables "$msi10" | LC_ALL=C sort | tr '\n' ' ')
for table in AppSearch Binary Component CustomAction File InstallExecuteSequence LaunchCondition Property RegLocator Registry Upgrade; do
    check "msiinfo lists the $table table ($tables)" grep -qw "$table" <<<"$tables"
done
product10=$(msiinfo export "$msi10" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print substr($2, 2, 36) }')
product11=$(msiinfo export "$work/Prumo-1.1.0.msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print substr($2, 2, 36) }')
check "a product code for each version ($product10, $product11)" test -n "$product10" -a -n "$product11" -a "$product10" != "$product11"
upgrade10=$(msiinfo export "$msi10" Property | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')
upgrade11=$(msiinfo export "$work/Prumo-1.1.0.msi" Property | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')
check "one upgrade code ($upgrade10, $upgrade11)" test -n "$upgrade10" -a "$upgrade10" = "$upgrade11"
actions_table=$(msiinfo export "$msi10" CustomAction | tr -d '\r')
# 3073: a DLL's function (1), deferred (0x400), not impersonating (0x800); 2049 immediate.
for row in "PrumoSave	3073	PrumoActions	Save" "PrumoRemove	3073	PrumoActions	Remove" \
    "PrumoPrepareSave	2049	PrumoActions	PrepareSave" "PrumoPrepareRemove	2049	PrumoActions	PrepareRemove"; do
    check "the custom action \"$row\"" grep -qF "$row" <<<"$actions_table"
done
check "a downgrade is refused with its text" grep -qF "NOT WIX_DOWNGRADE_DETECTED	Uma versão mais nova do Prumo já está instalada neste computador." \
    <<<"$(msiinfo export "$msi10" LaunchCondition)"
summary=$(TZ=UTC msiinfo suminfo "$msi10")
check "the package's times are SOURCE_DATE_EPOCH's ($summary)" grep -q "Created: Tue Nov 14 22:13:20 2023" <<<"$summary"

# ---- The machine: a stand-in OpenVPN, the firewall double, the bundles -------------------------

case_name=machine
"$repo/tools/wine-firewall-double" "$firewall_double" || bad "the firewall double is not registered"
cp "$standin" "$openvpn/bin/openvpn-gui.exe" && touch "$openvpn/bin/quiet.txt" || bad "no stand-in OpenVPN GUI"
"$repo/tools/montar-credenciais" "$pki" "$work/bundle" servidor >/dev/null || bad "montar-credenciais failed"
# A bundle without the server's certificate and key.
mkdir -p "$work/bad-bundle" && cp "$work/bundle/1.pem" "$work/bundle/2.pem" "$work/bad-bundle/"

# What the command line's save leaves, the reference for the installation's; then taken away.
# Exit 4 only says OpenVPN GUI was not seen running in time (a loaded machine): the files, Run
# value and rule compared below are in by then.
wine_run "$prumo_exe" /papel Servidor /porta 1194 /todos /credenciais 'C:\msi\bundle' >"$work/command-line.txt" 2>&1
code=$?
check "the command line's save ends with 0 or 4, not $code (see $work/command-line.txt)" test "$code" = 0 -o "$code" = 4
command_line_state=$(role_state)
wine_run "$prumo_exe" /remover /todos >/dev/null 2>&1
check "the command line's /remover empties config" test -z "$(ls -A "$config")"
check "nothing else in the firewall" test ! -s "$rules"

# ---- A save with a bad bundle -----------------------------------------------------------------

case_name="bad bundle"
code=$(msiexec bad.log /i 'C:\msi\Prumo-1.0.0.msi' "$save_properties" 'CREDENCIAIS=C:\msi\bad-bundle')
check "msiexec ends with 1603, not $code" test "$code" = 1603
check "Prumo's reason is in the installer's log" logged_line bad.log '^Prumo\.exe: [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2} Prumo: Resource 3 not found\.$'
check "and what it meant for the installation" logged bad.log "O Prumo não configurou este computador; a instalação foi desfeita."
check "the command Prumo ran is in the log" logged bad.log "/papel Servidor /porta 1194 /credenciais C:\\msi\\bad-bundle /todos /log C:\\msi\\prumo.log"
check "no Prumo folder" test ! -e "$installed"
check "no remembered properties" no_key "$remembered"
check "no product registered" no_key "$(uninstall_key "$product10")"
check "config is empty" test -z "$(ls -A "$config")"
check "no Run value" no_value "$run_key" OpenVPN

# ---- The save --------------------------------------------------------------------------------

case_name=install
code=$(msiexec install.log /i 'C:\msi\Prumo-1.0.0.msi' "$save_properties" 'CREDENCIAIS=C:\msi\bundle')
check "msiexec ends with 0, not $code" test "$code" = 0
installed_state=$(role_state)
check "the role is as the command line's save leaves it:
$installed_state
---
$command_line_state" test "$installed_state" = "$command_line_state"
check "the firewall rule for port 1194" grep -q "	6	1194	1	1	1	" "$rules"
check "the Run value starts server.ovpn" test "$(reg_value "$run_key" OpenVPN)" = '"C:\Program Files\OpenVPN\bin\openvpn-gui.exe" --connect server.ovpn'
check "Prumo.exe is installed" cmp -s "$prumo_exe" "$installed/Prumo.exe"
check "montar-credenciais is installed" cmp -s "$repo/tools/montar-credenciais" "$installed/tools/montar-credenciais"
check "Prumo's lines in the installer's log" logged install.log "Prumo.exe: "
check "Prumo's result in the installer's log" logged install.log "Resultado: 0 (concluído)"
check "LOG reached Prumo's /log" grep -q "Resultado: 0" "$work/prumo.log"
check "the properties are remembered" test "$(reg_value "$remembered" PAPEL)|$(reg_value "$remembered" PORTA)|$(reg_value "$remembered" TODOS)|$(reg_value "$remembered" CREDENCIAIS)" = 'Servidor|1194|1|C:\msi\bundle'
check "the product is registered" test "$(reg_value "$(uninstall_key "$product10")" DisplayVersion)" = 1.0.0

# ---- A repair ---------------------------------------------------------------------------------

case_name=repair
rm -f "$config/server.crt"
code=$(msiexec repair.log /i 'C:\msi\Prumo-1.0.0.msi' REINSTALL=ALL REINSTALLMODE=omus)
check "msiexec ends with 0, not $code" test "$code" = 0
check "the save put the role back with the remembered properties" test "$(role_state)" = "$installed_state"
check "the repair's save is in the log" logged repair.log "/papel Servidor /porta 1194 /credenciais C:\\msi\\bundle /todos /log C:\\msi\\prumo.log"

# ---- An upgrade -------------------------------------------------------------------------------

case_name=upgrade
code=$(msiexec upgrade.log /i 'C:\msi\Prumo-1.1.0.msi')
check "msiexec ends with 0, not $code" test "$code" = 0
check "the role is kept" test "$(role_state)" = "$installed_state"
check "the new version saved it with the remembered properties" logged upgrade.log "/papel Servidor /porta 1194 /credenciais C:\\msi\\bundle /todos /log C:\\msi\\prumo.log"
check "1.1.0 is registered" test "$(reg_value "$(uninstall_key "$product11")" DisplayVersion)" = 1.1.0
check "1.0.0 is not" no_key "$(uninstall_key "$product10")"
check "the properties are still remembered, by 1.1.0" test "$(reg_value "$remembered" PAPEL)|$(reg_value "$remembered" Versao)" = 'Servidor|1.1.0'
check "Prumo.exe is still installed" test -f "$installed/Prumo.exe"

# ---- A downgrade ------------------------------------------------------------------------------

case_name=downgrade
code=$(msiexec downgrade.log /i 'C:\msi\Prumo-1.0.0.msi')
check "msiexec ends with 1603, not $code" test "$code" = 1603
# Wine's msiexec writes no launch condition's text to the log; the package holds it (above).
check "the newer version was found" logged downgrade.log "WIX_DOWNGRADE_DETECTED = {$product11}"
check "it stopped at the launch conditions, before anything was changed" not_logged downgrade.log "InstallInitialize"
check "1.1.0 stays" test "$(reg_value "$(uninstall_key "$product11")" DisplayVersion)" = 1.1.0
check "the role stays" test "$(role_state)" = "$installed_state"

# ---- The uninstallation -----------------------------------------------------------------------

case_name=uninstall
code=$(msiexec uninstall.log /x 'C:\msi\Prumo-1.1.0.msi')
check "msiexec ends with 0, not $code" test "$code" = 0
check "/remover ran" logged uninstall.log "/remover /todos /log C:\\msi\\prumo.log"
check "/remover's result is in the log" logged uninstall.log "Configurações removidas com sucesso!"
check "config is empty" test -z "$(ls -A "$config")"
check "no Run value" no_value "$run_key" OpenVPN
check "no firewall rule" test ! -s "$rules"
check "no Prumo folder" test ! -e "$installed"
check "no remembered properties" no_key "$remembered"
check "no product registered" no_key "$(uninstall_key "$product11")"

[ "$failed" -eq 0 ] && echo "msi: passed" || echo "msi: $failed failed (the logs: $work)"
[ "$failed" -eq 0 ]
