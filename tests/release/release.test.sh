#!/bin/bash
# Tests for tools/release: bash tests/release/release.test.sh <refusals|reproducible|signed>
#   refusals      bad input stops the release before anything is built or removed (seconds)
#   reproducible  two unsigned releases of HEAD, made in different folders, at different
#                 times, with different umasks and time zones, are the same bytes (the zip and
#                 the package); what they hold is checked (two builds)
#   signed        a release signed with a throwaway code-signing certificate verifies (Prumo.exe
#                 and the package), runs under Wine, and fails verification with one byte
#                 changed; a signature that does not verify leaves no release (one build, reused)
# The releases are of this checkout's HEAD (its uncommitted changes left out), built in
# scratch folders of the test's own; nothing goes to dist/ or build/.

set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
release=$repo/tools/release

unset VERSION SIGN_CERT SIGN_KEY SIGN_PASSWORD SIGN_CA SIGN_TIMESTAMP SOURCE_DATE_EPOCH ALLOW_DIRTY

failed=0
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

bad() {
    failed=$((failed + 1))
    printf 'FAIL [%s] %s\n' "$case_name" "$1"
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    "$@" || bad "$what"
}

# ---- Reading a PE file ----------------------------------------------------------------------

u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
pe_header() { u32 "$1" $((0x3c)); }
pe_time() { u32 "$1" $(($(pe_header "$1") + 8)); }
# The security directory (the Authenticode signature) of a PE32+ file: "offset size".
pe_security() {
    local entry=$(($(pe_header "$1") + 24 + 112 + 4 * 8))
    echo "$(u32 "$1" "$entry") $(u32 "$1" $((entry + 4)))"
}
# The version resource's file version, a.b.c.d, from its VS_FIXEDFILEINFO.
pe_file_version() {
    local at
    at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$1" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || return 1
    echo "$(u16 "$1" $((at + 10))).$(u16 "$1" $((at + 8))).$(u16 "$1" $((at + 14))).$(u16 "$1" $((at + 12)))"
}
# The value after a key in the version resource's strings (UTF-16).
pe_string() { strings -el "$1" | grep -A1 -x "$2" | sed -n 2p; }

# Prumo.exe /? under Wine, in the project's prefix: its last line, and its exit code in $usage_exit.
usage_last_line() {
    "$repo/tools/wine-run" "$1" /? >"$work/usage" 2>/dev/null
    usage_exit=$?
    tr -d '\r' <"$work/usage" | tail -n 1
}

head_commit=$(git -C "$repo" rev-parse HEAD) || { echo "FAIL: $repo is not a git checkout"; exit 1; }
head_time=$(git -C "$repo" log -1 --format=%ct HEAD)

# What a release's folder must hold, and its checksums must cover.
check_release_folder() {  # DIR NAME
    local dir=$1 name=$2
    check "the zip holds $name/ with the three files and SHA256SUMS" \
        test "$(cd "$dir" && find "$name" -type f | LC_ALL=C sort | tr '\n' ' ')" = \
        "$name/Prumo.exe $name/README.md $name/SHA256SUMS $name/tools/montar-credenciais "
    check "SHA256SUMS covers every other file" \
        test "$(cut -d' ' -f3- "$dir/$name/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ')" = \
        "Prumo.exe README.md tools/montar-credenciais "
    check "sha256sum -c SHA256SUMS passes" sh -c "cd '$dir/$name' && sha256sum --quiet -c SHA256SUMS"
    check "README.md is the committed one" \
        sh -c "git -C '$repo' show HEAD:README.md | cmp -s - '$dir/$name/README.md'"
    check "tools/montar-credenciais is the committed one, executable" \
        sh -c "git -C '$repo' show HEAD:tools/montar-credenciais | cmp -s - '$dir/$name/tools/montar-credenciais' && test -x '$dir/$name/tools/montar-credenciais'"
}

unzip_into() { rm -rf "$2" && mkdir -p "$2" && unzip -q "$1" -d "$2"; }

# The package's Prumo.exe is the one of the zip beside it.
check_package_program() {  # MSI EXE
    local out=$work/msi-files
    rm -rf "$out" && mkdir -p "$out"
    (cd "$out" && msiextract "$1" >/dev/null 2>&1)
    local extracted
    extracted=$(find "$out" -type f -name Prumo.exe)
    check "the package holds the release's Prumo.exe ($extracted)" cmp -s "$extracted" "$2"
}
msi_property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name { print $2 }'; }

# ---- refusals -------------------------------------------------------------------------------

# A small checkout holding only the script: every refusal comes before a build.
refusals() {
    local small=$work/small dist=$work/small-dist scratch=$work/small-tmp
    mkdir -p "$small/tools" "$dist" "$scratch"
    cp "$release" "$small/tools/release"
    echo one >"$small/tracked"
    git -C "$small" init -q && git -C "$small" add . &&
        git -C "$small" -c user.name=t -c user.email=t@example.org commit -q -m one || { bad "no test checkout"; return; }
    echo "an earlier release" >"$dist/Prumo-1.0.0.zip"

    # Certificates: one with its key, a key of another, an encrypted key.
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/r.key" -out "$work/r.pem" -days 2 -subj /CN=r 2>/dev/null &&
        openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/other.key" 2>/dev/null &&
        openssl pkey -in "$work/r.key" -aes256 -passout pass:s3gredo -out "$work/r-locked.key" ||
        { bad "openssl could not make the certificates"; return; }

    # name | environment | argument | exit | what the message says
    local rows=(
        "a tracked change||--dist $dist|2|uncommitted changes"
        "a version of two numbers|VERSION=1.2|--allow-dirty --dist $dist|2|is not a version"
        "a version part over 65535|VERSION=1.2.65536|--allow-dirty --dist $dist|2|from 0 to 65535"
        "a version with a leading zero|VERSION=1.02.3|--allow-dirty --dist $dist|2|is not a version"
        "a version with a quote|VERSION=1.2.3\"|--allow-dirty --dist $dist|2|is not a version"
        "a version the package cannot take|VERSION=256.0.0|--allow-dirty --dist $dist|2|at most 255"
        "a time that is no number|SOURCE_DATE_EPOCH=yesterday|--allow-dirty --dist $dist|2|is not a time"
        "a key without a certificate|SIGN_KEY=$work/r.key|--allow-dirty --dist $dist|2|without SIGN_CERT"
        "a certificate without a key|SIGN_CERT=$work/r.pem|--allow-dirty --dist $dist|2|SIGN_KEY must name"
        "a missing certificate|SIGN_CERT=$work/none.pem SIGN_KEY=$work/r.key|--allow-dirty --dist $dist|2|cannot read"
        "a key that is not the certificate's|SIGN_CERT=$work/r.pem SIGN_KEY=$work/other.key|--allow-dirty --dist $dist|2|is not the key"
        "a locked key without its password|SIGN_CERT=$work/r.pem SIGN_KEY=$work/r-locked.key|--allow-dirty --dist $dist|2|set SIGN_PASSWORD"
        "a locked key with a wrong password|SIGN_CERT=$work/r.pem SIGN_KEY=$work/r-locked.key SIGN_PASSWORD=errado|--allow-dirty --dist $dist|2|set SIGN_PASSWORD"
        "a certificate that is not one|SIGN_CERT=$small/tracked SIGN_KEY=$work/r.key|--allow-dirty --dist $dist|2|is not a PEM certificate"
        "an unknown argument||--allow-dirty --dist $dist --fast|2|unknown argument"
    )
    echo two >"$small/tracked"  # the checkout now has a change
    local row name environment arguments code message out status
    for row in "${rows[@]}"; do
        IFS='|' read -r name environment arguments code message <<<"$row"
        case_name="refusals: $name"
        # shellcheck disable=SC2086  # the fields are lists
        out=$(env TMPDIR="$scratch" $environment "$small/tools/release" $arguments 2>&1)
        status=$?
        check "exit $code, not $status ($out)" test "$status" = "$code"
        check "the message says \"$message\" ($out)" grep -qF -- "$message" <<<"$out"
        check "nothing built ($out)" test -z "$(ls -A "$scratch")"
        check "the earlier release is left as it was" grep -qx "an earlier release" "$dist/Prumo-1.0.0.zip"
        check "nothing else in dist" test "$(ls -A "$dist")" = Prumo-1.0.0.zip
    done
}

# ---- reproducible ---------------------------------------------------------------------------

reproducible() {
    case_name=reproducible
    local a=$work/a b=$work/b-in-a-folder-of-another-length out
    mkdir -p "$a/tmp" "$b/tmp"
    # First with the commit's time by default, then named; other umasks, zones and folders.
    out=$(cd "$a" && umask 022 && TZ=UTC TMPDIR=$a/tmp "$release" --allow-dirty --dist "$a/dist" 2>&1) ||
        { bad "the first release failed: $out"; return; }
    check "the release says it is unsigned ($out)" grep -q '^Unsigned' <<<"$out"
    sleep 2
    out=$(cd "$b" && umask 077 && TZ=America/Sao_Paulo TMPDIR=$b/tmp SOURCE_DATE_EPOCH=$head_time \
        "$release" --allow-dirty --dist "$b/dist" 2>&1) || { bad "the second release failed: $out"; return; }
    check "the same Prumo.exe" cmp "$a/dist/Prumo-1.0.0/Prumo.exe" "$b/dist/Prumo-1.0.0/Prumo.exe"
    check "the same zip" cmp "$a/dist/Prumo-1.0.0.zip" "$b/dist/Prumo-1.0.0.zip"
    check "the same package" cmp "$a/dist/Prumo-1.0.0.msi" "$b/dist/Prumo-1.0.0.msi"
    check "dist holds the folder, the zip and the package" test "$(ls -A "$a/dist" | LC_ALL=C sort | tr '\n' ' ')" = \
        "Prumo-1.0.0 Prumo-1.0.0.msi Prumo-1.0.0.zip "
    check "the scratch folders are gone" test -z "$(find "$a/tmp" "$b/tmp" -mindepth 1)"

    unzip_into "$a/dist/Prumo-1.0.0.zip" "$a/unzipped"
    check_release_folder "$a/unzipped" Prumo-1.0.0
    check "the unpacked folder in dist is the zip's" diff -r "$a/unzipped/Prumo-1.0.0" "$a/dist/Prumo-1.0.0"
    # A zip's MS-DOS times count in 2 s, zip rounding up.
    check "every entry has the commit's time" test -z "$(TZ=UTC unzip -Z -T "$a/dist/Prumo-1.0.0.zip" | grep '^[-d]' |
        awk -v t="$(TZ=UTC date -d "@$(((head_time + 1) / 2 * 2))" +%Y%m%d.%H%M%S)" '$7 != t')"

    local exe=$a/unzipped/Prumo-1.0.0/Prumo.exe
    check "the PE header's time is the commit's" test "$(pe_time "$exe")" = "$head_time"
    check "no signature" test "$(pe_security "$exe")" = "0 0"
    check "version 1.0.0.0 in the version resource" test "$(pe_file_version "$exe")" = 1.0.0.0
    check "the commit in the version resource's Comments" test "$(pe_string "$exe" Comments)" = "commit $head_commit"
    check "no build folder in Prumo.exe" sh -c "! grep -q -a -F -e '$a' -e '$b' -e '$repo' '$exe'"
    local line
    usage_last_line "$exe" >"$work/line"
    line=$(cat "$work/line")
    check "/? ends with the version and the commit, not \"$line\"" test "$line" = "Prumo 1.0.0 (commit $head_commit)"
    check "/? exits 0, not $usage_exit" test "$usage_exit" = 0

    local msi=$a/dist/Prumo-1.0.0.msi
    check_package_program "$msi" "$exe"
    check "the package is version 1.0.0" test "$(msi_property "$msi" ProductVersion)" = 1.0.0
    check "the package's time is the commit's" \
        sh -c "TZ=UTC msiinfo suminfo '$msi' | grep -qx 'Created: $(TZ=UTC LC_ALL=C date -d "@$head_time" '+%a %b %e %H:%M:%S %Y')'"
    check "the package names the commit" sh -c "msiinfo suminfo '$msi' | grep -q 'commit $head_commit'"
    check "the package is unsigned" sh -c "! msiinfo streams '$msi' | grep -q DigitalSignature"
}

# ---- signed ---------------------------------------------------------------------------------

# A throwaway CA, a code-signing certificate it issues (its key under a password), and
# another CA that issued nothing.
make_certificates() {
    local c=$work/certs
    mkdir -p "$c"
    printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning >"$c/leaf.ext"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$c/ca.key" -out "$c/ca.pem" -days 2 -subj "/CN=Prumo Test CA" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null &&
        openssl req -x509 -newkey rsa:2048 -nodes -keyout "$c/other-ca.key" -out "$c/other-ca.pem" -days 2 \
            -subj "/CN=Another CA" -addext basicConstraints=critical,CA:TRUE 2>/dev/null &&
        openssl req -newkey rsa:2048 -passout pass:s3gredo -keyout "$c/leaf.key" -out "$c/leaf.csr" \
            -subj "/CN=Prumo Test Site/O=Example" 2>/dev/null &&
        openssl x509 -req -in "$c/leaf.csr" -CA "$c/ca.pem" -CAkey "$c/ca.key" -CAcreateserial -days 2 \
            -extfile "$c/leaf.ext" -out "$c/leaf.pem" 2>/dev/null
}

signed() {
    case_name=signed
    make_certificates || { bad "openssl could not make the certificates"; return; }
    local c=$work/certs s=$work/s out name=Prumo-2.3.4 epoch=1700000000
    mkdir -p "$s/tmp"
    sign() {  # sign DIST CA
        VERSION=2.3.4 SOURCE_DATE_EPOCH=$epoch SIGN_CERT=$c/leaf.pem SIGN_KEY=$c/leaf.key SIGN_PASSWORD=s3gredo \
            SIGN_CA=$2 TMPDIR=$s/tmp "$release" --allow-dirty --dist "$1" --scratch "$s/scratch" 2>&1
    }
    out=$(sign "$s/dist" "$c/ca.pem") || { bad "the signed release failed: $out"; return; }
    check "the release says who signed it ($out)" grep -q '^Signed .*Prumo Test Site' <<<"$out"
    check "the zip is named after the version" test -f "$s/dist/$name.zip"
    unzip_into "$s/dist/$name.zip" "$s/unzipped"
    check_release_folder "$s/unzipped" "$name"

    local exe=$s/unzipped/$name/Prumo.exe
    check "the signature verifies against the CA" osslsigncode verify -in "$exe" -CAfile "$c/ca.pem" -ignore-cdp >/dev/null 2>&1
    check "the signature does not verify against another CA" sh -c "! osslsigncode verify -in '$exe' -CAfile '$c/other-ca.pem' -ignore-cdp >/dev/null 2>&1"
    check "SHA-256" sh -c "osslsigncode verify -in '$exe' -CAfile '$c/ca.pem' 2>/dev/null | grep -q 'Message digest algorithm  : SHA256'"
    # One byte of the code changed, well before the signature at the end.
    cp "$exe" "$s/changed.exe"
    printf '\001' | dd of="$s/changed.exe" bs=1 seek=$((0x1000)) conv=notrunc 2>/dev/null
    check "the changed byte changed something" sh -c "! cmp -s '$exe' '$s/changed.exe'"
    check "a changed byte fails verification" sh -c "! osslsigncode verify -in '$s/changed.exe' -CAfile '$c/ca.pem' -ignore-cdp >/dev/null 2>&1"
    check "the PE header's time is SOURCE_DATE_EPOCH" test "$(pe_time "$exe")" = "$epoch"
    check "version 2.3.4.0 in the version resource" test "$(pe_file_version "$exe")" = 2.3.4.0
    check "the commit in the version resource's Comments" test "$(pe_string "$exe" Comments)" = "commit $head_commit"
    local line
    usage_last_line "$exe" >"$work/line"
    line=$(cat "$work/line")
    check "the signed file runs: /? ends with the version and the commit, not \"$line\"" \
        test "$line" = "Prumo 2.3.4 (commit $head_commit)"
    check "the signed file runs: /? exits 0, not $usage_exit" test "$usage_exit" = 0

    local msi=$s/dist/$name.msi
    check "the package's signature verifies against the CA" osslsigncode verify -in "$msi" -CAfile "$c/ca.pem" -ignore-cdp >/dev/null 2>&1
    check "the package's signature does not verify against another CA" sh -c "! osslsigncode verify -in '$msi' -CAfile '$c/other-ca.pem' -ignore-cdp >/dev/null 2>&1"
    check_package_program "$msi" "$exe"
    check "the package is version 2.3.4" test "$(msi_property "$msi" ProductVersion)" = 2.3.4

    # The same key, the same time, no timestamp: the same signed bytes (the build is reused).
    out=$(sign "$s/again" "$c/ca.pem") || bad "the second signed release failed: $out"
    check "signed again with the same key: the same zip" cmp "$s/dist/$name.zip" "$s/again/$name.zip"
    check "signed again with the same key: the same package" cmp "$s/dist/$name.msi" "$s/again/$name.msi"

    # Verified against a CA that did not issue the certificate: no release, the earlier one gone.
    mkdir -p "$s/refused"
    echo "an earlier release" >"$s/refused/$name.zip"
    local status
    out=$(sign "$s/refused" "$c/other-ca.pem")
    status=$?
    check "a signature that does not verify fails the release: exit 1, not $status ($out)" test "$status" = 1
    check "it says so ($out)" grep -q 'does not verify' <<<"$out"
    check "nothing in dist claims to be a release: $(ls -A "$s/refused")" test -z "$(ls -A "$s/refused")"
}

case ${1:-} in
refusals | reproducible | signed) "$1" ;;
*) echo "usage: $0 <refusals|reproducible|signed>" >&2; exit 2 ;;
esac
[ "$failed" -eq 0 ] && echo "release $1: passed" || echo "release $1: $failed failed"
[ "$failed" -eq 0 ]
