/*
 * Reads PEM text into certificates, private keys and Diffie-Hellman parameters, calling crypt32
 * only through `loaded::` accessors. When an accessor yields nothing, the step is skipped, so the
 * result comes out empty, absent or `Signature::Unknown` instead of an exception. `PemBlocks`
 * first splits the text into decoded blocks, and each public method then picks the blocks by
 * label. Key material becomes text of one shape, "rsa <exponent> <modulus hex>" or "ec <curve hex>
 * <point hex>", built by the same two helpers for a certificate and for a private key. The two
 * strings can therefore be compared directly. `Verify` rebuilds crypt32 contexts from the DER
 * bytes that `Read` keeps in `encoded`.
 */
#include "credential_reader_win32.h"

#include <windows.h>

#include <wincrypt.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock_win32.h"
#include "handles.h"
#include "system_dlls.h"
#include "text.h"

namespace prumo::win32 {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The object identifiers of the key algorithms, as DER encodes them (tag, length, value).
constexpr BYTE kRsaAlgorithm[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
constexpr BYTE kEcAlgorithm[] = {0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};

using Bytes = std::vector<BYTE>;

// One block of a PEM text: its label ("CERTIFICATE"), whether its headers say it is
// encrypted ("Proc-Type: 4,ENCRYPTED"), and its contents decoded from base64.
struct PemBlock {
    std::string label;
    bool encrypted = false;
    Bytes der;
};

// Uses the usual two-call pattern: the first call with no buffer asks for the size, and the second
// fills the buffer. The result is then cut to the count that the second call reports. It returns
// nothing when the function could not be loaded or the text is not base64.
std::optional<Bytes> FromBase64(const std::string& text)
{
    const auto decode = loaded::CryptStringToBinaryA();
    DWORD size = 0;
    if (!decode || !decode(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                           nullptr))
        return std::nullopt;
    Bytes bytes(size);
    if (!decode(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, bytes.data(), &size, nullptr,
                nullptr))
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

// Every block of the text, in order, whatever stands around them (a certificate's text
// dump) and whichever line ends they have. A block whose base64 does not decode is left out.
std::vector<PemBlock> PemBlocks(std::string_view text)
{
    constexpr std::string_view kBegin = "-----BEGIN ";
    constexpr std::string_view kDashes = "-----";
    std::vector<PemBlock> blocks;
    std::optional<PemBlock> open;
    std::string body;
    // Splits the text into lines; a last line without '\n' takes the rest of the text.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only trailing CR, space and tab are cut. This lets CRLF files and lines with trailing
        // blanks still match the BEGIN and END forms; leading blanks are kept.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!open) {
            // The label must not be empty, so "-----BEGIN -----" opens nothing. For example,
            // "-----BEGIN CERTIFICATE-----" gives the label "CERTIFICATE".
            if (line.starts_with(kBegin) && line.ends_with(kDashes) && line.size() > kBegin.size() + kDashes.size()) {
                open.emplace();
                open->label = std::string(line.substr(kBegin.size(), line.size() - kBegin.size() - kDashes.size()));
                body.clear();
            }
            continue;
        }
        // Only an END line with the same label closes the block. Any other line without a colon,
        // including a different END line or a new BEGIN, is added to the body.
        if (line == "-----END " + open->label + "-----") {
            // When the body does not decode, the whole block is dropped and the search for the
            // next BEGIN starts again. A block still open when the text ends is dropped as well.
            if (std::optional<Bytes> der = FromBase64(body)) {
                open->der = std::move(*der);
                blocks.push_back(std::move(*open));
            }
            open.reset();
        } else if (line.find(':') != std::string_view::npos) {
            // A header of the older, OpenSSL-encrypted form.
            if (line.starts_with("Proc-Type:") && line.find("ENCRYPTED") != std::string_view::npos)
                open->encrypted = true;
        } else {
            body += line;
            body += '\n';
        }
    }
    return blocks;
}

// What CryptDecodeObjectEx made, in the memory it allocated.
struct Decoded {
    // The memory comes from CryptDecodeObjectEx with CRYPT_DECODE_ALLOC_FLAG. It is owned here, so
    // each decoded structure lives only as long as this object.
    UniqueLocal<void> memory;
    DWORD size = 0;

    template <typename T>
    const T* As() const
    {
        return static_cast<const T*>(memory.get());
    }
    explicit operator bool() const { return memory != nullptr; }
};

Decoded Decode(LPCSTR type, const BYTE* data, DWORD size)
{
    Decoded decoded;
    const auto decode = loaded::CryptDecodeObjectEx();
    void* memory = nullptr;
    // The memory is adopted only when decoding succeeds; on failure the object stays empty and
    // tests false.
    if (decode && decode(kEncoding, type, data, size, CRYPT_DECODE_ALLOC_FLAG, nullptr, &memory, &decoded.size))
        decoded.memory.reset(memory);
    return decoded;
}

Decoded Decode(LPCSTR type, const CRYPT_DER_BLOB& blob) { return Decode(type, blob.pbData, blob.cbData); }

// The elements of a DER SEQUENCE, each whole (tag, length and contents).
std::vector<Bytes> SequenceOf(const BYTE* data, DWORD size)
{
    std::vector<Bytes> elements;
    // X509_SEQUENCE_OF_ANY gives each element undecoded. Each one is copied out because the
    // decoded memory is freed when this returns. A failed decode gives an empty list.
    const Decoded decoded = Decode(X509_SEQUENCE_OF_ANY, data, size);
    if (!decoded)
        return elements;
    const auto* sequence = decoded.As<CRYPT_SEQUENCE_OF_ANY>();
    for (DWORD i = 0; i < sequence->cValue; ++i)
        elements.emplace_back(sequence->rgValue[i].pbData, sequence->rgValue[i].pbData + sequence->rgValue[i].cbData);
    return elements;
}

std::vector<Bytes> SequenceOf(const Bytes& der) { return SequenceOf(der.data(), static_cast<DWORD>(der.size())); }

// The contents of a DER element (after its tag and length); nothing when it is cut short.
std::optional<Bytes> Contents(const Bytes& element)
{
    // Worked cases: {0x04, 0x03, a, b, c} has the short form, length 3, so the contents are a b c.
    // {0x04, 0x82, 0x01, 0x00, ...} has count 2, so the length is 256 and the contents start at
    // byte 4. A count of 0 or more than 4 is refused. The tag is taken as one byte, and bytes past
    // the length are ignored.
    if (element.size() < 2)
        return std::nullopt;
    std::size_t at = 1;
    std::size_t length = element[at++];
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        if (count == 0 || count > 4 || element.size() < at + count)
            return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = (length << 8) | element[at++];
    }
    if (element.size() < at + length)
        return std::nullopt;
    return Bytes(element.begin() + static_cast<std::ptrdiff_t>(at),
                 element.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// Each byte becomes two lower-case digits, high nibble first: {0x0A, 0xFF} gives "0aff".
std::string Hex(const BYTE* data, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 0xF];
    }
    return hex;
}

std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

// The whole element, tag and length included, must equal the table byte for byte.
bool Is(const Bytes& element, const BYTE* oid, std::size_t size)
{
    return element.size() == size && std::memcmp(element.data(), oid, size) == 0;
}

// An RSA public key as a key and a certificate both give it: its exponent and modulus, from a
// CryptoAPI key blob (a BLOBHEADER, an RSAPUBKEY, then the modulus), public or private.
std::string RsaPublicKey(const Decoded& blob)
{
    // The RSAPUBKEY is copied out with memcpy rather than read in place. The modulus takes bitlen
    // / 8 bytes, so 2048 bits means 256 bytes, and a blob too short for them gives an empty
    // string. Both key sides pass through this same blob layout, so their hex comes out in the
    // same byte order.
    if (!blob || blob.size < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY))
        return {};
    const auto* bytes = blob.As<BYTE>();
    RSAPUBKEY key{};
    std::memcpy(&key, bytes + sizeof(BLOBHEADER), sizeof(key));
    const std::size_t modulus = key.bitlen / 8;
    if (blob.size < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + modulus)
        return {};
    return "rsa " + std::to_string(key.pubexp) + " " + Hex(bytes + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY), modulus);
}

// An EC public key: its curve (the object identifier, DER) and its point.
std::string EcPublicKey(const Bytes& curve, const BYTE* point, std::size_t size)
{
    return "ec " + Hex(curve) + " " + Hex(point, size);
}

std::string PublicKeyOf(const CERT_PUBLIC_KEY_INFO& info)
{
    // A null identifier becomes empty, which matches neither algorithm.
    const std::string_view algorithm = info.Algorithm.pszObjId ? info.Algorithm.pszObjId : "";
    if (algorithm == szOID_RSA_RSA)
        return RsaPublicKey(Decode(RSA_CSP_PUBLICKEYBLOB, info.PublicKey.pbData, info.PublicKey.cbData));
    if (algorithm == szOID_ECC_PUBLIC_KEY) {
        const CRYPT_OBJID_BLOB& parameters = info.Algorithm.Parameters;
        // The parameters blob is the curve's whole DER element, tag included. This is the same
        // form that `EcPrivateKeysPublic` takes from [0] and that `Pkcs8KeysPublic` passes in.
        return EcPublicKey(Bytes(parameters.pbData, parameters.pbData + parameters.cbData), info.PublicKey.pbData,
                           info.PublicKey.cbData);
    }
    return {};  // a kind of key whose public half is not compared
}

// A PKCS#1 RSAPrivateKey's public half.
std::optional<std::string> RsaPrivateKeysPublic(const Bytes& der)
{
    const Decoded blob = Decode(PKCS_RSA_PRIVATE_KEY, der.data(), static_cast<DWORD>(der.size()));
    if (!blob)
        return std::nullopt;
    return RsaPublicKey(blob);
}

// A SEC 1 ECPrivateKey's public half: its curve ([0], else `curve` from the PKCS#8
// wrapping) and its point ([1]); empty when it carries no point.
std::optional<std::string> EcPrivateKeysPublic(const Bytes& der, Bytes curve)
{
    const std::vector<Bytes> elements = SequenceOf(der);
    // Element 0 must be an INTEGER (the version) and element 1 an OCTET STRING (the private
    // value). Anything else is taken as unreadable.
    if (elements.size() < 2 || elements[0].empty() || elements[0][0] != 0x02 || elements[1][0] != 0x04)
        return std::nullopt;
    std::optional<Bytes> point;
    for (std::size_t i = 2; i < elements.size(); ++i) {
        const std::optional<Bytes> inner = Contents(elements[i]);
        if (!inner)
            return std::nullopt;
        // [0] holds the curve element and overrides the curve passed in from the PKCS#8 wrapping;
        // [1] holds a BIT STRING with the point. Other tags are skipped.
        if (elements[i][0] == 0xA0) {
            curve = *inner;
        } else if (elements[i][0] == 0xA1) {
            const Decoded bits = Decode(X509_BITS, inner->data(), static_cast<DWORD>(inner->size()));
            if (!bits)
                return std::nullopt;
            const auto* blob = bits.As<CRYPT_BIT_BLOB>();
            point = Bytes(blob->pbData, blob->pbData + blob->cbData);
        }
    }
    // An empty string means the key was read but there is nothing to compare. Returning nothing
    // means the structure itself was bad.
    if (!point || curve.empty())
        return std::string();
    return EcPublicKey(curve, point->data(), point->size());
}

// An unencrypted PKCS#8 PrivateKeyInfo: SEQUENCE { version, AlgorithmIdentifier, OCTET STRING
// holding the algorithm's own private key, ... }.
std::optional<std::string> Pkcs8KeysPublic(const Bytes& der)
{
    const std::vector<Bytes> elements = SequenceOf(der);
    if (elements.size() < 3)
        return std::nullopt;
    // `algorithm[0]` is the algorithm's identifier element. For EC, `algorithm[1]` is the curve
    // element.
    const std::vector<Bytes> algorithm = SequenceOf(elements[1]);
    // The third element is an OCTET STRING whose contents are the algorithm's own key DER, which
    // is decoded again below.
    const Decoded octets = Decode(X509_OCTET_STRING, elements[2].data(), static_cast<DWORD>(elements[2].size()));
    if (algorithm.empty() || !octets)
        return std::nullopt;
    const auto* inner = octets.As<CRYPT_DATA_BLOB>();
    const Bytes key(inner->pbData, inner->pbData + inner->cbData);
    if (Is(algorithm[0], kRsaAlgorithm, sizeof(kRsaAlgorithm)))
        return RsaPrivateKeysPublic(key);
    if (Is(algorithm[0], kEcAlgorithm, sizeof(kEcAlgorithm)))
        return EcPrivateKeysPublic(key, algorithm.size() > 1 ? algorithm[1] : Bytes());
    return std::string();  // another kind of key (Ed25519, ...): read, not compared
}

struct CertificateCloser {
    void operator()(PCCERT_CONTEXT context) const { loaded::CertFreeCertificateContext()(context); }
};
using UniqueCertificate = std::unique_ptr<const CERT_CONTEXT, CertificateCloser>;

UniqueCertificate CertificateContext(const BYTE* der, DWORD size)
{
    const auto create = loaded::CertCreateCertificateContext();
    return UniqueCertificate(create ? create(kEncoding, der, size) : nullptr);
}

const CERT_EXTENSION* Extension(const CERT_INFO& info, LPCSTR oid)
{
    const auto find = loaded::CertFindExtension();
    return find ? find(oid, info.cExtension, info.rgExtension) : nullptr;
}

std::string NameText(CERT_NAME_BLOB name)
{
    const auto toText = loaded::CertNameToStrW();
    if (!toText)
        return {};
    // X.500 text with the name's parts in reverse order and no quoting of values.
    const DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG;
    const DWORD size = toText(X509_ASN_ENCODING, &name, type, nullptr, 0);
    std::wstring text(size, L'\0');
    // The count returned includes the terminating null, which is removed just below.
    text.resize(toText(X509_ASN_ENCODING, &name, type, text.data(), size));
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return Narrow(text);
}

std::string BlobBytes(const CRYPT_DATA_BLOB& blob)
{
    return std::string(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
}

Certificate Read(const CERT_CONTEXT& context)
{
    const CERT_INFO& info = *context.pCertInfo;
    Certificate certificate;
    certificate.subject = BlobBytes(info.Subject);
    certificate.issuer = BlobBytes(info.Issuer);
    certificate.subjectText = NameText(info.Subject);
    certificate.issuerText = NameText(info.Issuer);
    // dwVersion counts from zero, so a version 3 certificate holds 2 and is stored as 3.
    certificate.version = static_cast<int>(info.dwVersion) + 1;
    certificate.notBefore = UtcSecondsOf(info.NotBefore);
    certificate.notAfter = UtcSecondsOf(info.NotAfter);
    // When an extension is absent or does not decode, `ca`, `keyUsage` and `extendedKeyUsage` keep
    // the defaults that `Certificate` gives them.
    if (const CERT_EXTENSION* extension = Extension(info, szOID_BASIC_CONSTRAINTS2)) {
        if (const Decoded constraints = Decode(X509_BASIC_CONSTRAINTS2, extension->Value))
            certificate.ca = constraints.As<CERT_BASIC_CONSTRAINTS2_INFO>()->fCA != FALSE;
    }
    if (const CERT_EXTENSION* extension = Extension(info, szOID_KEY_USAGE)) {
        if (const Decoded usage = Decode(X509_KEY_USAGE, extension->Value)) {
            const auto* bits = usage.As<CRYPT_BIT_BLOB>();
            // Only the first byte of the bit string is kept, so a usage bit in a second byte is
            // not seen.
            certificate.keyUsage = bits->cbData > 0 ? bits->pbData[0] : 0u;
        }
    }
    if (const CERT_EXTENSION* extension = Extension(info, szOID_ENHANCED_KEY_USAGE)) {
        if (const Decoded usage = Decode(X509_ENHANCED_KEY_USAGE, extension->Value)) {
            const auto* list = usage.As<CERT_ENHKEY_USAGE>();
            std::vector<std::string> identifiers;
            for (DWORD i = 0; i < list->cUsageIdentifier; ++i)
                identifiers.emplace_back(list->rgpszUsageIdentifier[i]);
            certificate.extendedKeyUsage = std::move(identifiers);
        }
    }
    certificate.publicKey = PublicKeyOf(info.SubjectPublicKeyInfo);
    // The whole DER is kept so that `ContextOf` can rebuild a context for `Verify`.
    certificate.encoded.assign(reinterpret_cast<const char*>(context.pbCertEncoded), context.cbCertEncoded);
    return certificate;
}

UniqueCertificate ContextOf(const Certificate& certificate)
{
    return CertificateContext(reinterpret_cast<const BYTE*>(certificate.encoded.data()),
                              static_cast<DWORD>(certificate.encoded.size()));
}

}  // namespace

std::vector<Certificate> Win32CredentialReader::ReadCertificates(std::string_view pem)
{
    std::vector<Certificate> certificates;
    for (const PemBlock& block : PemBlocks(pem)) {
        // Both labels are read the same way. A block that crypt32 does not accept as a certificate
        // is skipped silently.
        if (block.label != "CERTIFICATE" && block.label != "X509 CERTIFICATE")
            continue;
        if (const UniqueCertificate context = CertificateContext(block.der.data(), static_cast<DWORD>(block.der.size())))
            certificates.push_back(Read(*context));
    }
    return certificates;
}

PrivateKey Win32CredentialReader::ReadPrivateKey(std::string_view pem)
{
    // Only the first block whose label ends with "PRIVATE KEY" decides the result; later key
    // blocks are never looked at.
    for (const PemBlock& block : PemBlocks(pem)) {
        if (!block.label.ends_with("PRIVATE KEY"))
            continue;
        // Either encryption form is reported without any attempt to read the key.
        if (block.encrypted || block.label == "ENCRYPTED PRIVATE KEY")
            return {PrivateKey::Form::Encrypted, {}};
        std::optional<std::string> publicKey;
        PrivateKey::Form form = PrivateKey::Form::Unreadable;
        if (block.label == "PRIVATE KEY") {
            form = PrivateKey::Form::Pkcs8;
            publicKey = Pkcs8KeysPublic(block.der);
        } else if (block.label == "RSA PRIVATE KEY") {
            form = PrivateKey::Form::Pkcs1Rsa;
            publicKey = RsaPrivateKeysPublic(block.der);
        } else if (block.label == "EC PRIVATE KEY") {
            form = PrivateKey::Form::Ec;
            publicKey = EcPrivateKeysPublic(block.der, {});
        }
        // A malformed key, and any label not handled above (form still Unreadable, public key
        // absent), gives a default `PrivateKey`.
        if (!publicKey)
            return {};
        return {form, std::move(*publicKey)};
    }
    return {};
}

bool Win32CredentialReader::HoldsDhParameters(std::string_view pem)
{
    // DHParameter ::= SEQUENCE { prime INTEGER, base INTEGER, privateValueLength INTEGER OPTIONAL },
    // and the X9.42 form, which begins the same way.
    for (const PemBlock& block : PemBlocks(pem)) {
        if (block.label != "DH PARAMETERS" && block.label != "X9.42 DH PARAMETERS")
            continue;
        const std::vector<Bytes> elements = SequenceOf(block.der);
        // The first two elements must be INTEGERs with at least one content byte. That means more
        // than their two bytes of tag and length.
        if (elements.size() >= 2 && elements[0].size() > 2 && elements[0][0] == 0x02 && elements[1].size() > 2 &&
            elements[1][0] == 0x02)
            return true;
    }
    return false;
}

Signature Win32CredentialReader::Verify(const Certificate& subject, const Certificate& issuer)
{
    const UniqueCertificate subjectContext = ContextOf(subject);
    const UniqueCertificate issuerContext = ContextOf(issuer);
    const auto verify = loaded::CryptVerifyCertificateSignatureEx();
    if (!subjectContext || !issuerContext || !verify)
        return Signature::Unknown;
    // The subject and issuer are passed as certificate contexts, so the issuer's subject public
    // key is the one used to check the subject's signature.
    if (verify(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT, const_cast<CERT_CONTEXT*>(subjectContext.get()),
               CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT, const_cast<CERT_CONTEXT*>(issuerContext.get()), 0, nullptr))
        return Signature::Verified;
    // A kind of signature or key the system does not know cannot be checked; any other failure
    // is a signature that does not verify (with another authority's key, the recovered value
    // may not even be a padded digest: NTE_FAIL or NTE_BAD_DATA rather than NTE_BAD_SIGNATURE).
    switch (static_cast<HRESULT>(GetLastError())) {
    // GetLastError holds an HRESULT after this call, which is why it is compared against HRESULT
    // codes.
    case CRYPT_E_UNKNOWN_ALGO:
    case NTE_BAD_ALGID:
    case NTE_NOT_SUPPORTED:
    case E_NOTIMPL:
    case HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED):
        return Signature::Unknown;
    default:
        return Signature::Bad;
    }
}

}  // namespace prumo::win32
