// The checks of a bundle's items with Windows' own cryptography (crypt32 under Wine), on
// certificates and keys openssl made at the start of the run: each set as a save would read
// it, and the verdict the rules give.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/checks/credentials.h"
#include "test_pki.h"
#include "win32/clock_win32.h"
#include "win32/credential_reader_win32.h"

namespace prumo::win32 {
namespace {

using prumo::testing::TestPkiFile;

// One row of the table below: name becomes the test's name, server picks the server role's items
// instead of the client's, files are paths under the tests' PKI, and refusal is matched as a
// substring of the verdict's text.
struct Set {
    const char* name;
    bool server;
    std::vector<std::wstring> files;  // as the role places them: ca.crt, then the role's items
    const char* refusal;              // a part of the refusal's text; nullptr: accepted
};

// Builds the item slots in the order a role places them: the authority first, then what
// RoleCredentials gives for the role. Check pairs files with slots by index, so each row's files
// must follow this order and be no more than the slots.
std::vector<CredentialFile> Slots(bool server)
{
    std::vector<CredentialFile> slots{AuthorityCredential()};
    for (const CredentialFile& file : RoleCredentials(server, "cliente1", 5))
        slots.push_back(file);
    return slots;
}

// Reads every file into the caller's bytes before any item is built, then pairs bytes[i] with
// slots[i], so the vector no longer grows while items take its elements. The verdict is judged
// against the current UTC time, so validity windows depend on when the run happens.
CredentialVerdict Check(const Set& set, std::vector<std::string>& bytes)
{
    const std::vector<CredentialFile> slots = Slots(set.server);
    std::vector<PlacedItem> items;
    for (std::size_t i = 0; i < set.files.size(); ++i)
        bytes.push_back(TestPkiFile(set.files[i]));
    for (std::size_t i = 0; i < set.files.size(); ++i)
        items.push_back({slots[i], bytes[i]});
    Win32CredentialReader reader;
    return CheckCredentials(items, set.server, reader, Win32Calendar().NowUtc());
}

class CredentialSets : public ::testing::TestWithParam<Set> {};

TEST_P(CredentialSets, GetTheVerdictOpenVpnWould)
{
    const Set& set = GetParam();
    // Without the PKI root from the environment no file can be found, so the test stops here with
    // the variable's name.
    ASSERT_FALSE(prumo::testing::TestPkiPath(L"").empty()) << "PRUMO_TEST_PKI names the tests' PKI";
    std::vector<std::string> bytes;
    const CredentialVerdict verdict = Check(set, bytes);
    // Accepted means no problem and at least one entry in ends; the refusal text in the message is
    // only built if the expectation fails.
    if (!set.refusal) {
        EXPECT_FALSE(verdict.problem) << RefusalText(*verdict.problem);
        EXPECT_FALSE(verdict.ends.empty());
    } else {
        // An assertion rather than an expectation, so the dereference below is never reached when
        // there is no problem.
        ASSERT_TRUE(verdict.problem);
        const std::string refusal = RefusalText(*verdict.problem);
        // Rows hold only a part of the refusal, e.g. "protegida por senha", so the rest of the
        // wording can change without touching them.
        EXPECT_NE(std::string::npos, refusal.find(set.refusal)) << refusal;
    }
}

// Relative to the PKI root, with Windows separators; client rows place kCa, a certificate and a
// key, server rows add kDh second.
const std::wstring kCa = L"pki\\ca.crt";
const std::wstring kDh = L"pki\\dh.pem";
const std::wstring kServerCrt = L"pki\\issued\\server.crt";
const std::wstring kServerKey = L"pki\\private\\server.key";
const std::wstring kClientCrt = L"pki\\issued\\cliente1.crt";
const std::wstring kClientKey = L"pki\\private\\cliente1.key";

// For example, Variant(L"cliente1-expired.crt") gives L"variants\\cliente1-expired.crt".
std::wstring Variant(const wchar_t* name) { return std::wstring(L"variants\\") + name; }

// The last argument names each instance by Set::name, so names must be unique and usable as test
// names. In DhItemHoldingACertificate the expected text names dh4096.pem although the placed file
// is dh-is-certificate.pem, so the refusal names the slot, not the file put in it.
INSTANTIATE_TEST_SUITE_P(
    Pki, CredentialSets,
    ::testing::Values(
        Set{"GoodClient", false, {kCa, kClientCrt, kClientKey}, nullptr},
        Set{"GoodServer", true, {kCa, kDh, kServerCrt, kServerKey}, nullptr},
        Set{"ClientEndingIn10Days", false, {kCa, Variant(L"cliente1-ends-in-10-days.crt"), kClientKey}, nullptr},
        Set{"Expired", false, {kCa, Variant(L"cliente1-expired.crt"), kClientKey}, "(cliente1.crt) não pode ser usado: o certificado CN=cliente1 venceu em"},
        Set{"NotYetValid", false, {kCa, Variant(L"cliente1-not-yet-valid.crt"), kClientKey}, "só vale a partir de"},
        Set{"AnotherAuthority", false, {kCa, Variant(L"cliente1-other-ca.crt"), kClientKey}, "ele foi emitido por CN=Outra CA"},
        Set{"AnotherAuthorityOfTheSameName", false, {kCa, Variant(L"cliente1-same-name-ca.crt"), kClientKey}, "a sua assinatura não confere"},
        Set{"KeyNotTheCertificates", false, {kCa, kClientCrt, Variant(L"cliente1-mismatch.key")}, "(cliente1.key) não pode ser usado: a chave não é a do certificado do item 5"},
        Set{"AuthorityExpired", false, {Variant(L"expired-ca.crt"), Variant(L"cliente1-under-expired-ca.crt"), kClientKey}, "(ca.crt) não pode ser usado: o certificado CN=Prumo expired CA venceu em"},
        Set{"EncryptedKey", false, {kCa, kClientCrt, Variant(L"cliente1-encrypted.key")}, "protegida por senha"},
        Set{"EncryptedOlderFormKey", false, {kCa, kClientCrt, Variant(L"cliente1-encrypted-pkcs1.key")}, "protegida por senha"},
        Set{"ServerWithoutExtendedUsage", true, {kCa, kDh, Variant(L"server-no-server-usage.crt"), kServerKey}, "TLS Web Server Authentication"},
        Set{"ServerWithTheClientUsage", true, {kCa, kDh, Variant(L"server-client-usage.crt"), kServerKey}, "TLS Web Server Authentication"},
        Set{"ServerWithoutKeyUsage", true, {kCa, kDh, Variant(L"server-no-key-usage.crt"), kServerKey}, "não tem a extensão de uso de chave"},
        Set{"DhItemHoldingACertificate", true, {kCa, Variant(L"dh-is-certificate.pem"), kServerCrt, kServerKey}, "(dh4096.pem) não pode ser usado"},
        Set{"AServerCertificateForAClient", false, {kCa, kServerCrt, kServerKey}, "TLS Web Client Authentication"},
        Set{"EcKey", false, {kCa, Variant(L"cliente1-ec.crt"), Variant(L"cliente1-ec.key")}, nullptr},
        Set{"EcKeyAsPkcs8", false, {kCa, Variant(L"cliente1-ec.crt"), Variant(L"cliente1-ec-pkcs8.key")}, nullptr},
        Set{"RsaKeyForAnEcCertificate", false, {kCa, Variant(L"cliente1-ec.crt"), kClientKey}, "a chave não é a do certificado"},
        Set{"EcKeyForAnRsaCertificate", false, {kCa, kClientCrt, Variant(L"cliente1-ec.key")}, "a chave não é a do certificado"},
        Set{"AnEcAuthority", false, {Variant(L"ec-ca.crt"), Variant(L"cliente1-under-ec-ca.crt"), kClientKey}, nullptr},
        Set{"AnotherAuthoritysEcCertificate", false, {kCa, Variant(L"cliente1-under-ec-ca.crt"), kClientKey}, "o certificado não foi emitido pela autoridade do item 1"},
        Set{"Pkcs1Key", false, {kCa, kClientCrt, Variant(L"cliente1-pkcs1.key")}, nullptr},
        Set{"CertificateAfterItsTextDump", false, {kCa, Variant(L"cliente1-text.crt"), kClientKey}, nullptr},
        Set{"CrLfLineEnds", false, {kCa, Variant(L"cliente1-crlf.crt"), Variant(L"cliente1-crlf.key")}, nullptr}),
    [](const ::testing::TestParamInfo<Set>& param) { return param.param.name; });

// What the reader itself says of the good files: what the rules rest on.
TEST(Win32CredentialReader, ReadsWhatTheRulesLookAt)
{
    ASSERT_FALSE(prumo::testing::TestPkiPath(L"").empty()) << "PRUMO_TEST_PKI names the tests' PKI";
    Win32CredentialReader reader;
    const std::vector<Certificate> authority = reader.ReadCertificates(TestPkiFile(kCa));
    // An assertion, because authority[0] is indexed right after.
    ASSERT_EQ(1u, authority.size());
    EXPECT_EQ("CN=Prumo interop CA", authority[0].subjectText);
    // Equal subject and issuer: the authority is self-signed.
    EXPECT_EQ(authority[0].subject, authority[0].issuer);
    EXPECT_EQ(std::optional<bool>(true), authority[0].ca);
    EXPECT_EQ(3, authority[0].version);
    EXPECT_LT(authority[0].notBefore, authority[0].notAfter);

    const std::vector<Certificate> server = reader.ReadCertificates(TestPkiFile(kServerCrt));
    ASSERT_EQ(1u, server.size());
    EXPECT_EQ(authority[0].subject, server[0].issuer);
    ASSERT_TRUE(server[0].extendedKeyUsage);
    EXPECT_EQ(std::vector<std::string>{kServerAuthentication}, *server[0].extendedKeyUsage);
    EXPECT_EQ(std::optional<unsigned>(kDigitalSignature | kKeyEncipherment), server[0].keyUsage);
    // Checked both ways: the server certificate verifies under the authority, while the reverse
    // must come out Bad, so Verify depends on which side signed.
    EXPECT_EQ(Signature::Verified, reader.Verify(server[0], authority[0]));
    EXPECT_EQ(Signature::Bad, reader.Verify(authority[0], server[0]));

    struct KeyCase {
        std::wstring file;
        PrivateKey::Form form;
    };
    // kCa is a certificate, not a key, so it must read as Unreadable rather than throw or match
    // another form.
    for (const KeyCase& c : {KeyCase{kServerKey, PrivateKey::Form::Pkcs8},
                             KeyCase{Variant(L"cliente1-pkcs1.key"), PrivateKey::Form::Pkcs1Rsa},
                             KeyCase{Variant(L"cliente1-ec.key"), PrivateKey::Form::Ec},
                             KeyCase{Variant(L"cliente1-encrypted.key"), PrivateKey::Form::Encrypted},
                             KeyCase{kCa, PrivateKey::Form::Unreadable}}) {
        SCOPED_TRACE(std::string(c.file.begin(), c.file.end()));
        EXPECT_EQ(c.form, reader.ReadPrivateKey(TestPkiFile(c.file)).form);
    }
    // The key's public part must equal the certificate's, which is what the key-mismatch rule
    // compares.
    EXPECT_EQ(server[0].publicKey, reader.ReadPrivateKey(TestPkiFile(kServerKey)).publicKey);
    // Guards the comparison above, which two empty values would also pass.
    EXPECT_FALSE(server[0].publicKey.empty());
    // True for real DH parameters and false for a certificate file, which is what
    // DhItemHoldingACertificate relies on.
    EXPECT_TRUE(reader.HoldsDhParameters(TestPkiFile(kDh)));
    EXPECT_FALSE(reader.HoldsDhParameters(TestPkiFile(kCa)));
}

}  // namespace
}  // namespace prumo::win32
