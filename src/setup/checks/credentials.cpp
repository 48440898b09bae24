/*
 * Checks an installation's credential items before they are used. ReadItem turns a bundle item
 * into its bytes, or throws a SetupError naming the item number. CheckCredentials runs one Checker
 * over the placed items in their given order: the authority item's certificates are read first and
 * kept, the role's certificate is then chained up through them, and the private key is compared
 * with that certificate. The first refusal ends the pass. The chain's certificates come back as
 * ends, which EndingSoonText, EndsWithin, DaysLeft and UtcDateText use to word the coming expiry
 * dates.
 */
#include "credentials.h"

#include <algorithm>
#include <map>

#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {

std::string ReadItem(CredentialBundle& bundle, int item)
{
    // Asking for at most kMaxItemBytes lets the bundle report an item that is too large instead of
    // handing it over; each failing status throws a text naming the item number.
    BundleItem read = bundle.Read(item, kMaxItemBytes);
    switch (read.status) {
    case BundleItem::Status::Missing: throw SetupError(FillIn(texts::kResourceNotFound, {std::to_string(item)}));
    case BundleItem::Status::TooLarge: throw SetupError(FillIn(texts::kResourceTooLarge, {std::to_string(item)}));
    case BundleItem::Status::NotAFile: throw SetupError(FillIn(texts::kResourceNotAFile, {std::to_string(item)}));
    case BundleItem::Status::Found: break;
    }
    // An empty item fails here, before the PEM test, so it gets its own message rather than the
    // one for text that is not PEM.
    if (read.bytes.empty())
        throw SetupError(FillIn(texts::kResourceEmpty, {std::to_string(item)}));
    if (!HoldsPemBlock(read.bytes))
        throw SetupError(FillIn(texts::kResourceNotPem, {std::to_string(item)}));
    return std::move(read.bytes);
}

// True only when some line starts with "-----BEGIN ": "junk\n-----BEGIN X" passes on its second
// line, while the marker in the middle of a line does not count.
bool HoldsPemBlock(std::string_view bytes)
{
    constexpr std::string_view kBegin = "-----BEGIN ";
    for (std::size_t line = 0; line < bytes.size();) {
        if (bytes.substr(line).starts_with(kBegin))
            return true;
        const std::size_t end = bytes.find('\n', line);
        if (end == std::string_view::npos)
            break;
        line = end + 1;
    }
    return false;
}

namespace {

constexpr UtcSeconds kSecondsADay = 24 * 60 * 60;

// Year, month and day of a count of days since 1970-01-01, in the proleptic Gregorian
// calendar (Howard Hinnant's civil_from_days).
struct CivilDate {
    std::int64_t year;
    unsigned month, day;
};

CivilDate CivilFromDays(std::int64_t days)
{
    // Shifts the count so that eras of 400 years (146097 days) start on a March 1st, with February
    // last in the year. Tracing day 0: era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306,
    // shifted 10, day 1, month 1, so the year is 369 + 1600 + 1, giving 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    // Because years start in March, January and February belong to the next civil year, which is
    // why one is added when month <= 2.
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

std::string TwoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

bool Has(const std::vector<std::string>& values, std::string_view wanted)
{
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

// A certificate of the chain, and the item it came from.
struct Placed {
    const Certificate* certificate;
    const CredentialFile* file;
};

CredentialProblem Refusal(const CredentialFile& file, std::string_view reason) { return {file, std::string(reason)}; }

// Holds what one pass learns from earlier items for use by later ones: the authority item's file
// and certificates, the role item's certificates, the finished chain, and cached self-signature
// answers. It is used once per CheckCredentials call.
class Checker {
public:
    Checker(bool server, CredentialReader& reader, UtcSeconds now) : server_(server), reader_(reader), now_(now) {}

    CredentialVerdict Check(const std::vector<PlacedItem>& items)
    {
        CredentialVerdict verdict;
        const PlacedItem* certificateItem = nullptr;
        for (const PlacedItem& item : items) {
            std::optional<CredentialProblem> refusal;
            switch (item.file.kind) {
            case CredentialKind::Authority: refusal = CheckAuthority(item); break;
            case CredentialKind::DhParameters:
                if (!reader_.HoldsDhParameters(item.bytes))
                    refusal = Refusal(item.file, texts::kCredentialNoDhParameters);
                break;
            case CredentialKind::Certificate:
                // The certificate item is recorded before it is checked, so CheckKey can name it
                // in a mismatch even when the check fails.
                certificateItem = &item;
                refusal = CheckCertificate(item);
                break;
            case CredentialKind::PrivateKey: refusal = CheckKey(item, certificateItem); break;
            }
            if (refusal) {
                verdict.problem = std::move(refusal);
                break;
            }
        }
        // chain_ is filled once a chain has reached the root, before dates and usage are checked,
        // so ends can list certificates even when the verdict carries a refusal.
        for (const Placed& placed : chain_) {
            verdict.ends.push_back({placed.file->item, placed.file->fileName, placed.certificate->subjectText,
                                    placed.certificate->notAfter});
        }
        return verdict;
    }

private:
    // Marked as an authority, or an old (version 1) certificate that signs itself: its own
    // signature is checked only when it is what decides.
    bool LooksLikeAuthority(const Certificate& certificate)
    {
        return certificate.ca.value_or(false) || (certificate.version == 1 && SelfSigned(certificate));
    }

    // Named as its own issuer, and its signature verifies with its own key. The authority is
    // asked about more than once a save (an RSA 4096 check each time): its answer is kept, by
    // the certificate's bytes, which are all the reader looks at.
    bool SelfSigned(const Certificate& certificate)
    {
        if (certificate.subject != certificate.issuer)
            return false;
        // The cache key is the certificate's encoded bytes, so the same authority met again in the
        // chain is not verified a second time.
        const auto kept = selfSigned_.find(certificate.encoded);
        if (kept != selfSigned_.end())
            return kept->second;
        // Only Signature::Bad counts against it; any other answer from the reader is taken as
        // verified.
        const bool verified = reader_.Verify(certificate, certificate) != Signature::Bad;
        selfSigned_.emplace(certificate.encoded, verified);
        return verified;
    }

    std::optional<CredentialProblem> CheckAuthority(const PlacedItem& item)
    {
        authorityFile_ = &item.file;
        // authorities_ must stay alive until the chain is finished, because Placed entries point
        // into it.
        authorities_ = reader_.ReadCertificates(item.bytes);
        if (authorities_.empty())
            return Refusal(item.file, texts::kCredentialNoCertificate);
        // The item is accepted as soon as any one of its certificates looks like an authority,
        // even if others in it do not.
        for (const Certificate& authority : authorities_) {
            if (LooksLikeAuthority(authority))
                return std::nullopt;
        }
        return Refusal(item.file, texts::kCredentialNotAuthority);
    }

    // The certificate's issuer among the authority's item and the role item's own further
    // certificates: by name, then by signature. Nothing, with the refusal, when there is none.
    std::optional<Placed> IssuerOf(const Placed& subject, const CredentialFile& roleFile,
                                   std::optional<CredentialProblem>& refusal)
    {
        std::vector<Placed> named;
        for (const Certificate& candidate : authorities_) {
            if (candidate.subject == subject.certificate->issuer)
                named.push_back({&candidate, authorityFile_});
        }
        // The role item's further certificates, beyond its first. They stay in own_, which
        // outlives the chain that points into it.
        for (auto candidate = own_.begin() + 1; candidate < own_.end(); ++candidate) {
            if (candidate->subject == subject.certificate->issuer)
                named.push_back({&*candidate, &roleFile});
        }
        // The first named candidate whose key does not give Bad becomes the issuer; candidates
        // from the authority item come before the role item's own.
        for (const Placed& candidate : named) {
            if (reader_.Verify(*subject.certificate, *candidate.certificate) != Signature::Bad)
                return candidate;
        }
        // The refusal says why no issuer was found: some candidate had the right name but none
        // verified; or the certificate itself is from the authority item, so no root was reached;
        // or nothing bore the name, which is reported against the authority's first subject.
        const Certificate& authority = authorities_.front();
        if (!named.empty())
            refusal = Refusal(*subject.file, FillIn(texts::kCredentialBadSignature, {subject.certificate->issuerText}));
        else if (subject.file == authorityFile_)
            refusal = Refusal(*subject.file, FillIn(texts::kCredentialNoRoot, {subject.certificate->issuerText}));
        else
            refusal = Refusal(*subject.file, FillIn(texts::kCredentialOtherIssuer,
                                                    {subject.certificate->issuerText, authority.subjectText}));
        return std::nullopt;
    }

    std::optional<CredentialProblem> Validity(const Placed& placed)
    {
        const Certificate& certificate = *placed.certificate;
        // Both bounds are inclusive: a certificate is still valid at exactly notBefore and at
        // exactly notAfter.
        if (now_ < certificate.notBefore)
            return Refusal(*placed.file, FillIn(texts::kCredentialNotYetValid,
                                                {certificate.subjectText, UtcDateText(certificate.notBefore),
                                                 UtcDateText(now_)}));
        if (now_ > certificate.notAfter)
            return Refusal(*placed.file,
                           FillIn(texts::kCredentialExpired, {certificate.subjectText, UtcDateText(certificate.notAfter)}));
        return std::nullopt;
    }

    // What the peer's TLS asks of the role's own certificate: a server's, what the clients'
    // "remote-cert-tls server" and their TLS library ask; a client's, what the server's asks.
    std::optional<CredentialProblem> Usage(const Certificate& certificate, const CredentialFile& file)
    {
        const auto& extended = certificate.extendedKeyUsage;
        const auto& usage = certificate.keyUsage;
        // A server's certificate must carry the extended usage and a key usage with one of the
        // listed bits. A client's is refused only for what it does carry, so a certificate with
        // neither extension passes.
        if (server_) {
            if (!extended || !Has(*extended, kServerAuthentication))
                return Refusal(file, texts::kCredentialNoServerUsage);
            if (!usage)
                return Refusal(file, texts::kCredentialNoServerKeyUsage);
            // Any one of digital signature, key encipherment or key agreement is enough.
            if ((*usage & (kDigitalSignature | kKeyEncipherment | kKeyAgreement)) == 0)
                return Refusal(file, texts::kCredentialServerKeyUsage);
            return std::nullopt;
        }
        if (extended && !Has(*extended, kClientAuthentication))
            return Refusal(file, texts::kCredentialNoClientUsage);
        if (usage && (*usage & (kDigitalSignature | kKeyAgreement)) == 0)
            return Refusal(file, texts::kCredentialClientKeyUsage);
        return std::nullopt;
    }

    std::optional<CredentialProblem> CheckCertificate(const PlacedItem& item)
    {
        own_ = reader_.ReadCertificates(item.bytes);
        if (own_.empty())
            return Refusal(item.file, texts::kCredentialNoCertificate);
        // The chain, from the role's certificate up to a self-signed authority of item 1: each
        // link found, then what an issuer must be, then every link's dates, the authority's
        // first.
        std::vector<Placed> chain{{&own_.front(), &item.file}};
        for (;;) {
            const Placed& last = chain.back();
            // The walk ends only at a self-signed certificate from the authority item; a
            // self-signed one in the role item is not a root and still looks for an issuer.
            if (last.file == authorityFile_ && SelfSigned(*last.certificate))
                break;
            std::optional<CredentialProblem> refusal;
            const std::optional<Placed> issuer = IssuerOf(last, item.file, refusal);
            if (!issuer)
                return refusal;
            const bool looped = std::any_of(chain.begin(), chain.end(), [&](const Placed& placed) {
                return placed.certificate == issuer->certificate;
            });
            // A repeated certificate or a chain longer than kMaxChain is reported as having no
            // root. Both stop the loop even if signatures would keep verifying.
            if (looped || chain.size() > kMaxChain)
                return Refusal(*last.file, FillIn(texts::kCredentialNoRoot, {last.certificate->issuerText}));
            const Certificate& authority = *issuer->certificate;
            if (!LooksLikeAuthority(authority))
                return Refusal(*issuer->file, texts::kCredentialNotAuthority);
            // A missing key usage is allowed; only one that is present but lacks certificate
            // signing is refused.
            if (authority.keyUsage && (*authority.keyUsage & kKeyCertSign) == 0)
                return Refusal(*issuer->file, FillIn(texts::kCredentialAuthorityCannotSign, {authority.subjectText}));
            chain.push_back(*issuer);
        }
        // Reversed so that dates are checked and ends listed from the root down to the role's
        // certificate.
        chain_.assign(chain.rbegin(), chain.rend());
        for (const Placed& placed : chain_) {
            if (std::optional<CredentialProblem> refusal = Validity(placed))
                return refusal;
        }
        return Usage(own_.front(), item.file);
    }

    std::optional<CredentialProblem> CheckKey(const PlacedItem& item, const PlacedItem* certificateItem)
    {
        const PrivateKey key = reader_.ReadPrivateKey(item.bytes);
        // An encrypted key is refused first, so a password-protected key is not reported as
        // unreadable.
        if (key.form == PrivateKey::Form::Encrypted)
            return Refusal(item.file, texts::kCredentialEncryptedKey);
        if (key.form == PrivateKey::Form::Unreadable)
            return Refusal(item.file, texts::kCredentialNoKey);
        // The match is tested only when the certificate item came earlier and both public keys are
        // known; otherwise a key is accepted on its form alone.
        if (certificateItem && !own_.empty() && !key.publicKey.empty() && !own_.front().publicKey.empty() &&
            key.publicKey != own_.front().publicKey)
            return Refusal(item.file, FillIn(texts::kCredentialKeyMismatch, {std::to_string(certificateItem->file.item),
                                                                            certificateItem->file.fileName}));
        return std::nullopt;
    }

    // Longer chains than this are no small network's; a loop is caught by it too.
    static constexpr std::size_t kMaxChain = 8;

    bool server_;
    CredentialReader& reader_;
    UtcSeconds now_;
    const CredentialFile* authorityFile_ = nullptr;
    std::vector<Certificate> authorities_;
    std::vector<Certificate> own_;
    std::vector<Placed> chain_;  // from the root down to the role's certificate
    std::map<std::string, bool> selfSigned_;
};

}  // namespace

std::string RefusalText(const CredentialProblem& problem)
{
    return FillIn(texts::kCredentialRefused, {std::to_string(problem.file.item), problem.file.fileName, problem.reason});
}

CredentialVerdict CheckCredentials(const std::vector<PlacedItem>& items, bool server, CredentialReader& reader,
                                   UtcSeconds now)
{
    return Checker(server, reader, now).Check(items);
}

std::optional<std::string> EndingSoonText(const std::vector<CertificateEnd>& ends, UtcSeconds now, int days)
{
    std::string text;
    for (const CertificateEnd& end : ends) {
        if (!EndsWithin(end.notAfter, now, days))
            continue;
        text += FillIn(texts::kCertificateEndsSoon, {end.subject, std::to_string(end.item), end.fileName,
                                                     UtcDateText(end.notAfter), std::to_string(DaysLeft(end.notAfter, now))});
    }
    if (text.empty())
        return std::nullopt;
    return text + "\n" + texts::kCertificatesEndSoonAdvice;
}

// Already expired certificates count as ending within any window, since end - now is then
// negative. With days = 30, an end 29 days away is included.
bool EndsWithin(UtcSeconds end, UtcSeconds now, int days) { return end - now <= days * kSecondsADay; }

std::int64_t DaysLeft(UtcSeconds end, UtcSeconds now)
{
    const UtcSeconds left = end - now;
    // Rounds up to whole days: one second left gives 1, exactly one day gives 1, and any moment at
    // or past the end gives 0.
    return left <= 0 ? 0 : (left + kSecondsADay - 1) / kSecondsADay;
}

std::string UtcDateText(UtcSeconds moment)
{
    // Floors toward earlier days for moments before 1970: -1 gives day -1 and second 86399, which
    // is 1969-12-31 at 23:59.
    const std::int64_t days = (moment >= 0 ? moment : moment - (kSecondsADay - 1)) / kSecondsADay;
    const UtcSeconds secondOfDay = moment - days * kSecondsADay;
    const CivilDate date = CivilFromDays(days);
    return FillIn(texts::kUtcDate, {TwoDigits(date.day), TwoDigits(date.month), std::to_string(date.year),
                                    TwoDigits(secondOfDay / 3600), TwoDigits(secondOfDay / 60 % 60)});
}

}  // namespace prumo
