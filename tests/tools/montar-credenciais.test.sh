#!/bin/bash
# Tests for tools/montar-credenciais against a tiny fake easy-rsa folder.
# Run from anywhere: bash tests/tools/montar-credenciais.test.sh
# The table runs once per POSIX shell found (sh, mksh, posh), since the
# script must also work in the sh shipped with easy-rsa on Windows.

set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
tool=$repo/tools/montar-credenciais

passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# Source path inside the PKI for bundle item $1.
src_of() {
    case $1 in
        1) echo ca.crt ;;
        2) echo dh.pem ;;
        3) echo issued/server.crt ;;
        4) echo private/server.key ;;
        *) if (($1 % 2)); then echo "issued/cliente$((($1 - 3) / 2)).crt"
           else echo "private/cliente$((($1 - 4) / 2)).key"; fi ;;
    esac
}

# Every file has its own content so a swapped mapping shows up; some have
# CRLF, no final newline, NUL and high bytes to prove a byte-exact copy.
pki=$work/pki
mkdir -p "$pki/issued" "$pki/private"
for i in $(seq 1 24); do
    f=$pki/$(src_of "$i")
    case $((i % 4)) in
        0) printf -- '-----BEGIN PRIVATE KEY-----\r\nitem %d\r\n-----END PRIVATE KEY-----\r\n' "$i" >"$f" ;;
        1) printf 'item %d sem quebra final' "$i" >"$f" ;;
        2) printf 'item %d\n\000\377\r\n\tfim' "$i" >"$f" ;;
        3) printf 'item %d\r\nCRLF\r\n\r\n' "$i" >"$f" ;;
    esac
done
chmod 644 "$pki"/private/*

# Variants of the fixture used by the error rows.
setup_fixture() {
    case $1 in
        none) echo "$pki" ;;
        no-cliente3-key)
            cp -a "$pki" "$2/pki" && rm "$2/pki/private/cliente3.key" && echo "$2/pki" ;;
        no-dh)
            cp -a "$pki" "$2/pki" && rm "$2/pki/dh.pem" && echo "$2/pki" ;;
    esac
}

ok() { passed=$((passed + 1)); }
bad() {
    failed=$((failed + 1))
    printf 'FAIL [%s] %s: %s\n' "$shell_name" "$case_name" "$1"
}

# Anything other than the pki copy, "out" and the tool's output files is
# a leftover (for example a temporary folder).
check_no_leftovers() {
    local extra
    extra=$(cd "$1" && ls -A | grep -v -x -e pki -e out -e stdout -e stderr)
    [ -z "$extra" ] && ok || bad "left behind: $extra"
}

# success_case NAME ROLE-or-- DEST-STATE(absent|empty) EXPECTED-ITEMS...
success_case() {
    case_name=$1
    local role=$2 state=$3
    shift 3
    local dir=$work/c$RANDOM$RANDOM
    mkdir "$dir"
    [ "$state" = empty ] && mkdir "$dir/out"
    local args=("$pki" "$dir/out")
    [ "$role" != - ] && args+=("$role")
    # A permissive umask must not leak into the key modes.
    (umask 000; $shell "$tool" "${args[@]}") >"$dir/stdout" 2>"$dir/stderr"
    local rc=$?
    if [ $rc -ne 0 ]; then
        bad "exit $rc: $(cat "$dir/stderr")"
        return
    fi
    ok
    local want got
    want=$(printf '%s.pem\n' "$@" | sort)
    got=$(ls -A "$dir/out" | sort)
    [ "$got" = "$want" ] && ok || bad "files: $(echo $got) expected: $(echo $want)"
    local i mode
    for i in "$@"; do
        [ -f "$dir/out/$i.pem" ] || continue
        cmp -s "$pki/$(src_of "$i")" "$dir/out/$i.pem" ||
            { bad "$i.pem differs from $(src_of "$i")"; continue; }
        mode=$(stat -c %a "$dir/out/$i.pem")
        if ((i == 4 || (i >= 6 && i % 2 == 0))); then
            [ "$mode" = 600 ] || { bad "$i.pem mode $mode, expected 600"; continue; }
        else
            [ $((8#$mode & 8#022)) -eq 0 ] || { bad "$i.pem mode $mode is group/other writable"; continue; }
        fi
        ok
    done
    mode=$(stat -c %a "$dir/out")
    [ "$mode" = 700 ] && ok || bad "bundle folder mode $mode, expected 700"
    check_no_leftovers "$dir"
}

# error_case NAME FIXTURE DEST-STATE(absent|full) STDERR-PATTERN ARGS...
# ARGS use @PKI and @OUT as placeholders.
error_case() {
    case_name=$1
    local fixture=$2 state=$3 pattern=$4
    shift 4
    local dir=$work/c$RANDOM$RANDOM
    mkdir "$dir"
    local p
    p=$(setup_fixture "$fixture" "$dir")
    if [ "$state" = full ]; then
        mkdir "$dir/out"
        printf 'anterior\r\n' >"$dir/out/1.pem"
    fi
    local args=() a
    for a in "$@"; do
        a=${a//@PKI/$p}
        args+=("${a//@OUT/$dir/out}")
    done
    $shell "$tool" "${args[@]}" >"$dir/stdout" 2>"$dir/stderr"
    local rc=$?
    [ $rc -ne 0 ] && ok || bad "exit status 0, expected failure"
    grep -q -e "$pattern" "$dir/stderr" && ok ||
        bad "stderr lacks '$pattern': $(cat "$dir/stderr")"
    if [ "$state" = full ]; then
        [ "$(ls -A "$dir/out")" = 1.pem ] && [ "$(cat "$dir/out/1.pem")" = $'anterior\r' ] && ok ||
            bad "existing bundle folder was modified"
    else
        [ ! -e "$dir/out" ] && ok || bad "bundle folder was created"
    fi
    check_no_leftovers "$dir"
}

all_clients=()
for n in $(seq 1 10); do all_clients+=($((2 * n + 3)) $((2 * n + 4))); done

run_table() {
    #            name                       role      dest    expected items
    success_case "full bundle"              -         absent  1 2 3 4 "${all_clients[@]}"
    success_case "role servidor"            servidor  absent  1 2 3 4
    success_case "role cliente1"            cliente1  absent  1 5 6
    success_case "role cliente10"           cliente10 absent  1 23 24
    success_case "empty dest folder reused" cliente2  empty   1 7 8

    #          name                          fixture          dest    stderr pattern            args
    error_case "missing client key"          no-cliente3-key  absent  'private/cliente3\.key'   @PKI @OUT
    error_case "missing key of chosen role"  no-cliente3-key  absent  'private/cliente3\.key'   @PKI @OUT cliente3
    error_case "missing dh for servidor"     no-dh            absent  'dh\.pem'                 @PKI @OUT servidor
    error_case "missing PKI folder"          none             absent  'nao-existe'              @PKI/nao-existe @OUT
    error_case "non-empty dest refused"      none             full    'nao esta vazia'          @PKI @OUT
    error_case "unknown role cliente11"      none             absent  'uso:'                    @PKI @OUT cliente11
    error_case "unknown role cliente0"       none             absent  'uso:'                    @PKI @OUT cliente0
    error_case "unknown role Servidor"       none             absent  'uso:'                    @PKI @OUT Servidor
    error_case "empty role"                  none             absent  'uso:'                    @PKI @OUT ''
    error_case "no arguments"                none             absent  'uso:'
    error_case "one argument"                none             absent  'uso:'                    @PKI
    error_case "four arguments"              none             absent  'uso:'                    @PKI @OUT servidor extra

    # A role only needs its own files: another client's missing key is fine.
    local dir=$work/c$RANDOM$RANDOM
    case_name="other client's key missing"
    mkdir "$dir"
    p=$(setup_fixture no-cliente3-key "$dir")
    if $shell "$tool" "$p" "$dir/out" cliente4 >/dev/null 2>"$dir/stderr" &&
        [ "$(ls "$dir/out" | sort | tr '\n' ' ')" = "1.pem 11.pem 12.pem " ]; then
        ok
    else
        bad "cliente4 bundle not built without cliente3's key: $(cat "$dir/stderr")"
    fi
}

shells=()
for s in sh mksh posh; do
    command -v "$s" >/dev/null 2>&1 && shells+=("$s")
done
for shell in "${shells[@]}"; do
    shell_name=$shell
    run_table
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
