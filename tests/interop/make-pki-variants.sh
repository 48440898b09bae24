#!/bin/sh
# make-pki-variants.sh - certificates and keys that differ from a good PKI in one way each,
# for the tests of the checks a save makes of a bundle. Made with openssl only.
#
# Usage: make-pki-variants.sh PKI_DIR OUT_DIR
#   PKI_DIR  a PKI made by make-pki.sh with client 1 (ca.crt, private/ca.key, issued/, private/)
#   OUT_DIR  created if missing; must be empty.
#
# OUT_DIR then holds, beside PKI_DIR's good files (RSA 2048, PKCS#8 keys):
#   cliente1-expired.crt          ended yesterday
#   cliente1-not-yet-valid.crt    valid from 30 days on
#   cliente1-ends-in-10-days.crt  good, ending in 10 days
#   cliente1-other-ca.crt         issued by another authority ("Outra CA")
#   cliente1-same-name-ca.crt     issued by another authority of the good one's very name
#   cliente1-under-expired-ca.crt issued by expired-ca.crt, an authority that ended yesterday
#   server-under-expired-ca.crt   the server's key, issued by it too
#   expired-ca.crt
#   cliente1-mismatch.key         a key that is not cliente1.crt's
#   cliente1-encrypted.key        cliente1's key under a passphrase, PKCS#8 ("ENCRYPTED PRIVATE KEY")
#   cliente1-encrypted-pkcs1.key  the same in the older form ("Proc-Type: 4,ENCRYPTED")
#   cliente1-pkcs1.key            cliente1's key as PKCS#1 ("RSA PRIVATE KEY")
#   cliente1-ec.crt, cliente1-ec.key, cliente1-ec-pkcs8.key
#                                 an EC (P-256) client: its key as SEC 1 ("EC PRIVATE KEY") and
#                                 as PKCS#8
#   ec-ca.crt, cliente1-under-ec-ca.crt, server-under-ec-ca.crt
#                                 an EC authority, and cliente1's and the server's keys issued by it
#                                 (ECDSA signatures): a whole network under it
#   cliente1-text.crt             cliente1.crt after its text dump, as easy-rsa writes it
#   cliente1-crlf.crt, cliente1-crlf.key  cliente1's, with CR LF line ends
#   server-no-server-usage.crt    the server's key, without extended key usage
#   server-client-usage.crt       the server's key, with "TLS Web Client Authentication" only
#   server-no-key-usage.crt       the server's key, serverAuth but no key usage extension
#   dh-is-certificate.pem         a certificate where the DH parameters belong
# All the RSA leaf certificates but those of other authorities are signed by PKI_DIR's CA.

set -eu

extensions=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)/extensions.cnf

die() {
    printf 'make-pki-variants: %s\n' "$1" >&2
    exit 1
}

[ $# -eq 2 ] || die "usage: make-pki-variants.sh PKI_DIR OUT_DIR"
pki=$(cd -- "$1" && pwd) || die "no PKI folder: $1"
out=$2
for file in ca.crt private/ca.key issued/server.crt private/server.key issued/cliente1.crt private/cliente1.key; do
    [ -f "$pki/$file" ] || die "missing $pki/$file"
done
mkdir -p -- "$out"
[ -z "$(ls -A -- "$out")" ] || die "OUT_DIR is not empty: $out"
out=$(cd -- "$out" && pwd)

umask 077
work=$out/.work
mkdir "$work"
log=$work/openssl.log
trap 'rm -rf -- "$work"' EXIT

ossl() {
    if ! openssl "$@" >"$log" 2>&1; then
        cat "$log" >&2
        die "openssl $1 failed"
    fi
}


# `openssl ca` is the one way openssl 3.0 sets a certificate's start and end dates; it keeps a
# database, made afresh for each signing authority.
# $1 CA cert, $2 CA key, $3 CSR, $4 extension section, $5 start, $6 end (YYYYMMDDHHMMSSZ), $7 out.
serial=100
sign() {
    db=$work/db-$serial
    mkdir "$db"
    : >"$db/index.txt"
    cat >"$db/ca.cnf" <<EOF
[ca]
default_ca = this
[this]
database = $db/index.txt
new_certs_dir = $db
serial = $db/serial
default_md = sha256
policy = any
unique_subject = no
email_in_dn = no
copy_extensions = none
[any]
commonName = supplied
EOF
    printf '%x\n' "$serial" >"$db/serial"
    serial=$((serial + 1))
    ossl ca -batch -config "$db/ca.cnf" -cert "$1" -keyfile "$2" -in "$3" -extfile "$extensions" \
        -extensions "$4" -startdate "$5" -enddate "$6" -notext -out "$7"
}

# A date that many days from now, in `openssl ca`'s form (UTC); negative: in the past.
when() {
    openssl_now=$(date -u +%s)
    date -u -d "@$((openssl_now + $1 * 86400))" +%Y%m%d%H%M%SZ
}

csr() {  # $1 key, $2 common name, $3 out
    ossl req -new -sha256 -key "$1" -subj "/CN=$2" -out "$3"
}

newkey() {
    ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1"
}

ca_cert=$pki/ca.crt
ca_key=$pki/private/ca.key
csr "$pki/private/cliente1.key" cliente1 "$work/cliente1.csr"
csr "$pki/private/server.key" server "$work/server.csr"

sign "$ca_cert" "$ca_key" "$work/cliente1.csr" client "$(when -400)" "$(when -1)" "$out/cliente1-expired.crt"
sign "$ca_cert" "$ca_key" "$work/cliente1.csr" client "$(when 30)" "$(when 400)" "$out/cliente1-not-yet-valid.crt"
sign "$ca_cert" "$ca_key" "$work/cliente1.csr" client "$(when -1)" "$(when 10)" "$out/cliente1-ends-in-10-days.crt"

# Other authorities: one of another name, one of the good one's very name, one expired.
newkey "$work/other.key"
ossl req -new -x509 -sha256 -days 3650 -key "$work/other.key" -subj "/CN=Outra CA" -config "$extensions" \
    -extensions ca -out "$work/other.crt"
sign "$work/other.crt" "$work/other.key" "$work/cliente1.csr" client "$(when -1)" "$(when 400)" \
    "$out/cliente1-other-ca.crt"
newkey "$work/same.key"
same_name=$(openssl x509 -in "$ca_cert" -noout -subject -nameopt compat | sed 's/^subject=//')
ossl req -new -x509 -sha256 -days 3650 -key "$work/same.key" -subj "$same_name" -config "$extensions" \
    -extensions ca -out "$work/same.crt"
sign "$work/same.crt" "$work/same.key" "$work/cliente1.csr" client "$(when -1)" "$(when 400)" \
    "$out/cliente1-same-name-ca.crt"
newkey "$work/expired-ca.key"
ossl req -new -sha256 -key "$work/expired-ca.key" -subj "/CN=Prumo expired CA" -out "$work/expired-ca.csr"
db_selfsign() {
    sign "$1" "$work/expired-ca.key" "$work/expired-ca.csr" ca "$(when -800)" "$(when -1)" "$out/expired-ca.crt"
}
# Self-signed with chosen dates: signed by its own key, with itself named as the issuer.
ossl req -new -x509 -sha256 -days 1 -key "$work/expired-ca.key" -subj "/CN=Prumo expired CA" -out "$work/bootstrap.crt"
db_selfsign "$work/bootstrap.crt"
sign "$out/expired-ca.crt" "$work/expired-ca.key" "$work/cliente1.csr" client "$(when -400)" "$(when 400)" \
    "$out/cliente1-under-expired-ca.crt"
sign "$out/expired-ca.crt" "$work/expired-ca.key" "$work/server.csr" server "$(when -400)" "$(when 400)" \
    "$out/server-under-expired-ca.crt"

# Keys.
newkey "$out/cliente1-mismatch.key"
ossl pkey -in "$pki/private/cliente1.key" -aes256 -passout pass:segredo -out "$out/cliente1-encrypted.key"
ossl rsa -in "$pki/private/cliente1.key" -aes256 -passout pass:segredo -traditional -out "$out/cliente1-encrypted-pkcs1.key"
ossl rsa -in "$pki/private/cliente1.key" -traditional -out "$out/cliente1-pkcs1.key"

# An EC client, issued by the good authority.
ossl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$out/cliente1-ec-pkcs8.key"
ossl ec -in "$out/cliente1-ec-pkcs8.key" -out "$out/cliente1-ec.key"
csr "$out/cliente1-ec-pkcs8.key" cliente1 "$work/cliente1-ec.csr"
sign "$ca_cert" "$ca_key" "$work/cliente1-ec.csr" client "$(when -1)" "$(when 400)" "$out/cliente1-ec.crt"

# An EC authority, signing with ECDSA.
ossl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out "$work/ec-ca.key"
ossl req -new -x509 -sha384 -days 3650 -key "$work/ec-ca.key" -subj "/CN=Prumo EC CA" -config "$extensions" \
    -extensions ca -out "$out/ec-ca.crt"
sign "$out/ec-ca.crt" "$work/ec-ca.key" "$work/cliente1.csr" client "$(when -1)" "$(when 400)" \
    "$out/cliente1-under-ec-ca.crt"
sign "$out/ec-ca.crt" "$work/ec-ca.key" "$work/server.csr" server "$(when -1)" "$(when 400)" \
    "$out/server-under-ec-ca.crt"

# The good client's certificate after its text dump, and the good client with CR LF line ends.
ossl x509 -in "$pki/issued/cliente1.crt" -text -out "$out/cliente1-text.crt"
sed 's/$/\r/' "$pki/issued/cliente1.crt" >"$out/cliente1-crlf.crt"
sed 's/$/\r/' "$pki/private/cliente1.key" >"$out/cliente1-crlf.key"

# Servers the clients refuse.
sign "$ca_cert" "$ca_key" "$work/server.csr" server_no_eku "$(when -1)" "$(when 400)" "$out/server-no-server-usage.crt"
sign "$ca_cert" "$ca_key" "$work/server.csr" server_client_eku "$(when -1)" "$(when 400)" "$out/server-client-usage.crt"
sign "$ca_cert" "$ca_key" "$work/server.csr" server_no_ku "$(when -1)" "$(when 400)" "$out/server-no-key-usage.crt"

cp "$ca_cert" "$out/dh-is-certificate.pem"
chmod 644 "$out"/*
chmod 755 "$out"
