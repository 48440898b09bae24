#!/bin/sh
# make-pki.sh - throwaway easy-rsa-style PKI for tests, made with openssl only
# (no easyrsa: faster and never prompts).
#
# Usage: make-pki.sh OUT_DIR [CLIENTS]
#   OUT_DIR  created if missing; must be empty.
#   CLIENTS  client numbers to issue, e.g. "1 10" or "1,10" (default 1..10).
#
# Layout, as easy-rsa writes it:
#   ca.crt private/ca.key dh.pem
#   issued/server.crt private/server.key            (EKU serverAuth)
#   issued/clienteN.crt private/clienteN.key        (EKU clientAuth)
# RSA 2048 (PKI_RSA_BITS), SHA-256, valid 10 years, keys unencrypted PKCS#8 PEM; dh.pem is the predefined
# ffdhe2048 group in PKCS#3 ("BEGIN DH PARAMETERS"), which OpenVPN's "dh"
# directive reads.

set -eu

extensions=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)/extensions.cnf

die() {
    printf 'make-pki: %s\n' "$1" >&2
    exit 1
}

[ $# -ge 1 ] && [ $# -le 2 ] && [ -n "$1" ] || die "usage: make-pki.sh OUT_DIR [CLIENTS]"
out=$1
clients=$(printf '%s' "${2-1 2 3 4 5 6 7 8 9 10}" | tr ',' ' ')
for n in $clients; do
    case $n in
        [1-9] | 10) ;;
        *) die "client number must be 1..10: $n" ;;
    esac
done

command -v openssl >/dev/null 2>&1 || die "openssl not found"
mkdir -p -- "$out"
[ -z "$(ls -A -- "$out")" ] || die "OUT_DIR is not empty: $out"
out=$(cd -- "$out" && pwd)

umask 077
mkdir "$out/private" "$out/issued" "$out/.work"
work=$out/.work
log=$work/openssl.log
trap 'rm -rf -- "$work"' EXIT

# openssl is chatty on stderr even on success; show its output only on failure.
ossl() {
    if ! openssl "$@" >"$log" 2>&1; then
        cat "$log" >&2
        die "openssl $1 failed"
    fi
}


newkey() {
    ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:"${PKI_RSA_BITS:-2048}" -out "$1"
}

serial=1
# $1 name (CN and file stem), $2 extension section.
issue() {
    newkey "$out/private/$1.key"
    ossl req -new -sha256 -key "$out/private/$1.key" -subj "/CN=$1" \
        -out "$work/$1.csr"
    serial=$((serial + 1))
    ossl x509 -req -sha256 -days 3650 -in "$work/$1.csr" \
        -CA "$out/ca.crt" -CAkey "$out/private/ca.key" -set_serial "$serial" \
        -extfile "$extensions" -extensions "$2" -out "$out/issued/$1.crt"
}

newkey "$out/private/ca.key"
ossl req -new -x509 -sha256 -days 3650 -key "$out/private/ca.key" \
    -subj "/CN=Prumo interop CA" -config "$extensions" -extensions ca \
    -set_serial 1 -out "$out/ca.crt"

issue server server
for n in $clients; do
    issue "cliente$n" client
done

ossl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out "$work/dh.pem"
# Older openssl builds write X9.42 "BEGIN X9.42 DH PARAMETERS"; OpenVPN wants PKCS#3.
ossl pkeyparam -in "$work/dh.pem" -out "$work/dh-params.pem"
if ! grep -q -- '-----BEGIN DH PARAMETERS-----' "$work/dh-params.pem"; then
    ossl dhparam -in "$work/dh.pem" -out "$work/dh-params.pem"
fi
grep -q -- '-----BEGIN DH PARAMETERS-----' "$work/dh-params.pem" ||
    die "could not produce PKCS#3 DH parameters"
cp "$work/dh-params.pem" "$out/dh.pem"

chmod 755 "$out" "$out/issued"
chmod 644 "$out/ca.crt" "$out/dh.pem" "$out"/issued/*.crt
