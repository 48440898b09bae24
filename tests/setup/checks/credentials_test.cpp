// The rules a save applies to the bundle's items before anything changes, through the fake's
// cryptography: what each item says is set per test, as the system would read it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "ports/fake_machine.h"
#include "ports/fake_pki.h"
#include "setup/checks/credentials.h"
#include "setup/commands/unattended.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// Default installation layout; the profile path checked in CredentialEnds is built from kConfig.
const std::string kRoot = "C:\\Program Files\\OpenVPN";
const std::string kConfig = kRoot + "\\config";
const std::string kExe = kRoot + "\\bin\\openvpn-gui.exe";
using testing::Bytes;
using testing::Issued;
using testing::kCliente3;
using testing::kDay;
using testing::kNow;
using testing::Pki;

// A fake whose cryptography reads the Pki's certificates and keys as the items' contents.
testing::FakeMachine Machine(const Pki& pki) { return testing::MachineWithPki(pki); }

// Server role, or client 3, whose items are 9 and 10 in the refusal texts.
UnattendedOptions Options(bool server)
{
    UnattendedOptions options;
    options.role = server ? kServerOption : kCliente3;
    options.servidor = "vpn.example.org";
    return options;
}

struct RefusalCase {
    const char* name;
    bool server;
    // Gets the Pki and the machine already built from it; arrangements that edit a certificate in
    // the Pki also store it in the machine's certificatesIn, so the fake reads the edited one.
    std::function<void(Pki&, testing::FakeMachine&)> arrange;
    std::string refusal;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// A refused item: the warning says which and why, the run ends with the bundle's exit code,
// and nothing on the machine changed.
TEST_P(Refusals, NameTheItemAndChangeNothing)
{
    const RefusalCase& c = GetParam();
    Pki pki;
    // Built before arrange runs, so later edits to pki reach the fake only through what arrange
    // stores in machine.
    testing::FakeMachine machine = Machine(pki);
    c.arrange(pki, machine);
    // Snapshots that prove the refusal comes before any file or registry value is written.
    const auto before = machine.files;
    const auto registryBefore = machine.registry;

    Platform platform = machine.platform();
    // A refused item ends the run as failed, unlike a firewall problem, which ends it incomplete.
    EXPECT_EQ(kExitFailed, RunUnattended(Options(c.server), platform, {}));

    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(MessageKind::Warning, machine.shown[0].kind);
    EXPECT_EQ(c.refusal, machine.shown[0].text);
    EXPECT_EQ(before, machine.files);
    EXPECT_EQ(registryBefore, machine.registry);
    // No firewall rule either, not even for a server role.
    EXPECT_TRUE(machine.firewallRules.empty());
}

using M = testing::FakeMachine;

// Item numbers and names come from the refusal texts: 1 ca.crt, 2 dh4096.pem, 3 server.crt, 9
// cliente3.crt, 10 cliente3.key. Bytes(n) is the content of item n, the key by which the fake
// looks items up.
INSTANTIATE_TEST_SUITE_P(
    Items, Refusals,
    ::testing::Values(
        RefusalCase{"ClientCertificateExpiredYesterday", false,
                    [](Pki& p, M& m) {
                        // One day before kNow, so already expired; the text gives the end in UTC.
                        p.client.notAfter = kNow - kDay;
                        m.certificatesIn[Bytes(9)] = {p.client};
                    },
                    "O item 9 do pacote de credenciais (cliente3.crt) não pode ser usado: o certificado CN=cliente3 "
                    "venceu em 13/12/2026 12:00 UTC. Nada foi alterado."},
        RefusalCase{"ClientCertificateStartingIn30Days", false,
                    [](Pki& p, M& m) {
                        // Not valid for another 30 days. The text gives both the start and the
                        // machine's own time, and asks for the clock to be checked, since a wrong
                        // clock yields the same refusal.
                        p.client.notBefore = kNow + 30 * kDay;
                        m.certificatesIn[Bytes(9)] = {p.client};
                    },
                    "O item 9 do pacote de credenciais (cliente3.crt) não pode ser usado: o certificado CN=cliente3 "
                    "só vale a partir de 13/01/2027 12:00 UTC, e a data desta máquina é 14/12/2026 12:00 UTC: se o "
                    "relógio estiver errado, acerte-o e salve de novo. Nada foi alterado."},
        RefusalCase{"IssuedByAnotherAuthority", false,
                    [](Pki&, M& m) { m.certificatesIn[Bytes(9)] = {Issued("cliente3", "Outra CA")}; },
                    "O item 9 do pacote de credenciais (cliente3.crt) não pode ser usado: o certificado não foi "
                    "emitido pela autoridade do item 1 (ca.crt): ele foi emitido por CN=Outra CA, e o item 1 é "
                    "CN=Prumo CA. Nada foi alterado."},
        RefusalCase{"IssuedByAnotherAuthorityOfTheSameName", false,
                    [](Pki& p, M& m) { m.badSignatures.insert({p.client.encoded, p.ca.encoded}); },
                    "O item 9 do pacote de credenciais (cliente3.crt) não pode ser usado: o certificado diz ter sido "
                    "emitido por CN=Prumo CA, mas a sua assinatura não confere com a chave dessa autoridade no item 1 "
                    "(ca.crt): ele é de outra autoridade com o mesmo nome. Nada foi alterado."},
        RefusalCase{"KeyNotTheCertificates", false,
                    [](Pki&, M& m) { m.keysIn[Bytes(10)] = {PrivateKey::Form::Pkcs1Rsa, "another public key"}; },
                    "O item 10 do pacote de credenciais (cliente3.key) não pode ser usado: a chave não é a do "
                    "certificado do item 9 (cliente3.crt). Nada foi alterado."},
        RefusalCase{"AuthorityExpired", false,
                    [](Pki& p, M& m) {
                        // The authority's own expiry is checked like a leaf's.
                        p.ca.notAfter = kNow - 2 * kDay;
                        m.certificatesIn[Bytes(1)] = {p.ca};
                    },
                    "O item 1 do pacote de credenciais (ca.crt) não pode ser usado: o certificado CN=Prumo CA venceu "
                    "em 12/12/2026 12:00 UTC. Nada foi alterado."},
        RefusalCase{"KeyUnderAPassphrase", false,
                    [](Pki&, M& m) { m.keysIn[Bytes(10)] = {PrivateKey::Form::Encrypted, {}}; },
                    "O item 10 do pacote de credenciais (cliente3.key) não pode ser usado: a chave está protegida por "
                    "senha, e o OpenVPN precisa lê-la sem perguntar a ninguém (no logon e no serviço ninguém digita a "
                    "senha): use a chave sem senha. Nada foi alterado."},
        RefusalCase{"KeyUnreadable", false, [](Pki&, M& m) { m.keysIn[Bytes(10)] = {}; },
                    "O item 10 do pacote de credenciais (cliente3.key) não pode ser usado: ele não contém uma chave "
                    "privada legível (PKCS#8, PKCS#1 RSA ou EC, sem senha). Nada foi alterado."},
        RefusalCase{"AuthorityItemHoldsNoCertificate", false, [](Pki&, M& m) { m.certificatesIn[Bytes(1)] = {}; },
                    "O item 1 do pacote de credenciais (ca.crt) não pode ser usado: ele não contém um certificado "
                    "legível. Nada foi alterado."},
        RefusalCase{"AuthorityItemHoldsALeaf", false, [](Pki& p, M& m) { m.certificatesIn[Bytes(1)] = {p.client}; },
                    "O item 1 do pacote de credenciais (ca.crt) não pode ser usado: ele não é o certificado de uma "
                    "autoridade certificadora (falta a restrição básica CA:TRUE). Nada foi alterado."},
        RefusalCase{"AuthorityThatCannotSignCertificates", false,
                    [](Pki& p, M& m) {
                        // A CA whose key usage allows only digital signature cannot sign
                        // certificates.
                        p.ca.keyUsage = kDigitalSignature;
                        m.certificatesIn[Bytes(1)] = {p.ca};
                    },
                    "O item 1 do pacote de credenciais (ca.crt) não pode ser usado: o uso de chave do certificado da "
                    "autoridade CN=Prumo CA não permite assinar certificados. Nada foi alterado."},
        RefusalCase{"ServerWithoutTheServerUsage", true,
                    [](Pki& p, M& m) {
                        // No extended key usage at all is refused for a server, unlike a client
                        // without usages, which is accepted.
                        p.server.extendedKeyUsage.reset();
                        m.certificatesIn[Bytes(3)] = {p.server};
                    },
                    "O item 3 do pacote de credenciais (server.crt) não pode ser usado: o certificado do servidor não "
                    "tem o uso estendido \"TLS Web Server Authentication\", que os clientes exigem (remote-cert-tls "
                    "server). Nada foi alterado."},
        RefusalCase{"ServerWithTheClientUsageOnly", true,
                    [](Pki& p, M& m) {
                        // An extended usage that is present but lacks server authentication is
                        // refused the same way.
                        p.server.extendedKeyUsage = std::vector<std::string>{kClientAuthentication};
                        m.certificatesIn[Bytes(3)] = {p.server};
                    },
                    "O item 3 do pacote de credenciais (server.crt) não pode ser usado: o certificado do servidor não "
                    "tem o uso estendido \"TLS Web Server Authentication\", que os clientes exigem (remote-cert-tls "
                    "server). Nada foi alterado."},
        RefusalCase{"ServerWithoutKeyUsage", true,
                    [](Pki& p, M& m) {
                        // A server certificate without the key usage extension is refused.
                        p.server.keyUsage.reset();
                        m.certificatesIn[Bytes(3)] = {p.server};
                    },
                    "O item 3 do pacote de credenciais (server.crt) não pode ser usado: o certificado do servidor não "
                    "tem a extensão de uso de chave, que os clientes exigem (remote-cert-tls server). Nada foi "
                    "alterado."},
        RefusalCase{"ServerKeyUsageForCertificatesOnly", true,
                    [](Pki& p, M& m) {
                        // Key usage that only signs certificates allows neither digital signature
                        // nor encipherment or key agreement.
                        p.server.keyUsage = kKeyCertSign;
                        m.certificatesIn[Bytes(3)] = {p.server};
                    },
                    "O item 3 do pacote de credenciais (server.crt) não pode ser usado: o uso de chave do certificado "
                    "do servidor não permite assinatura digital nem cifragem ou acordo de chave, o que um servidor TLS "
                    "faz com a sua chave. Nada foi alterado."},
        RefusalCase{"DhItemHoldingACertificate", true, [](Pki&, M& m) { m.notDhParameters.insert(Bytes(2)); },
                    "O item 2 do pacote de credenciais (dh4096.pem) não pode ser usado: ele não contém parâmetros "
                    "Diffie-Hellman (um primo e um gerador). Nada foi alterado."},
        RefusalCase{"ClientWithTheServerUsageOnly", false,
                    [](Pki& p, M& m) {
                        // A client with extended usages that leave out client authentication is
                        // refused.
                        p.client.extendedKeyUsage = std::vector<std::string>{kServerAuthentication};
                        m.certificatesIn[Bytes(9)] = {p.client};
                    },
                    "O item 9 do pacote de credenciais (cliente3.crt) não pode ser usado: o certificado do cliente "
                    "tem usos estendidos, mas não \"TLS Web Client Authentication\", que o servidor exige. Nada foi "
                    "alterado."},
        RefusalCase{"IntermediateWithoutItsRoot", false,
                    [](Pki& p, M& m) {
                        // The intermediate is a CA, but its issuer Root CA is in no item, so the
                        // chain stops short and the fault is laid on item 1.
                        Certificate intermediate = Issued("Intermediate CA", "Root CA");
                        intermediate.ca = true;
                        m.certificatesIn[Bytes(1)] = {intermediate};
                        m.certificatesIn[Bytes(9)] = {Issued("cliente3", "Intermediate CA")};
                        (void)p;
                    },
                    "O item 1 do pacote de credenciais (ca.crt) não pode ser usado: a cadeia do certificado não "
                    "chega a uma autoridade raiz do item 1 (ca.crt): falta o certificado de CN=Root CA. Nada foi "
                    "alterado."},
        RefusalCase{"AuthorityFirstWhenBothExpired", false,
                    [](Pki& p, M& m) {
                        // Both expired on the same day, yet only the authority is reported: item 1
                        // is checked before item 9 and the first refusal stops the checks.
                        p.ca.notAfter = kNow - kDay;
                        p.client.notAfter = kNow - kDay;
                        m.certificatesIn[Bytes(1)] = {p.ca};
                        m.certificatesIn[Bytes(9)] = {p.client};
                    },
                    "O item 1 do pacote de credenciais (ca.crt) não pode ser usado: o certificado CN=Prumo CA venceu "
                    "em 13/12/2026 12:00 UTC. Nada foi alterado."}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.name; });

struct AcceptedCase {
    const char* name;
    bool server;
    std::function<void(Pki&, testing::FakeMachine&)> arrange;
};

class Accepted : public ::testing::TestWithParam<AcceptedCase> {};

// Sets OpenVPN takes: the save goes through and confirms, with no warning.
TEST_P(Accepted, SaveAndConfirm)
{
    const AcceptedCase& c = GetParam();
    Pki pki;
    testing::FakeMachine machine = Machine(pki);
    c.arrange(pki, machine);
    Platform platform = machine.platform();
    // Every accepted set ends with exit done and the confirmation as the only message, so no
    // warning was raised.
    EXPECT_EQ(kExitDone, RunUnattended(Options(c.server), platform, {}));
    ASSERT_EQ(1u, machine.shown.size());
    EXPECT_EQ(texts::kSaved, machine.shown[0].text);
}

// Each row loosens one rule that the refusal rows test from the other side. A key whose public
// half is unknown and a signature the system cannot check are taken. A key of another certificate
// and a signature that fails are refused.
INSTANTIATE_TEST_SUITE_P(
    Items, Accepted,
    ::testing::Values(
        AcceptedCase{"Server", true, [](Pki&, M&) {}},
        AcceptedCase{"Client", false, [](Pki&, M&) {}},
        AcceptedCase{"AnOldSelfSignedVersion1Authority", false,
                     [](Pki& p, M& m) {
                         // A version 1 certificate has no extensions, so a self-signed authority
                         // without basic constraints or key usage is still taken.
                         p.ca.version = 1;
                         p.ca.ca.reset();
                         p.ca.keyUsage.reset();
                         m.certificatesIn[Bytes(1)] = {p.ca};
                     }},
        AcceptedCase{"AClientWithoutUsages", false,
                     [](Pki& p, M& m) {
                         // A client with neither usage extension is taken; only present usages
                         // that leave out client authentication are refused.
                         p.client.extendedKeyUsage.reset();
                         p.client.keyUsage.reset();
                         m.certificatesIn[Bytes(9)] = {p.client};
                     }},
        AcceptedCase{"AnIntermediateInTheAuthoritysItem", false,
                     [](Pki& p, M& m) {
                         // Item 1 holds an intermediate before its root and the client is issued
                         // by the intermediate; the chain is built within the item regardless of
                         // order.
                         Certificate intermediate = Issued("Intermediate CA", "Prumo CA");
                         intermediate.ca = true;
                         m.certificatesIn[Bytes(1)] = {intermediate, p.ca};
                         Certificate client = p.client;
                         client.issuer = "Intermediate CA";
                         m.certificatesIn[Bytes(9)] = {client};
                     }},
        AcceptedCase{"AnIntermediateAfterTheRolesCertificate", false,
                     [](Pki& p, M& m) {
                         // The intermediate comes after the client in item 9, while the root stays
                         // in item 1 as the Pki built it.
                         Certificate intermediate = Issued("Intermediate CA", "Prumo CA");
                         intermediate.ca = true;
                         Certificate client = p.client;
                         client.issuer = "Intermediate CA";
                         m.certificatesIn[Bytes(9)] = {client, intermediate};
                     }},
        AcceptedCase{"AKeyThatDoesNotTellItsPublicHalf", false,
                     [](Pki&, M& m) { m.keysIn[Bytes(10)] = {PrivateKey::Form::Ec, {}}; }},
        AcceptedCase{"ASignatureTheSystemCannotCheck", false,
                     [](Pki& p, M& m) { m.uncheckableSignatures.insert({p.client.encoded, p.ca.encoded}); }}),
    [](const ::testing::TestParamInfo<AcceptedCase>& param) { return param.param.name; });

// Validity is inclusive at both ends, in UTC, as OpenSSL compares it.
TEST(CredentialDates, ValidFromItsFirstSecondToItsLast)
{
    // Validity ends are compared with kNow to the second.
    struct Case {
        const char* what;
        UtcSeconds notBefore, notAfter;
        bool refused;
    };
    // notAfter equal to kNow is still valid and kNow - 1 is refused; notBefore equal to kNow is
    // valid and kNow + 1 is refused.
    for (const Case& c : {Case{"ends this very second", kNow - kDay, kNow, false},
                          Case{"ended a second ago", kNow - kDay, kNow - 1, true},
                          Case{"starts this very second", kNow, kNow + kDay, false},
                          Case{"starts in a second", kNow + 1, kNow + kDay, true}}) {
        SCOPED_TRACE(c.what);
        // A fresh Pki and machine per case, so the edited client certificate is what the fake
        // reads from the start.
        Pki pki;
        pki.client.notBefore = c.notBefore;
        pki.client.notAfter = c.notAfter;
        testing::FakeMachine machine = Machine(pki);
        const std::string authority = Bytes(1), certificate = Bytes(9), key = Bytes(10);
        // CheckCredentials is called directly on the three client items, without a save, and only
        // whether it names a problem is checked.
        const std::vector<PlacedItem> items{{AuthorityCredential(), authority},
                                            {{9, "cliente3.crt", CredentialKind::Certificate}, certificate},
                                            {{10, "cliente3.key", CredentialKind::PrivateKey}, key}};
        // kNow is passed in explicitly, so the check does not depend on the machine's clock.
        EXPECT_EQ(c.refused, CheckCredentials(items, false, machine, kNow).problem.has_value());
    }
}

// An end within 30 days is told after the confirmation; the save goes through as usual.
TEST(CredentialEnds, ACloseEndIsToldAfterTheConfirmation)
{
    Pki pki;
    // The authority ends exactly 30 days on, the client an hour short of 10 days; both are told.
    pki.ca.notAfter = kNow + 30 * kDay;
    pki.client.notAfter = kNow + 10 * kDay - 3600;
    testing::FakeMachine machine = Machine(pki);
    Platform platform = machine.platform();
    EXPECT_EQ(kExitDone, RunUnattended(Options(false), platform, {}));
    // Two messages: the confirmation, then the warning listing the ends.
    ASSERT_EQ(2u, machine.shown.size());
    EXPECT_EQ(texts::kSaved, machine.shown[0].text);
    EXPECT_EQ(MessageKind::Warning, machine.shown[1].kind);
    // The client line says 10 days for 9 days and 23 hours, so the remaining days are rounded up,
    // while the time of day shows the hour taken off.
    EXPECT_EQ("O certificado CN=Prumo CA (item 1, ca.crt) vence em 13/01/2027 12:00 UTC, daqui a 30 dia(s).\n"
              "O certificado CN=cliente3 (item 9, cliente3.crt) vence em 24/12/2026 11:00 UTC, daqui a 10 dia(s).\n"
              "\n"
              "Quando um certificado vence, o túnel deixa de subir: gere certificados novos e salve de novo com o "
              "pacote novo antes dessa data.",
              machine.shown[1].text);
    // The warning does not stop the save: the client profile is written.
    EXPECT_EQ(1u, machine.files.count(kConfig + "\\cliente3.ovpn"));
}

TEST(CredentialEnds, OnlyThoseWithinTheDaysAreTold)
{
    // One end a second past 30 days, one exactly at 30 days.
    const std::vector<CertificateEnd> ends{{1, "ca.crt", "CN=Prumo CA", kNow + 30 * kDay + 1},
                                           {9, "cliente3.crt", "CN=cliente3", kNow + 30 * kDay}};
    // As kEndWarningDays is set, 30 days is inclusive: the end at kNow + 30 days is told, the one
    // a second later is not.
    const std::optional<std::string> text = EndingSoonText(ends, kNow, kEndWarningDays);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string::npos, text->find("CN=Prumo CA"));
    EXPECT_NE(std::string::npos, text->find("CN=cliente3 (item 9, cliente3.crt) vence em 13/01/2027 12:00 UTC"));
    // With only the later end there is nothing to tell, and no text at all is returned.
    EXPECT_FALSE(EndingSoonText({ends[0]}, kNow, kEndWarningDays));
}

TEST(UtcDateText, IsTheCivilDateInUtc)
{
    // Seconds are dropped, and the date reads day, month, year in UTC.
    EXPECT_EQ("01/01/1970 00:00 UTC", UtcDateText(0));
    // A leap day in a century year divisible by 400.
    EXPECT_EQ("29/02/2000 23:59 UTC", UtcDateText(951868740));
    EXPECT_EQ("31/12/2099 23:59 UTC", UtcDateText(4102444799));
    // One second before zero falls on the previous day, so negative times must round down, not
    // toward zero.
    EXPECT_EQ("31/12/1969 23:59 UTC", UtcDateText(-1));
}

}  // namespace
}  // namespace prumo
