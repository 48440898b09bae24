// A site's PKI as the fake's cryptography reads it: an authority, the server and client 3,
// each carried by the bytes of its bundle item. Shared by the tests of the checks a save makes
// and of /verificar, which makes them again on the files a save placed.
#pragma once

#include <string>

#include "ports/fake_machine.h"

namespace prumo::testing {

inline const std::string kPkiRoot = "C:\\Program Files\\OpenVPN";

inline constexpr UtcSeconds kDay = 24 * 60 * 60;
inline constexpr UtcSeconds kNow = 1797249600;  // 14/12/2026 12:00 UTC
inline constexpr std::size_t kCliente3 = 3;

inline Certificate Issued(const std::string& name, const std::string& issuer)
{
    Certificate certificate;
    certificate.subject = name;
    certificate.issuer = issuer;
    certificate.subjectText = "CN=" + name;
    certificate.issuerText = "CN=" + issuer;
    certificate.notBefore = kNow - 300 * kDay;
    certificate.notAfter = kNow + 700 * kDay;
    certificate.encoded = name + " signed by " + issuer;
    certificate.publicKey = name + " public key";
    return certificate;
}

// A site's PKI as the fake reads it: the authority, the server and client 3, and the bytes
// of each item that carry them.
struct Pki {
    Certificate ca = [] {
        Certificate authority = Issued("Prumo CA", "Prumo CA");
        authority.ca = true;
        authority.keyUsage = kKeyCertSign | kCrlSign;
        return authority;
    }();
    Certificate server = [] {
        Certificate own = Issued("server", "Prumo CA");
        own.ca = false;
        own.keyUsage = kDigitalSignature | kKeyEncipherment;
        own.extendedKeyUsage = std::vector<std::string>{kServerAuthentication};
        return own;
    }();
    Certificate client = [] {
        Certificate own = Issued("cliente3", "Prumo CA");
        own.ca = false;
        own.keyUsage = kDigitalSignature;
        own.extendedKeyUsage = std::vector<std::string>{kClientAuthentication};
        return own;
    }();
    PrivateKey serverKey{PrivateKey::Form::Pkcs8, "server public key"};
    PrivateKey clientKey{PrivateKey::Form::Pkcs8, "cliente3 public key"};
};

inline std::string Bytes(int item) { return "-----BEGIN ITEM " + std::to_string(item) + "-----\n"; }

// The machine with OpenVPN at its default place, the bundle's items, and the PKI as the
// system's cryptography reads them.
inline FakeMachine MachineWithPki(const Pki& pki)
{
    FakeMachine machine;
    machine.files[kPkiRoot + "\\bin\\openvpn-gui.exe"] = "MZ";
    machine.folders.insert(kPkiRoot + "\\config");
    for (int item = 1; item <= 24; ++item)
        machine.items[item] = Bytes(item);
    machine.certificatesIn[Bytes(1)] = {pki.ca};
    machine.certificatesIn[Bytes(3)] = {pki.server};
    machine.keysIn[Bytes(4)] = pki.serverKey;
    machine.certificatesIn[Bytes(9)] = {pki.client};
    machine.keysIn[Bytes(10)] = pki.clientKey;
    machine.utcNow = kNow;
    return machine;
}

}  // namespace prumo::testing
