#!/bin/bash
# The server's and a client's files, written by Prumo's save under Wine, bring up a real
# OpenVPN tunnel.
#   interop.sh PRUMO_SAVE_EXE STANDIN_EXE
# A throwaway PKI (make-pki.sh) becomes one bundle per machine (montar-credenciais); the
# save writes each machine's config folder inside the Wine prefix; openvpn-interop.sh
# runs OpenVPN on copies of them. Exit 0 ok, 1 failure, 77 skipped.
set -eu

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
save_exe=$1
standin=$2
client=1

prefix=${WINEPREFIX:-$repo/build/wineprefix}
"$repo/tools/wine-run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix when new

work=$(mktemp -d "${TMPDIR:-/tmp}/prumo-interop.XXXXXX")
folder="prumo-interop-$$"
drive=$prefix/drive_c/$folder
trap 'rm -rf -- "$work" "$drive"' EXIT

. "$repo/tools/wine-paths.sh"

sh "$here/make-pki.sh" "$work/pki" "$client" >/dev/null
sh "$repo/tools/montar-credenciais" "$work/pki" "$work/bundle-servidor" servidor >/dev/null
sh "$repo/tools/montar-credenciais" "$work/pki" "$work/bundle-cliente$client" "cliente$client" >/dev/null

# One installation per machine, each with its own bundle: $1 role, $2 address.
save() {
    local role=$1 address=$2
    local root="C:\\$folder\\$role\\OpenVPN"
    mkdir -p "$drive/$role/OpenVPN/bin" "$drive/$role/OpenVPN/config"
    cp "$standin" "$drive/$role/OpenVPN/bin/openvpn-gui.exe"
    PRUMO_CREDENCIAIS=$(windows_path "$work/bundle-$role") PRUMO_STANDIN_QUIET=1 \
        "$repo/tools/wine-run" "$save_exe" "$role" "$root" "$address" 1194 "$root\\bin\\openvpn-gui.exe"
}

save servidor ""
save "cliente$client" 127.0.0.1

bash "$here/openvpn-interop.sh" "$drive/servidor/OpenVPN/config" "$drive/cliente$client/OpenVPN/config" \
    "C:\\$folder\\servidor\\OpenVPN" "C:\\$folder\\cliente$client\\OpenVPN"
