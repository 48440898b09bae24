// What the setup logic asks of the system's cryptography about a bundle's items: what a
// certificate and a private key say, and whether one certificate signed another. The system
// decodes PEM and DER and checks signatures; the setup logic holds the rules (credentials.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"

namespace prumo {

// The extended key usages the rules look for, by their object identifiers.
inline constexpr char kServerAuthentication[] = "1.3.6.1.5.5.7.3.1";  // "TLS Web Server Authentication"
inline constexpr char kClientAuthentication[] = "1.3.6.1.5.5.7.3.2";  // "TLS Web Client Authentication"

// Bits of the key usage extension, as X.509 numbers them from the first (0x80 of the first byte).
enum KeyUsageBit : unsigned {
    kDigitalSignature = 0x80,
    kNonRepudiation = 0x40,
    kKeyEncipherment = 0x20,
    kDataEncipherment = 0x10,
    kKeyAgreement = 0x08,
    kKeyCertSign = 0x04,
    kCrlSign = 0x02,
};

// One certificate, as read.
struct Certificate {
    std::string subject;      // the subject's name as encoded (DER), for comparing with an issuer
    std::string issuer;       // the issuer's name as encoded (DER)
    std::string subjectText;  // the subject's name for people ("CN=Prumo CA")
    std::string issuerText;   // the issuer's name for people
    int version = 3;          // 1, 2 or 3
    UtcSeconds notBefore = 0;
    UtcSeconds notAfter = 0;
    std::optional<bool> ca;                                // basic constraints' CA flag, when present
    std::optional<unsigned> keyUsage;                      // KeyUsageBit values, when present
    std::optional<std::vector<std::string>> extendedKeyUsage;  // object identifiers, when present
    std::string publicKey;    // the public key in a form a private key's public half compares with
    std::string encoded;      // the whole certificate (DER), for checking signatures

    bool operator==(const Certificate&) const = default;
};

// A private key, as read.
struct PrivateKey {
    enum class Form {
        Unreadable,  // not a private key the system reads
        Encrypted,   // under a passphrase
        Pkcs8,       // unencrypted PKCS#8 ("BEGIN PRIVATE KEY")
        Pkcs1Rsa,    // PKCS#1 RSA ("BEGIN RSA PRIVATE KEY")
        Ec,          // SEC 1 EC ("BEGIN EC PRIVATE KEY")
    };
    Form form = Form::Unreadable;
    // Its public half in the form of Certificate::publicKey; empty when the key does not
    // carry it in a form the system can tell (then it is not compared).
    std::string publicKey;
};

// Whether a certificate's signature verifies with another's public key.
enum class Signature { Verified, Bad, Unknown };

class CredentialReader {
public:
    virtual ~CredentialReader() = default;
    // The certificates of a PEM text ("BEGIN CERTIFICATE" blocks, after any text dump), in
    // order; empty when it holds none that reads.
    virtual std::vector<Certificate> ReadCertificates(std::string_view pem) = 0;
    // The first private key block of a PEM text.
    virtual PrivateKey ReadPrivateKey(std::string_view pem) = 0;
    // Whether the PEM text holds Diffie-Hellman parameters: a prime and a generator.
    virtual bool HoldsDhParameters(std::string_view pem) = 0;
    // Whether `issuer`'s public key verifies `subject`'s signature; Unknown when the system
    // cannot check that kind of signature.
    virtual Signature Verify(const Certificate& subject, const Certificate& issuer) = 0;
};

}  // namespace prumo
