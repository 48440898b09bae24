#!/bin/bash
# interop-selftest.sh - end-to-end proof of the interop harness:
#   make-pki.sh -> montar-credenciais (one bundle per machine) ->
#   config folders under fake Windows roots -> openvpn-interop.sh
#
# Usage: bash tests/interop/interop-selftest.sh
# Environment: INTEROP_CLIENT=N picks the client (1..10, default 1).
# Exit status is openvpn-interop.sh's (0 ok, 1 failed, 77 skipped).
#
# make_config_folders stands in for Prumo itself: it writes what the tool
# writes into each machine's config folder. Replace it with a run of the
# tool to test the real output.

set -eu

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
client=${INTEROP_CLIENT:-1}
case $client in
    [1-9] | 10) ;;
    *) echo "INTEROP_CLIENT must be 1..10" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/prumo-selftest.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

server_root='C:\interop\servidor\OpenVPN'
client_root="C:\\interop\\cliente$client\\OpenVPN"
server_config=$work/win/servidor/OpenVPN/config
client_config=$work/win/cliente$client/OpenVPN/config

# Profile lines shared by server and client.
common_lines() {
    printf '%s\r\n' \
        'dev tun' 'proto tcp' 'comp-lzo' 'verb 3' \
        'sndbuf 393216' 'rcvbuf 393216' \
        'push "sndbuf 393216"' 'push "rcvbuf 393216"' \
        'tun-mtu 1400' 'mssfix 1360' 'cipher AES-256-CBC' \
        'persist-tun' 'persist-key' 'keepalive 10 30' 'resolv-retry infinite'
}

# A quoted file reference as the tool writes it: Windows path, backslashes
# doubled. $1 Windows root, $2 file name.
ref() {
    local path="$1\\config\\$2"
    printf '"%s"' "${path//\\/\\\\}"
}

# $1 bundle, $2 config folder, then pairs of item number and file name.
place() {
    local bundle=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    while [ $# -gt 0 ]; do
        cp "$bundle/$1.pem" "$dir/$2"
        shift 2
    done
}

# $1 server bundle, $2 client bundle.
make_config_folders() {
    local n=$client
    place "$1" "$server_config" 1 ca.crt 2 dh4096.pem 3 server.crt 4 server.key
    {
        common_lines
        printf '%s\r\n' 'port 1194' 'topology subnet' \
            'server 55.55.55.0 255.255.255.0' 'ifconfig-pool-persist ipp.txt' \
            'status openvpn-status.log' \
            "ca $(ref "$server_root" ca.crt)" \
            "cert $(ref "$server_root" server.crt)" \
            "key $(ref "$server_root" server.key)" \
            "dh $(ref "$server_root" dh4096.pem)"
    } >"$server_config/server.ovpn"

    place "$2" "$client_config" 1 ca.crt \
        $((2 * n + 3)) "cliente$n.crt" $((2 * n + 4)) "cliente$n.key"
    {
        common_lines
        printf '%s\r\n' 'client' 'remote 127.0.0.1 1194' 'nobind' \
            'remote-cert-tls server' \
            "ca $(ref "$client_root" ca.crt)" \
            "cert $(ref "$client_root" "cliente$n.crt")" \
            "key $(ref "$client_root" "cliente$n.key")"
    } >"$client_config/cliente$n.ovpn"
}

start=$SECONDS
sh "$here/make-pki.sh" "$work/pki" "$client"
sh "$repo/tools/montar-credenciais" "$work/pki" "$work/bundle-servidor" servidor >/dev/null
sh "$repo/tools/montar-credenciais" "$work/pki" "$work/bundle-cliente$client" "cliente$client" >/dev/null
echo "interop selftest: PKI and bundles ready ($((SECONDS - start))s)"

make_config_folders "$work/bundle-servidor" "$work/bundle-cliente$client"

set +e
bash "$here/openvpn-interop.sh" "$server_config" "$client_config" \
    "$server_root" "$client_root"
rc=$?
echo "interop selftest: exit $rc ($((SECONDS - start))s total)"
exit $rc
