#!/bin/bash
# Tests for tools/montar-credenciais.
# Run from anywhere: bash tests/tools/montar-credenciais.test.sh
# Two tables: the copy itself, on a tiny fake easy-rsa folder with openssl
# out of reach (as in an easy-rsa shell on Windows without it), and the
# checks, on real PKIs made here with openssl, good and broken.
# Both run once per POSIX shell found (sh, mksh, posh), since the script
# must also work in the sh shipped with easy-rsa on Windows.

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

# A PATH with the script's copying tools but no openssl.
nossl=$work/nossl-bin
mkdir "$nossl"
for t in cp mkdir chmod mv rm rmdir printf; do
    ln -s "$(type -P "$t")" "$nossl/$t"
done
# The same with openssl but no date: the checks cannot tell the time.
nodate=$work/nodate-bin
cp -a "$nossl" "$nodate"
ln -s "$(type -P openssl)" "$nodate/openssl"

# ---- Real PKIs --------------------------------------------------------------
# One RSA CA and one DH file serve the good RSA PKI and every broken copy of
# it; the broken files are issued for the good PKI's own keys, so each copy
# holds exactly one fault.

mk=$work/mk
mkdir -p "$mk/new"
ssl() {
    openssl "$@" </dev/null >"$mk/log" 2>&1 || {
        cat "$mk/log"
        echo "setup: openssl $1 failed"
        exit 1
    }
}
cat >"$mk/ca.cnf" <<EOF
[ca]
default_ca = test_ca
[test_ca]
database = $mk/index.txt
new_certs_dir = $mk/new
serial = $mk/serial
default_md = sha256
policy = any
unique_subject = no
email_in_dn = no
[any]
commonName = supplied
EOF
: >"$mk/index.txt"
echo 01 >"$mk/serial"

rsa_key() { ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1"; }
ec_key() { ssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }

# make_ca STEM CN SECTION: STEM.key (already made) -> STEM.crt, ten years.
make_ca() {
    ssl req -new -x509 -sha256 -days 3650 -key "$1.key" -subj "/CN=$2" \
        -config "$repo/tests/interop/extensions.cnf" -extensions "$3" -out "$1.crt"
}

# issue CA-STEM KEY CN SECTION OUT [openssl ca date options]; ten years by default.
issue() {
    local ca=$1 key=$2 cn=$3 section=$4 out=$5
    shift 5
    [ $# -gt 0 ] || set -- -days 3650
    ssl req -new -key "$key" -subj "/CN=$cn" -config "$repo/tests/interop/extensions.cnf" -out "$mk/req.csr"
    ssl ca -batch -config "$mk/ca.cnf" -cert "$ca.crt" -keyfile "$ca.key" \
        -in "$mk/req.csr" -out "$out" -notext -extfile "$repo/tests/interop/extensions.cnf" -extensions "$section" "$@"
}

rsa_key "$mk/ca.key"
make_ca "$mk/ca" "Prumo teste CA" ca
ssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out "$mk/dh-x942.pem"
ssl pkeyparam -in "$mk/dh-x942.pem" -out "$mk/dh.pem"

# Good RSA PKI; even-numbered clients keep their keys as PKCS#1, the rest PKCS#8.
good=$work/good
mkdir -p "$good/issued" "$good/private"
cp "$mk/ca.crt" "$mk/dh.pem" "$good/"
rsa_key "$good/private/server.key"
issue "$mk/ca" "$good/private/server.key" server server "$good/issued/server.crt"
for n in $(seq 1 10); do
    k=$good/private/cliente$n.key
    rsa_key "$k"
    if ((n % 2 == 0)); then
        ssl pkey -in "$k" -traditional -out "$mk/pkcs1.key"
        cp "$mk/pkcs1.key" "$k"
    fi
    issue "$mk/ca" "$k" "cliente$n" client "$good/issued/cliente$n.crt"
done
grep -q 'BEGIN RSA PRIVATE KEY' "$good/private/cliente2.key" ||
    { echo "setup: cliente2.key is not PKCS#1"; exit 1; }

# Good EC PKI under its own EC CA: the server key as "openssl ecparam
# -genkey" writes it (an EC PARAMETERS block before a SEC1 key), the clients
# PKCS#8.
goodec=$work/goodec
mkdir -p "$goodec/issued" "$goodec/private"
ec_key "$mk/ecca.key"
make_ca "$mk/ecca" "Prumo teste CA EC" ca
cp "$mk/ecca.crt" "$goodec/ca.crt"
cp "$mk/dh.pem" "$goodec/"
ssl ecparam -name prime256v1 -genkey -out "$goodec/private/server.key"
issue "$mk/ecca" "$goodec/private/server.key" server server_ec "$goodec/issued/server.crt"
for n in $(seq 1 10); do
    ec_key "$goodec/private/cliente$n.key"
    issue "$mk/ecca" "$goodec/private/cliente$n.key" "cliente$n" client "$goodec/issued/cliente$n.crt"
done

# An old-style CA: self-signed v1, no extensions, with one client.
v1=$work/v1
mkdir -p "$v1/issued" "$v1/private"
ec_key "$mk/v1ca.key"
ssl req -new -key "$mk/v1ca.key" -subj "/CN=Prumo teste CA v1" -config "$repo/tests/interop/extensions.cnf" -out "$mk/v1ca.csr"
ssl x509 -req -in "$mk/v1ca.csr" -signkey "$mk/v1ca.key" -days 3650 -out "$mk/v1ca.crt"
openssl x509 -in "$mk/v1ca.crt" -noout -text | grep -q 'Version: 1 ' ||
    { echo "setup: the v1 CA is not v1"; exit 1; }
cp "$mk/v1ca.crt" "$v1/ca.crt"
ec_key "$v1/private/cliente1.key"
issue "$mk/v1ca" "$v1/private/cliente1.key" cliente1 v1_client "$v1/issued/cliente1.crt"

# The broken files, each for the good PKI's own key.
spare=$work/spare
mkdir "$spare"
issue "$mk/ca" "$good/private/cliente3.key" cliente3 client "$spare/expired.crt" \
    -startdate 20200101000000Z -enddate 20210101000000Z
issue "$mk/ca" "$good/private/server.key" server server "$spare/future.crt" \
    -startdate 20990101000000Z -enddate 21000101000000Z
issue "$mk/ca" "$good/private/server.key" server server "$spare/in-an-hour.crt" \
    -startdate "$(date -u -d '+1 hour' +%Y%m%d%H%M%SZ)" -days 3650
issue "$mk/ca" "$good/private/cliente9.key" cliente9 client "$spare/ten-days.crt" -days 10
# Same name as the real CA, other key: a PKI whose CA was built anew.
rsa_key "$mk/impostor.key"
make_ca "$mk/impostor" "Prumo teste CA" ca
issue "$mk/impostor" "$good/private/cliente6.key" cliente6 client "$spare/foreign.crt"
issue "$mk/ca" "$good/private/server.key" server client "$spare/no-server-auth.crt"
issue "$mk/ca" "$good/private/server.key" server server_no_ku "$spare/no-key-usage.crt"
issue "$mk/ca" "$good/private/server.key" server server_wrong_ku "$spare/wrong-key-usage.crt"
ssl pkey -in "$good/private/cliente7.key" -aes256 -passout pass:segredo -out "$spare/pkcs8-encrypted.key"
ssl pkey -in "$good/private/cliente8.key" -traditional -aes256 -passout pass:segredo -out "$spare/pkcs1-encrypted.key"
ten_days_end=$(openssl x509 -in "$spare/ten-days.crt" -noout -enddate | sed 's/^notAfter=//; s/  */ /g')
in_an_hour_start=$(openssl x509 -in "$spare/in-an-hour.crt" -noout -startdate | sed 's/^notBefore=//; s/  */ /g')

# setup_fixture FIXTURE DIR: prints the PKI folder a row runs on. FIXTURE is
# a folder, used as it is, or FOLDER:CHANGE, a copy in DIR with one file
# replaced ("FILE<-SOURCE") or removed ("-FILE").
setup_fixture() {
    local base=${1%%:*} dir=$2 change=
    case $1 in *:*) change=${1#*:} ;; esac
    if [ -z "$change" ]; then
        echo "$base"
        return
    fi
    cp -a "$base" "$dir/pki"
    case $change in
        -*) rm "$dir/pki/${change#-}" ;;
        *) cp "${change#*<-}" "$dir/pki/${change%%<-*}" ;;
    esac
    echo "$dir/pki"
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

# The tool under the current shell, with run_path as its PATH; bounded, so a
# passphrase prompt or a hang fails the case instead of the run.
run_tool() {
    timeout 60 env PATH="$run_path" "$shell_path" "$tool" "$@"
}

# success_case NAME FIXTURE ROLE-or-- DEST-STATE(absent|empty) STDERR EXPECTED-ITEMS...
# FIXTURE as for setup_fixture. STDERR is
# "none", or a pattern the one line on stderr must match.
success_case() {
    case_name=$1
    local fixture=$2 role=$3 state=$4 want_err=$5
    shift 5
    local dir=$work/c$RANDOM$RANDOM
    mkdir "$dir"
    local src
    src=$(setup_fixture "$fixture" "$dir")
    [ "$state" = empty ] && mkdir "$dir/out"
    local args=("$src" "$dir/out")
    [ "$role" != - ] && args+=("$role")
    # A permissive umask must not leak into the key modes.
    (umask 000; run_tool "${args[@]}") >"$dir/stdout" 2>"$dir/stderr"
    local rc=$?
    if [ $rc -ne 0 ]; then
        bad "exit $rc: $(cat "$dir/stderr")"
        return
    fi
    ok
    if [ "$want_err" = none ]; then
        [ ! -s "$dir/stderr" ] && ok || bad "unexpected stderr: $(cat "$dir/stderr")"
    else
        [ "$(wc -l <"$dir/stderr")" -eq 1 ] && grep -q -e "$want_err" "$dir/stderr" && ok ||
            bad "stderr is not one line matching '$want_err': $(cat "$dir/stderr")"
    fi
    local want got
    want=$(printf '%s.pem\n' "$@" | sort)
    got=$(ls -A "$dir/out" | sort)
    [ "$got" = "$want" ] && ok || bad "files: $(echo $got) expected: $(echo $want)"
    local i mode
    for i in "$@"; do
        [ -f "$dir/out/$i.pem" ] || continue
        cmp -s "$src/$(src_of "$i")" "$dir/out/$i.pem" ||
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
# FIXTURE as for setup_fixture. ARGS use @PKI and @OUT as placeholders.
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
    run_tool "${args[@]}" >"$dir/stdout" 2>"$dir/stderr"
    local rc=$?
    [ $rc -ne 0 ] && [ $rc -ne 124 ] && ok || bad "exit status $rc, expected failure"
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

skipped='openssl nao encontrado: certificados e chaves nao verificados'

# The copy itself, with openssl out of reach: the fake files are no PKI.
copy_table() {
    run_path=$nossl
    local P=$pki
    #            name                       fixture  role      dest    stderr    expected items
    success_case "full bundle"              "$P"     -         absent  "$skipped" 1 2 3 4 "${all_clients[@]}"
    success_case "role servidor"            "$P"     servidor  absent  "$skipped" 1 2 3 4
    success_case "role cliente1"            "$P"     cliente1  absent  "$skipped" 1 5 6
    success_case "role cliente10"           "$P"     cliente10 absent  "$skipped" 1 23 24
    success_case "empty dest folder reused" "$P"     cliente2  empty   "$skipped" 1 7 8

    #          name                          fixture                      dest    stderr pattern            args
    error_case "missing client key"          "$P:-private/cliente3.key"   absent  'private/cliente3\.key'   @PKI @OUT
    error_case "missing key of chosen role"  "$P:-private/cliente3.key"   absent  'private/cliente3\.key'   @PKI @OUT cliente3
    error_case "missing dh for servidor"     "$P:-dh.pem"                 absent  'dh\.pem'                 @PKI @OUT servidor
    error_case "missing PKI folder"          "$P"                         absent  'nao-existe'              @PKI/nao-existe @OUT
    error_case "non-empty dest refused"      "$P"                         full    'nao esta vazia'          @PKI @OUT
    error_case "unknown role cliente11"      "$P"                         absent  'uso:'                    @PKI @OUT cliente11
    error_case "unknown role cliente0"       "$P"                         absent  'uso:'                    @PKI @OUT cliente0
    error_case "unknown role Servidor"       "$P"                         absent  'uso:'                    @PKI @OUT Servidor
    error_case "empty role"                  "$P"                         absent  'uso:'                    @PKI @OUT ''
    error_case "no arguments"                "$P"                         absent  'uso:'
    error_case "one argument"                "$P"                         absent  'uso:'                    @PKI
    error_case "four arguments"              "$P"                         absent  'uso:'                    @PKI @OUT servidor extra

    # A role only needs its own files: another client's missing key is fine.
    local dir=$work/c$RANDOM$RANDOM
    case_name="other client's key missing"
    mkdir "$dir"
    p=$(setup_fixture "$pki:-private/cliente3.key" "$dir")
    if run_tool "$p" "$dir/out" cliente4 >/dev/null 2>"$dir/stderr" &&
        [ "$(ls "$dir/out" | sort | tr '\n' ' ')" = "1.pem 11.pem 12.pem " ]; then
        ok
    else
        bad "cliente4 bundle not built without cliente3's key: $(cat "$dir/stderr")"
    fi
}

# The checks, with openssl.
check_table() {
    run_path=$PATH
    local G=$good S=$spare
    #            name                          fixture                             role      dest    stderr  expected items
    success_case "good RSA PKI, all items"     "$G"                                -         absent  none    1 2 3 4 "${all_clients[@]}"
    success_case "good EC PKI, all items"      "$goodec"                           -         absent  none    1 2 3 4 "${all_clients[@]}"
    success_case "v1 self-signed CA"           "$v1"                               cliente1  absent  none    1 5 6
    success_case "ending in 10 days warns"     "$G:issued/cliente9.crt<-$S/ten-days.crt" cliente9 absent \
        "aviso: issued/cliente9\.crt: certificado vence em $ten_days_end" 1 21 22
    # Only the chosen role's files are checked.
    success_case "other client's cert expired" "$G:issued/cliente3.crt<-$S/expired.crt" cliente4 absent none 1 11 12

    #          name                       fixture                                               dest    stderr pattern                                                                          args
    error_case "expired certificate"      "$G:issued/cliente3.crt<-$S/expired.crt"              absent  'issued/cliente3\.crt: certificado vencido em Jan 1 00:00:00 2021 GMT'           @PKI @OUT cliente3
    error_case "not yet valid"            "$G:issued/server.crt<-$S/future.crt"                 absent  'issued/server\.crt: certificado ainda nao valido: vale a partir de Jan 1 00:00:00 2099 GMT' @PKI @OUT servidor
    error_case "valid from in an hour"    "$G:issued/server.crt<-$S/in-an-hour.crt"             absent  "issued/server\.crt: certificado ainda nao valido: vale a partir de $in_an_hour_start" @PKI @OUT servidor
    error_case "key of another cert"      "$G:private/cliente5.key<-$G/private/cliente6.key"    absent  'private/cliente5\.key: chave nao corresponde ao certificado issued/cliente5\.crt' @PKI @OUT cliente5
    error_case "issued by another CA"     "$G:issued/cliente6.crt<-$S/foreign.crt"              absent  'issued/cliente6\.crt: certificado nao foi emitido por ca\.crt'                   @PKI @OUT cliente6
    error_case "server without serverAuth" "$G:issued/server.crt<-$S/no-server-auth.crt"        absent  'issued/server\.crt: sem uso estendido TLS Web Server Authentication'             @PKI @OUT servidor
    error_case "server without keyUsage"  "$G:issued/server.crt<-$S/no-key-usage.crt"           absent  'issued/server\.crt: sem a extensao keyUsage'                                     @PKI @OUT servidor
    error_case "server keyUsage too narrow" "$G:issued/server.crt<-$S/wrong-key-usage.crt"      absent  'issued/server\.crt: keyUsage sem digitalSignature'                               @PKI @OUT servidor
    error_case "encrypted PKCS#8 key"     "$G:private/cliente7.key<-$S/pkcs8-encrypted.key"     absent  'private/cliente7\.key: chave protegida por senha'                                @PKI @OUT cliente7
    error_case "encrypted PKCS#1 key"     "$G:private/cliente8.key<-$S/pkcs1-encrypted.key"     absent  'private/cliente8\.key: chave protegida por senha'                                @PKI @OUT cliente8
    error_case "dh.pem holds a cert"      "$G:dh.pem<-$G/ca.crt"                                absent  'dh\.pem: nao contem parametros Diffie-Hellman'                                   @PKI @OUT servidor
    error_case "ca.crt is no CA"          "$G:ca.crt<-$G/issued/server.crt"                     absent  'ca\.crt: nao e um certificado de autoridade'                                      @PKI @OUT cliente1
    error_case "fake files with openssl"  "$pki"                                                absent  'ca\.crt: nao e um certificado PEM legivel'                                         @PKI @OUT cliente1
    error_case "refusal keeps a full dest" "$G:issued/cliente3.crt<-$S/expired.crt"             full    'certificado vencido'                                                           @PKI @OUT cliente3

    run_path=$nodate
    error_case "no clock to check against" "$G"                                              absent  'hora atual nao pode ser lida'                                                   @PKI @OUT cliente1
    run_path=$PATH

    # Every problem is named in one run, not just the first.
    local dir=$work/c$RANDOM$RANDOM
    case_name="all problems named"
    mkdir "$dir"
    p=$(setup_fixture "$good:issued/cliente3.crt<-$spare/expired.crt" "$dir")
    cp "$spare/pkcs8-encrypted.key" "$p/private/cliente7.key"
    cp "$mk/ca.crt" "$p/dh.pem"
    run_tool "$p" "$dir/out" >/dev/null 2>"$dir/stderr"
    local rc=$?
    if [ $rc -eq 1 ] && [ ! -e "$dir/out" ] &&
        grep -q 'issued/cliente3\.crt: certificado vencido' "$dir/stderr" &&
        grep -q 'private/cliente7\.key: chave protegida' "$dir/stderr" &&
        grep -q 'dh\.pem: nao contem' "$dir/stderr"; then
        ok
    else
        bad "exit $rc; not every problem named, or a bundle made: $(cat "$dir/stderr")"
    fi
    check_no_leftovers "$dir"
}

shells=()
for s in sh mksh posh; do
    command -v "$s" >/dev/null 2>&1 && shells+=("$s")
done
for shell in "${shells[@]}"; do
    shell_name=$shell
    shell_path=$(command -v "$shell")
    copy_table
    check_table
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
