// The role's credential items as a save takes them from the bundle: read, and checked as
// OpenVPN and the peers' TLS will use them, before anything changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/model/roles.h"
#include "setup/ports/credential_bundle.h"
#include "setup/ports/credential_reader.h"

namespace prumo {

// Largest bundle item taken: a certificate with its text dump is about 8 kB.
inline constexpr std::size_t kMaxItemBytes = 1024 * 1024;

// How close an end date is told.
inline constexpr int kEndWarningDays = 30;

// The bytes of a bundle item, checked to be there, a file, not empty, not too large and
// holding a PEM block; throws SetupError naming the item otherwise.
std::string ReadItem(CredentialBundle& bundle, int item);

// True when some line of the bytes starts a PEM block ("-----BEGIN ").
bool HoldsPemBlock(std::string_view bytes);

// One item a save places, with its bytes as read from the bundle.
struct PlacedItem {
    CredentialFile file;
    std::string_view bytes;
};

// A certificate the save places, and when it ends.
struct CertificateEnd {
    int item = 0;
    std::string fileName;
    std::string subject;  // for people ("CN=Prumo CA")
    UtcSeconds notAfter = 0;

    bool operator==(const CertificateEnd&) const = default;
};

// What is wrong with one item: the item, and the reason ("o certificado ... venceu em ...").
struct CredentialProblem {
    CredentialFile file;
    std::string reason;
};

// The refusal of a save: the item, its file and the reason, in one text.
std::string RefusalText(const CredentialProblem& problem);

struct CredentialVerdict {
    // Why no tunnel can come up with the items; nothing when they will do.
    std::optional<CredentialProblem> problem;
    // The role's certificate and the authorities' certificates its chain goes through.
    std::vector<CertificateEnd> ends;
};

// Checks a role's items, the authority's (item 1) first, then the role's own in the order
// they are placed, at the moment `now`: item 1 holds an authority's certificate; the role's
// certificate is issued by it (its issuer's name, and a signature that verifies with the
// authority's key) and every certificate of that chain is valid now; a server's certificate
// is one clients accept (extended key usage "TLS Web Server Authentication", a key usage a TLS
// server's key allows), a client's one the server accepts; the key is one OpenVPN reads
// without asking for a passphrase, and the certificate's; item 2 holds Diffie-Hellman
// parameters. The first problem found is the refusal.
CredentialVerdict CheckCredentials(const std::vector<PlacedItem>& items, bool server, CredentialReader& reader,
                                   UtcSeconds now);

// Whether a certificate ending at `end` ends within `days` days of `now` (or has ended).
bool EndsWithin(UtcSeconds end, UtcSeconds now, int days);

// The warning for the certificates among `ends` that end within `days` days of `now`;
// nothing when none does.
std::optional<std::string> EndingSoonText(const std::vector<CertificateEnd>& ends, UtcSeconds now, int days);

// The days from `now` to `end`, a part of a day counting as a day; 0 once it has passed.
std::int64_t DaysLeft(UtcSeconds end, UtcSeconds now);

// A moment as the tool's texts give it: "20/01/2027 14:03 UTC".
std::string UtcDateText(UtcSeconds moment);

}  // namespace prumo
