// The bundle's certificates, keys and Diffie-Hellman parameters read with Windows' own
// cryptography (crypt32, loaded when a save first checks them): PEM and DER decoded, the
// extensions the rules look at read, signatures checked with the issuer's public key.
#pragma once

#include "setup/ports/credential_reader.h"

namespace prumo::win32 {

class Win32CredentialReader : public CredentialReader {
public:
    std::vector<Certificate> ReadCertificates(std::string_view pem) override;
    PrivateKey ReadPrivateKey(std::string_view pem) override;
    bool HoldsDhParameters(std::string_view pem) override;
    Signature Verify(const Certificate& subject, const Certificate& issuer) override;
};

}  // namespace prumo::win32
