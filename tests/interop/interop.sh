#!/bin/bash
# Prumo's save and a real OpenVPN agree on every set of credential files below: the sets a
# save refuses bring no tunnel up, the sets it takes do.
#   interop.sh PRUMO_SAVE_EXE STANDIN_EXE TEST_PKI LOG_DIR [PRUMO_EXE]
# TEST_PKI holds pki/ (make-pki.sh, with client 1) and variants/ (make-pki-variants.sh).
# Each case swaps some of the good PKI's files for variants. The role's bundle goes through
# prumo-save under Wine (the real crypt32 reading), then openvpn-interop.sh runs OpenVPN on
# the config folders: Prumo's own output where the save took the set; where it refused it,
# the good save's output with the variant files under the same names.
# LOG_DIR keeps cases/NAME/ (Prumo's output, OpenVPN's server.log and client.log) and
# cliente1.log, the client's log of the good tunnel. Given PRUMO_EXE, its /verificar reads
# that log where OpenVPN GUI would keep it, and must say the tunnel connected.
# Exit 0 every verdict as expected; 1 otherwise; 77 skipped, the reason said, when OpenVPN
# cannot run here and Prumo's verdicts were all as expected.
set -eu

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
[ $# -eq 4 ] || [ $# -eq 5 ] || {
    echo "usage: $0 PRUMO_SAVE_EXE STANDIN_EXE TEST_PKI LOG_DIR [PRUMO_EXE]" >&2
    exit 2
}
prumo_exe=${5-}
save_exe=$1
standin=$2
pki=$3/pki
variants=$3/variants
log_dir=$4

# name: the case, and its log folder.
# role: whose bundle changes: servidor, cliente1, or both (then ca.crt goes to both).
# files: config file=variant file, comma-separated; "-" for none.
# prumo: the save's verdict: accept; warn:ITEM (taken, telling that ITEM ends soon);
#        refuse:ITEM (the refusal names ITEM, and nothing is written).
# tunnel: up, or down with OpenVPN's reason: an extended regular expression found in its
#        server or client log.
# The first case is the good set; its saves are the base of the refused sets' folders.
cases='
good              both      -                                                              accept    up
ends-in-10-days   cliente1  cliente1.crt=cliente1-ends-in-10-days.crt                      warn:5    up
pkcs1-key         cliente1  cliente1.key=cliente1-pkcs1.key                                accept    up
ec-key            cliente1  cliente1.crt=cliente1-ec.crt,cliente1.key=cliente1-ec.key      accept    up
ec-key-pkcs8      cliente1  cliente1.crt=cliente1-ec.crt,cliente1.key=cliente1-ec-pkcs8.key accept   up
text-dump         cliente1  cliente1.crt=cliente1-text.crt                                 accept    up
crlf              cliente1  cliente1.crt=cliente1-crlf.crt,cliente1.key=cliente1-crlf.key  accept    up
ec-authority      both      ca.crt=ec-ca.crt,server.crt=server-under-ec-ca.crt,cliente1.crt=cliente1-under-ec-ca.crt accept up
expired           cliente1  cliente1.crt=cliente1-expired.crt                              refuse:5  down  error=certificate has expired
not-yet-valid     cliente1  cliente1.crt=cliente1-not-yet-valid.crt                        refuse:5  down  error=certificate is not yet valid
other-ca          cliente1  cliente1.crt=cliente1-other-ca.crt                             refuse:5  down  error=unable to get local issuer certificate
same-name-ca      cliente1  cliente1.crt=cliente1-same-name-ca.crt                         refuse:5  down  error=unable to get local issuer certificate
expired-ca        both      ca.crt=expired-ca.crt,server.crt=server-under-expired-ca.crt,cliente1.crt=cliente1-under-expired-ca.crt refuse:1 down depth=1, error=certificate has expired
mismatch-key      cliente1  cliente1.key=cliente1-mismatch.key                             refuse:6  down  key values mismatch
encrypted-key     cliente1  cliente1.key=cliente1-encrypted.key                            refuse:6  down  Enter Private Key Password
encrypted-pkcs1   cliente1  cliente1.key=cliente1-encrypted-pkcs1.key                      refuse:6  down  Enter Private Key Password
server-no-eku     servidor  server.crt=server-no-server-usage.crt                          refuse:3  down  VERIFY EKU ERROR
server-client-eku servidor  server.crt=server-client-usage.crt                             refuse:3  down  error=unsuitable certificate purpose
server-no-ku      servidor  server.crt=server-no-key-usage.crt                             refuse:3  down  VERIFY KU ERROR
dh-certificate    servidor  dh4096.pem=dh-is-certificate.pem                               refuse:2  down  Cannot load DH parameters
'

die() {
    echo "interop: $1" >&2
    exit 1
}

[ -f "$pki/ca.crt" ] && [ -d "$variants" ] || die "no test PKI in $3 (make-pki.sh, make-pki-variants.sh)"

export WINEPREFIX=${WINEPREFIX:-$repo/build/wineprefix}
prefix=$WINEPREFIX
# Wine kept warm from one save to the next, each sparing a cold start of about 3 s: a
# wineserver that stays 10 s after its last program, once the one a test before left
# lingering (3 s) is gone. When another keeps serving the prefix, the saves just start cold.
if [ -f "$prefix/system.reg" ]; then
    timeout 5 wineserver -w </dev/null >/dev/null 2>&1 || true
    wineserver -p10 </dev/null >/dev/null 2>&1 || true
fi
"$repo/tools/wine-run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix when new

work=$(mktemp -d "${TMPDIR:-/tmp}/prumo-interop.XXXXXX")
folder="prumo-interop-$$"
drive=$prefix/drive_c/$folder
trap 'rm -rf -- "$work" "$drive"' EXIT
rm -rf -- "$log_dir/cases" "$log_dir/cliente1.log"
mkdir -p "$log_dir/cases"

. "$repo/tools/wine-paths.sh"

for side in servidor cliente1; do
    sh "$repo/tools/montar-credenciais" "$pki" "$work/bundle-$side" "$side" >/dev/null
done

# The bundle item a config file comes from; $1 the file.
item_of() {
    case $1 in
        ca.crt) echo 1 ;;
        dh4096.pem) echo 2 ;;
        server.crt) echo 3 ;;
        server.key) echo 4 ;;
        cliente1.crt) echo 5 ;;
        cliente1.key) echo 6 ;;
        *) die "no bundle item becomes $1" ;;
    esac
}

# Whether the config file $1 is among side $2's files.
belongs() {
    case $1 in
        ca.crt) return 0 ;;
        dh4096.pem | server.*) [ "$2" = servidor ] ;;
        *) [ "$2" = cliente1 ] ;;
    esac
}

# Prumo's verdict, from its exit status ($1), its output ($2) and its config folder ($3):
# accept, warn:ITEM, refuse:ITEM, or what happened instead.
verdict_of() {
    local rc=$1 output=$2 config=$3 item written
    if [ "$rc" -eq 0 ]; then
        item=$(sed -n 's/.*(item \([0-9]*\), [^)]*) vence em .*/\1/p' "$output" | head -n 1)
        if [ -n "$item" ]; then echo "warn:$item"; else echo accept; fi
        return
    fi
    item=$(sed -n 's/.*O item \([0-9]*\) do pacote de credenciais .*/\1/p' "$output" | head -n 1)
    [ -n "$item" ] || {
        echo "failed (exit $rc) without a refusal"
        return
    }
    written=$(ls -A "$config")
    if [ -n "$written" ]; then echo "refuse:$item, yet wrote $(echo $written)"; else echo "refuse:$item"; fi
}

# A verdict not as expected; $1 what.
problem() {
    problems+=("$1")
}

# The case's problems, each on a line, then the tails of its files; $1 the case's folder.
report() {
    local f
    for f in "${problems[@]}"; do
        echo "  MISMATCH: $f"
    done
    for f in "$1"/prumo-*.txt "$1"/server.log "$1"/client.log; do
        [ -f "$f" ] || continue
        echo "  ---- tail of $f ----"
        tail -n 15 "$f" | sed 's/^/  /'
    done
    failures=$((failures + ${#problems[@]}))
}

# /verificar on the good client's installation, with OpenVPN GUI's log folder (its log_dir)
# holding the log real OpenVPN wrote: its tunnel line must say it connected. $1 the case's
# folder, $2 the installation's root as Wine sees it.
verificar_reads_the_good_tunnel() {
    local logs=$drive/gui-logs
    mkdir -p "$logs"
    cp "$1/client.log" "$logs/cliente1.log"
    "$repo/tools/wine-run" reg add 'HKCU\Software\OpenVPN-GUI' /v log_dir /d "C:\\$folder\\gui-logs" /f \
        >/dev/null 2>&1 || problem "the log_dir of OpenVPN GUI could not be set in the prefix"
    "$repo/tools/wine-run" "$prumo_exe" /verificar /openvpn "$2\\bin\\openvpn-gui.exe" >"$1/verificar.txt" 2>&1 || true
    "$repo/tools/wine-run" reg delete 'HKCU\Software\OpenVPN-GUI' /v log_dir /f >/dev/null 2>&1 || true
    grep -q 'ok túnel cliente1.ovpn: conectou em ' "$1/verificar.txt" ||
        problem "/verificar did not read the good tunnel's log as connected (see $1/verificar.txt)"
}

failures=0
skipped=
declare -A good_dir good_root

while read -r name role files prumo tunnel reason; do
    [ -n "$name" ] || continue
    base=
    [ -n "${good_dir[servidor]-}" ] || base=1
    case_dir=$log_dir/cases/$name
    mkdir -p "$case_dir"
    swaps=()
    [ "$files" = - ] || IFS=, read -r -a swaps <<<"$files"
    for swap in ${swaps[@]+"${swaps[@]}"}; do
        item_of "${swap%%=*}" >/dev/null
        [ "$role" = both ] || belongs "${swap%%=*}" "$role" || die "$name: ${swap%%=*} is not among $role's files"
        [ -f "$variants/${swap#*=}" ] || die "$name: no $variants/${swap#*=}"
    done
    declare -A dir=() root=()
    verdicts=() problems=()
    for side in servidor cliente1; do
        if [ "$role" != both ] && [ "$role" != "$side" ]; then
            dir[$side]=${good_dir[$side]}
            root[$side]=${good_root[$side]}
            continue
        fi
        bundle=$work/$name/bundle-$side
        mkdir -p "$work/$name"
        cp -R "$work/bundle-$side" "$bundle"
        mine=()
        for swap in ${swaps[@]+"${swaps[@]}"}; do
            belongs "${swap%%=*}" "$side" || continue
            mine+=("$swap")
            item=$(item_of "${swap%%=*}")
            cp "$variants/${swap#*=}" "$bundle/$item.pem"
        done

        # One installation per side and case, each with its own bundle.
        win_root="C:\\$folder\\$name\\$side\\OpenVPN"
        installation=$drive/$name/$side/OpenVPN
        mkdir -p "$installation/bin" "$installation/config"
        cp "$standin" "$installation/bin/openvpn-gui.exe"
        address=127.0.0.1
        [ "$side" = servidor ] && address=
        rc=0
        PRUMO_CREDENCIAIS=$(windows_path "$bundle") PRUMO_STANDIN_QUIET=1 \
            "$repo/tools/wine-run" "$save_exe" "$side" "$win_root" "$address" 1194 "$win_root\\bin\\openvpn-gui.exe" \
            >"$case_dir/prumo-$side.txt" 2>&1 || rc=$?
        verdict=$(verdict_of "$rc" "$case_dir/prumo-$side.txt" "$installation/config")
        verdicts+=("$side $verdict")
        [ "$verdict" = "$prumo" ] || problem "Prumo's save for $side: $verdict, expected $prumo"

        if [ "$rc" -eq 0 ]; then
            dir[$side]=$installation/config
            root[$side]=$win_root
        elif [ -n "${good_dir[$side]-}" ]; then
            # What OpenVPN would be given had the save not checked: the good save's folder,
            # the set's files under the same names.
            dir[$side]=$work/$name/config-$side
            cp -R "${good_dir[$side]}" "${dir[$side]}"
            for swap in ${mine[@]+"${mine[@]}"}; do
                cp "$variants/${swap#*=}" "${dir[$side]}/${swap%%=*}"
            done
            root[$side]=${good_root[$side]}
        fi
    done
    if [ -n "$base" ]; then
        [ -n "${dir[servidor]-}" ] && [ -n "${dir[cliente1]-}" ] ||
            die "the good set, the base of the others, was not saved (see $case_dir)"
        for side in servidor cliente1; do
            good_dir[$side]=${dir[$side]}
            good_root[$side]=${root[$side]}
        done
    fi

    outcome="not run" said=
    if [ -z "$skipped" ]; then
        rc=0
        said=$(bash "$here/openvpn-interop.sh" "${dir[servidor]}" "${dir[cliente1]}" \
            "${root[servidor]}" "${root[cliente1]}" "$case_dir" 2>&1) || rc=$?
        case $rc in
            0) outcome=up ;;
            1) outcome=down ;;
            77) skipped=$said ;;
            *) outcome="not run: $said" ;;
        esac
        [ -n "$base" ] && [ -f "$case_dir/client.log" ] && cp "$case_dir/client.log" "$log_dir/cliente1.log"
        if [ -n "$base" ] && [ "$outcome" = up ] && [ -n "$prumo_exe" ]; then
            verificar_reads_the_good_tunnel "$case_dir" "${root[cliente1]}"
        fi
    fi

    echo "$name: Prumo (${verdicts[*]}), OpenVPN ${outcome}${said:+ ($(tail -n 1 <<<"$said"))}"
    if [ -z "$skipped" ]; then
        if [ "$outcome" != "$tunnel" ]; then
            problem "OpenVPN $outcome, expected $tunnel"
        elif [ "$tunnel" = down ] && ! grep -q -E -e "$reason" "$case_dir/server.log" "$case_dir/client.log" 2>/dev/null; then
            problem "OpenVPN down, but neither log says '$reason'"
        fi
        # The two verdicts side by side, whatever the table expects: they must agree.
        for verdict in "${verdicts[@]}"; do
            case "$verdict:$outcome" in
                *refuse*:up) problem "Prumo refuses a set with which OpenVPN brings the tunnel up ($verdict)" ;;
                *accept:down | *warn:*:down) problem "Prumo takes a set with which OpenVPN brings no tunnel up ($verdict)" ;;
            esac
        done
    fi
    [ ${#problems[@]} -eq 0 ] || report "$case_dir"
    unset dir root
done <<<"$cases"

if [ "$failures" -gt 0 ]; then
    echo "interop: $failures mismatch(es); the cases' files are in $log_dir/cases"
    exit 1
fi
if [ -n "$skipped" ]; then
    echo "$skipped (Prumo's verdicts were all as expected)"
    exit 77
fi
echo "interop: Prumo's verdicts and OpenVPN's agree on every case"
