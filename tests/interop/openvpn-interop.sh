#!/bin/bash
# openvpn-interop.sh - one attempt at a real OpenVPN tunnel with the config
# folders of a server and of one client, inside a private network namespace
# that only has loopback.
#
# Usage: openvpn-interop.sh SERVER_CONFIG_DIR CLIENT_CONFIG_DIR \
#                           SERVER_WIN_ROOT CLIENT_WIN_ROOT LOG_DIR
#   *_CONFIG_DIR  copies of the Windows "config" folders
#                 (server: server.ovpn ...; client: a single clienteN.ovpn ...)
#   *_WIN_ROOT    OpenVPN roots used when writing them, e.g.
#                 'C:\interop\servidor\OpenVPN'
#   LOG_DIR       gets server.log and client.log, OpenVPN's own output
#
# The profiles are copied and only the Windows folder inside the ca/cert/key/dh
# references is rewritten to the copy's Linux path; every other directive is
# used exactly as written.
#
# Exit: 0 tunnel up and client got 55.55.55.2; 1 OpenVPN did not bring it up
# (the last line printed says why: a fatal line, an exit or the deadline);
# 2 bad usage; 3 the attempt could not be made as asked (a folder or a profile
# unusable, or a tunnel up without the client's address); 77 skipped (not
# root, no /dev/net/tun, no openvpn, or no network namespaces).
# Environment: INTEROP_TIMEOUT (seconds, default 30), INTEROP_KEEP=1 keeps the
# scratch folder.

set -u

skip() {
    echo "openvpn interop test skipped: $1"
    exit 77
}
die() {
    echo "openvpn-interop: $1" >&2
    exit 3
}

[ $# -eq 5 ] || {
    echo "usage: $0 SERVER_CONFIG_DIR CLIENT_CONFIG_DIR SERVER_WIN_ROOT CLIENT_WIN_ROOT LOG_DIR" >&2
    exit 2
}
server_src=$1 client_src=$2 server_root=$3 client_root=$4 log_dir=$5
timeout=${INTEROP_TIMEOUT:-30}
client_ip=55.55.55.2

[ "$(id -u)" -eq 0 ] || skip "needs root (network namespace and tun device)"
[ -c /dev/net/tun ] || skip "/dev/net/tun is missing"
command -v openvpn >/dev/null 2>&1 || skip "openvpn is not installed"
command -v ip >/dev/null 2>&1 || skip "ip (iproute2) is not installed"

[ -d "$server_src" ] || die "server folder not found: $server_src"
[ -d "$client_src" ] || die "client folder not found: $client_src"
[ -f "$server_src/server.ovpn" ] || die "no server.ovpn in $server_src"
shopt -s nullglob
profiles=("$client_src"/*.ovpn)
shopt -u nullglob
[ ${#profiles[@]} -eq 1 ] || die "expected exactly one .ovpn in $client_src, found ${#profiles[@]}"
client_ovpn=${profiles[0]##*/}

ns=prumo-interop-$$
scratch=$(mktemp -d "${TMPDIR:-/tmp}/prumo-interop.XXXXXX") || die "mktemp failed"
ns_made=0
pids=()

cleanup() {
    local i pid
    # The client first, then the server: a server that went first would leave "Connection
    # reset" as the client's last word, which is no longer the tunnel that came up. Bounded:
    # each gets 5 s to leave, then is forced.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ "$ns_made" -eq 1 ] && ip netns del "$ns" 2>/dev/null
    if [ "${INTEROP_KEEP:-0}" = 1 ]; then
        echo "openvpn-interop: scratch kept in $scratch" >&2
    else
        rm -rf -- "$scratch"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

ip netns add "$ns" 2>"$scratch/netns.err" ||
    skip "cannot create a network namespace: $(cat "$scratch/netns.err")"
ns_made=1
ip netns exec "$ns" ip link set lo up || die "cannot bring loopback up in $ns"

# Copy a config folder and point its file references at the copy.
# $1 source folder, $2 Windows root, $3 copy folder, $4 profile name.
prepare() {
    local src=$1 root=${2%\\} dst=$3 ovpn=$4
    mkdir -p "$dst" && cp -a "$src/." "$dst/" || die "cannot copy $src"
    # As it appears inside the quoted references: every backslash doubled,
    # then the doubled separator before the file name.
    local folder="$root\\config"
    local from="${folder//\\/\\\\}\\\\"
    FROM=$from TO=$dst/ perl -pe 's/\Q$ENV{FROM}\E/$ENV{TO}/g' \
        "$src/$ovpn" >"$dst/$ovpn" || die "cannot rewrite $ovpn"

    local refs changed
    refs=$(grep -c -E '^(ca|cert|key|dh) ' "$src/$ovpn")
    changed=$(diff "$src/$ovpn" "$dst/$ovpn" | grep -c '^<')
    [ "$refs" -gt 0 ] || die "$ovpn has no ca/cert/key/dh lines"
    [ "$changed" -eq "$refs" ] ||
        die "$ovpn: $changed line(s) changed, expected the $refs ca/cert/key/dh line(s); is '$root' the root it was written with?"
    if diff "$src/$ovpn" "$dst/$ovpn" | grep '^<' | grep -v -q -E '^< (ca|cert|key|dh) '; then
        die "$ovpn: a line other than ca/cert/key/dh changed"
    fi
}

prepare "$server_src" "$server_root" "$scratch/server" server.ovpn
prepare "$client_src" "$client_root" "$scratch/client" "$client_ovpn"

mkdir -p "$log_dir" || die "cannot make $log_dir"
server_log=$log_dir/server.log
client_log=$log_dir/client.log
rm -f "$server_log" "$client_log"

not_up() {
    echo "openvpn-interop: not up: $1"
    exit 1
}

# A rejected certificate or key never heals: the client would just retry until
# the deadline, so stop at the first such line.
fatal='VERIFY ERROR|VERIFY KU ERROR|VERIFY EKU ERROR|AUTH_FAILED|TLS handshake failed|Exiting due to fatal error|Cannot load'

# $1 log file, $2 pattern, $3 pid, $4 what; returns when the pattern shows
# up, ends the attempt when the process died, a fatal line appeared or time
# ran out.
deadline=$((SECONDS + timeout))
wait_for() {
    local log=$1 pattern=$2 pid=$3 what=$4 log_file line alive
    while ! grep -q -e "$pattern" "$log" 2>/dev/null; do
        # Looked at before the logs, so that an exit's own last lines are read.
        alive=1
        kill -0 "$pid" 2>/dev/null || alive=0
        for log_file in "$server_log" "$client_log"; do
            line=$(grep -m 1 -E "$fatal" "$log_file" 2>/dev/null) &&
                not_up "$what: ${log_file##*/}: $(sed -E 's/^[0-9-]+ [0-9:]+ //' <<<"$line")"
        done
        [ $alive -eq 1 ] || not_up "$what: openvpn exited"
        [ $SECONDS -lt $deadline ] || not_up "$what: no '$pattern' within ${timeout}s"
        sleep 0.2
    done
}

# Nothing but --cd and --config: the profiles run as written. Output goes
# to the log by redirection rather than --log so that errors printed before
# the log would open (option parsing) land there too. With no terminal (its
# own session, stdin from /dev/null) a key under a passphrase ends OpenVPN
# at once instead of waiting for someone to type it.
setsid ip netns exec "$ns" openvpn --cd "$scratch/server" --config server.ovpn \
    >"$server_log" 2>&1 </dev/null &
pids+=($!)
# Start the client only once the server listens, so it does not sit in
# its connect-retry back-off.
wait_for "$server_log" 'Initialization Sequence Completed' "${pids[0]}" server

setsid ip netns exec "$ns" openvpn --cd "$scratch/client" --config "$client_ovpn" \
    >"$client_log" 2>&1 </dev/null &
pids+=($!)
wait_for "$client_log" 'Initialization Sequence Completed' "${pids[1]}" client

dev=$(sed -n 's/.*TUN\/TAP device \([^ ]*\) opened.*/\1/p' "$client_log" | tail -n 1)
[ -n "$dev" ] || die "client log does not name its tun device"
addrs=$(ip -n "$ns" -4 addr show dev "$dev")
grep -q "inet $client_ip/" <<<"$addrs" ||
    die "client device $dev lacks $client_ip: $addrs"

echo "openvpn interop: tunnel up, client $dev has $client_ip (${SECONDS}s)"
exit 0
