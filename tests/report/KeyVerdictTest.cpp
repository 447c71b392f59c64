// The key store as a forger meets it: a store that half-reads, a key in the
// wrong place, a key the store does not trust, revoked or changed keys.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>

#include "report/ShortReason.h"
#include "report/Wording.h"
#include "signature/KeyStore.h"
#include "signature/RecordingEvidence.h"
#include "support/TempFile.h"
#include "support/TestRecorder.h"

using recorder::RecorderKeys;
using recorder::RecorderOptions;

namespace {

ebml::Bytes bytesOf(const std::string& text) {
    return ebml::Bytes(text.begin(), text.end());
}

// Another recorder: its own RSA key, and the HMAC key `hmac` (the built-in
// one unless given).
RecorderKeys otherRecorder(const recorder::Bytes& hmac = RecorderKeys::defaults().hmacKey) {
    RecorderKeys keys;
    keys.rsaPrivate.reset(EVP_RSA_gen(2048));
    keys.hmacKey = hmac;
    return keys;
}

std::string rsaEntry(const RecorderKeys& keys, const std::string& label,
                     const std::string& extra = std::string()) {
    return "[[key]]\nlabel = \"" + label + "\"\npublic_key = \"\"\"\n" +
           recorder::publicKeyPem(keys.rsaPrivate.get()) + "\"\"\"\n" + extra + "\n";
}

std::shared_ptr<const nvr::KeyStore> storeOf(const std::string& text) {
    const TempFile file(bytesOf(text), ".toml");
    return std::make_shared<const nvr::KeyStore>(nvr::KeyStore::load({file.path()}));
}

// The recording's stated time is 2026-12-01 08:00:00 to 09:00:00.
RecordingEvidence examine(const RecorderKeys& keys, std::shared_ptr<const nvr::KeyStore> store,
                          RecorderOptions options = RecorderOptions()) {
    options.clusterCount = 6;
    const TempFile file;
    recorder::writeRecording(file.path(), options, keys);
    ExamineOptions examineOptions;
    examineOptions.fileHash = false;
    examineOptions.keys = std::move(store);
    examineOptions.validationTime = *nvr::validationTimeOf("2027-01-01T00:00:00Z");
    return examineRecording(file.path(), examineOptions);
}

std::string codes(const RecordingEvidence& evidence) {
    std::string all;
    for (const Finding& finding : evidence.findings) {
        all += std::string(findingCodeName(finding.code)) + " ";
    }
    return all;
}

bool hasCode(const RecordingEvidence& evidence, FindingCode code) {
    for (const Finding& finding : evidence.findings) {
        if (finding.code == code) {
            return true;
        }
    }
    return false;
}

void expectProven(const RecordingEvidence& evidence) {
    EXPECT_EQ(evidence.verdict.code, VerdictCode::Success) << evidence.verdict.detail;
    EXPECT_TRUE(evidence.originProven) << codes(evidence);
    EXPECT_EQ(evidence.proofKey, ProofKey::Rsa);
}

}  // namespace

// A store is read whole or refused with the line that says why.
TEST(KeyStore, HostileStoresAreRefusedWithTheirLine) {
    const RecorderKeys other = otherRecorder();
    const std::string good = rsaEntry(other, "North");
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {good + "[[key]]\nlabel = \"x\"\npublic_key = \"\"\"\n-----BEGIN PRIVATE KEY-----\n",
         ":18: the store holds a private key"},
        {"# -----BEGIN RSA PRIVATE KEY-----\n", ":1: the store holds a private key"},
        {"[[key]]\nid = \"sha256:00\"\nbuiltin = \"rsa\"\n", ":2: a key's id is computed"},
        {good + good, "is already in the store"},
        {good + "[[keys]]\nlabel = \"y\"\n", ":15: unknown field \"keys\""},
        {rsaEntry(other, "N", "status = \"revoked\""), "a revoked key needs revoked_at"},
        {rsaEntry(other, "N", "valid_from = 2027-01-01 00:00:00\nvalid_until = 2026-01-01"),
         "valid_from is after valid_until"},
        {rsaEntry(other, "N", "valid_from = 2026-01-01T00:00:00Z"), "has a time zone"},
        {rsaEntry(other, "N", "revoked_at = \"2026-01-01 00:00:00\""), "but the status is active"},
        {"[[key]]\nlabel = \"x\"\npublic_key = \"junk\"\n", ":3: public_key is not a PEM"},
        {"[[key]]\nlabel = \"x\"\n", ":1: an entry has exactly one of"},
        {good + "[[key]]\nbuiltin = \"rsa\"\n[[key]]\nbuiltin = \"rsa\"\n", "described twice"},
        {"[[key]\n", ":1:"},
        {"a = " + std::string(300, '[') + std::string(300, ']') + "\n", ":1:"},
        {std::string(size_t{1} << 21, '#'), "larger than"},
    };
    for (const auto& c : cases) {
        try {
            nvr::KeyStore::parse(c.text, "store.toml");
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 120);
        } catch (const nvr::KeyStoreError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
                << error.what();
        }
    }
    // A short RSA key: anyone could forge under it.
    RecorderKeys weak;
    weak.rsaPrivate.reset(EVP_RSA_gen(1024));
    EXPECT_THROW(nvr::KeyStore::parse(rsaEntry(weak, "weak"), "s.toml"), nvr::KeyStoreError);
}

TEST(KeyStore, HmacSecretsStayOwnerOnlyAndOutOfReports) {
    const TempFile secret(bytesOf("another recorder's HMAC key"), ".key");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const std::string entry =
        "[[key]]\nlabel = \"Depot\"\nhmac_secret_file = \"" + secret.path() + "\"\n";
    const nvr::KeyStore store = nvr::KeyStore::parse(entry, "/nowhere/s.toml");
    ASSERT_EQ(store.keys().size(), 1u);
    EXPECT_EQ(store.keys()[0].id.rfind("hmac:", 0), 0u);
    EXPECT_EQ(store.keys()[0].id.find("another"), std::string::npos);
    ASSERT_EQ(::chmod(secret.c_str(), 0640), 0);
    EXPECT_THROW(nvr::KeyStore::parse(entry, "/nowhere/s.toml"), nvr::KeyStoreError);
}

// Signed by a key the store does not hold: a failure that never reads as
// tampering. Added, the same recording is proven and names its key.
TEST(KeyStore, UnknownKeyFailsWithoutTamperingAndAddedKeyProves) {
    const RecorderKeys other = otherRecorder();
    const RecordingEvidence unknown = examine(other, storeOf("# no keys yet\n"));
    EXPECT_EQ(unknown.verdict.code, VerdictCode::Mismatch);
    ASSERT_FALSE(unknown.findings.empty());
    EXPECT_EQ(unknown.findings.front().code, FindingCode::KeyUnknown) << codes(unknown);
    for (const Finding& finding : unknown.findings) {
        EXPECT_EQ(finding.code, FindingCode::KeyUnknown) << codes(unknown);
    }
    EXPECT_EQ(shortReason(unknown), "signed by a key that is not trusted");
    EXPECT_EQ(verdictReason(unknown.verdict).rfind("signed by a key that is not trusted", 0), 0u)
        << verdictReason(unknown.verdict);
    EXPECT_STREQ(verdictWording(unknown).outcome, "signed by a key that is not trusted");
    EXPECT_FALSE(unknown.originProven);

    const RecordingEvidence added = examine(other, storeOf(rsaEntry(other, "North site 2024")));
    expectProven(added);
    ASSERT_TRUE(added.signingKey.has_value());
    EXPECT_EQ(added.signingKey->label, "North site 2024");
    EXPECT_NE(signingKeyText(added).find("North site 2024"), std::string::npos);
    EXPECT_TRUE(hasCode(added, FindingCode::KeyKnown)) << codes(added);
}

// The stated time against the key's window and its revocation.
TEST(KeyStore, RetiredStillProvesOlderRecordingsRevokedDoesNot) {
    const RecorderKeys other = otherRecorder();
    const auto with = [&](const std::string& extra) {
        return examine(other, storeOf(rsaEntry(other, "North", extra)));
    };
    expectProven(with("status = \"retired\"\nvalid_until = \"2026-12-31 00:00:00\""));

    const RecordingEvidence revoked = with(
        "status = \"revoked\"\nrevoked_at = \"2026-11-30 00:00:00\"\nreason = \"key stolen\"");
    EXPECT_EQ(revoked.verdict.code, VerdictCode::Mismatch);
    ASSERT_FALSE(revoked.findings.empty());
    EXPECT_EQ(revoked.findings.front().code, FindingCode::KeyOutsideValidity) << codes(revoked);
    EXPECT_EQ(revoked.proofKey, ProofKey::None);

    // Revoked after the recording's stated time: it was made while trusted,
    // and the finding says that time is only the signer's claim.
    const RecordingEvidence rotated = with(
        "status = \"revoked\"\nrevoked_at = \"2026-12-01 09:00:00\"\nreason = \"rotated\"");
    expectProven(rotated);
    EXPECT_TRUE(std::any_of(rotated.findings.begin(), rotated.findings.end(), [](const Finding& f) {
        return f.code == FindingCode::KeyKnown &&
               f.text.find("revoked at 2026-12-01 09:00:00") != std::string::npos &&
               f.text.find("own claim") != std::string::npos;
    })) << codes(rotated);

    // Outside the window but not revoked: a warning, the verdict stands.
    const RecordingEvidence late = with("valid_until = \"2026-06-01 00:00:00\"");
    expectProven(late);
    EXPECT_TRUE(hasCode(late, FindingCode::KeyOutsideValidity)) << codes(late);
}

// A revocation dated after the validation time is not yet in effect, so a
// verdict made again later with the same time is the same.
TEST(KeyStore, ValidationTimeFixesWhetherARevocationHolds) {
    const RecorderKeys other = otherRecorder();
    const std::shared_ptr<const nvr::KeyStore> store = storeOf(rsaEntry(
        other, "North",
        "status = \"revoked\"\nrevoked_at = \"2026-11-01 00:00:00\"\nreason = \"stolen\""));
    const TempFile file;
    RecorderOptions options;
    options.clusterCount = 3;
    recorder::writeRecording(file.path(), options, other);
    ExamineOptions before;
    before.fileHash = false;
    before.keys = store;
    before.validationTime = *nvr::validationTimeOf("2026-10-01T00:00:00Z");
    EXPECT_EQ(examineRecording(file.path(), before).verdict.code, VerdictCode::Success);
    ExamineOptions now = before;
    now.validationTime.reset();  // the clock: past the revocation
    EXPECT_EQ(examineRecording(file.path(), now).verdict.code, VerdictCode::Mismatch);
}

// One recording, one signer: clusters sealed again from the middle under a
// second trusted key fail, and say so.
TEST(KeyStore, ChainContinuedUnderAnotherTrustedKeyIsAKeyChange) {
    const TempFile secret(bytesOf("second recorder's HMAC key"), ".key");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const RecorderKeys first = otherRecorder();
    RecorderOptions options;
    options.restartKeys[3] = recorder::Bytes(bytesOf("second recorder's HMAC key"));
    const RecordingEvidence changed = examine(
        first,
        storeOf(rsaEntry(first, "First") + "[[key]]\nlabel = \"Second\"\nhmac_secret_file = \"" +
                secret.path() + "\"\n"),
        options);
    EXPECT_EQ(changed.verdict.code, VerdictCode::Mismatch);
    ASSERT_FALSE(changed.findings.empty());
    EXPECT_EQ(changed.findings.front().code, FindingCode::KeyChanged) << codes(changed);
    EXPECT_EQ(changed.findings.front().firstCluster, 4);
}

// Under an HMAC key from the store the Success is sealed by the key's
// holders, not by every copy of the program, and proves no origin.
TEST(KeyStore, StoreHmacKeySealsWithoutOriginAndNamesItsHolders) {
    const std::string secretText = "depot recorders' HMAC key";
    const TempFile secret(bytesOf(secretText), ".key");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const RecorderKeys depot = otherRecorder(recorder::Bytes(secretText.begin(), secretText.end()));
    RecorderOptions options;
    options.tagSignature = {recorder::kKindHmac, 3};
    const std::string entry =
        "[[key]]\nlabel = \"Depot\"\nhmac_secret_file = \"" + secret.path() + "\"\n";

    const RecordingEvidence sealed = examine(depot, storeOf(entry), options);
    EXPECT_EQ(sealed.verdict.code, VerdictCode::Success) << codes(sealed);
    EXPECT_EQ(sealed.proofKey, ProofKey::Hmac);
    EXPECT_FALSE(sealed.originProven);
    const std::string caveat = verdictWording(sealed).caveat;
    EXPECT_EQ(caveat.find("every copy of this program"), std::string::npos) << caveat;
    ASSERT_FALSE(sealed.provenance.statements.empty());
    EXPECT_NE(sealed.provenance.statements.back().find("\"Depot\""), std::string::npos);

    const RecordingEvidence unknown = examine(depot, storeOf("# none\n"), options);
    EXPECT_EQ(unknown.verdict.code, VerdictCode::Mismatch);
    ASSERT_FALSE(unknown.findings.empty());
    EXPECT_EQ(unknown.findings.front().code, FindingCode::KeyUnknown) << codes(unknown);
}
