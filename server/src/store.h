#pragma once

#include "sqlite.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kivoru::server {

struct UserRecord {
    std::string id;
    std::string email;
    std::string passwordHash;
    std::string role; // "USER" or "ADMIN"
    bool verified = false;
    std::int64_t tokenVersion = 0;
    std::int64_t createdAt = 0; // seconds since the epoch
    int failedSignIns = 0;      // consecutive, since the last successful sign-in or reset
    std::int64_t lastFailedSignInMs = 0;
};

// One sign-in of one device. Its tokens carry its id and the generation they were issued for;
// each refresh spends the current generation and issues the next.
struct SessionRecord {
    std::string id;
    std::string userId;
    std::int64_t generation = 0;
    std::int64_t createdAtMs = 0;
    std::int64_t renewedAtMs = 0; // when the current generation was issued
    bool revoked = false;
};

enum class Renewal {
    renewed,  // the current generation was spent; the next one is issued
    replayed, // the generation just spent, again within the grace: the current one is issued again
    reused,   // an older generation: the session is revoked as stolen
    refused,  // unknown or revoked session
};

enum class OneTimePurpose { verifyEmail, resetPassword };

// One synchronised board of an account. Times are microseconds since the epoch, as the client
// pushed them.
struct BoardRecord {
    std::string id;
    std::string ownerId;
    std::optional<std::string> authorId; // the account that sent it, when not the owner
    std::string name;
    std::int64_t sortOrder = 0;
    std::string payload; // JSON text
    std::int64_t clientUpdatedAtUs = 0;
    std::optional<std::int64_t> deletedAtUs;
};

enum class BoardPush {
    created,
    updated,
    deleted,
    conflict,    // another account holds the id
    serverNewer, // the stored version is later; nothing changed
};

// One uploaded media file; its bytes lie in the data folder under its id.
struct MediaRecord {
    std::string id;
    std::string ownerId;
    std::string contentType;
    std::int64_t size = 0;
};

// The server's SQLite store: accounts, sessions, exchange tokens, one-time (link) tokens,
// synchronised boards and the records of uploaded media. Tokens are kept only as digests. One
// connection, guarded by a mutex: every method may be called from any thread. Store failures
// throw std::runtime_error.
class Store {
public:
    explicit Store(const std::filesystem::path &file);

    // Nothing when the e-mail is taken already.
    std::optional<UserRecord> createUser(const std::string &email, const std::string &passwordHash,
                                         const std::string &role, bool verified, std::int64_t now);
    std::optional<UserRecord> userByEmail(const std::string &email);
    std::optional<UserRecord> userById(const std::string &id);
    std::int64_t userCount();
    void recordLogin(const std::string &userId, std::int64_t now);
    // Gives every listed account the role "ADMIN".
    void promoteAdmins(const std::vector<std::string> &emails);
    // Makes the internal accounts that own the built-in boards, one per interface language,
    // when they are missing. They have no password: nobody signs in as them.
    void ensureBuiltinPatients(std::int64_t now);
    // "builtin-he", "builtin-ar" or "builtin-en" for those languages; nothing for others.
    static std::optional<std::string> builtinPatientId(std::string_view language);
    static bool isBuiltinPatient(std::string_view userId);
    // What an install of the starter boards did.
    struct StarterInstall {
        bool installed = false; // false: the store holds this version or a later one already
        int written = 0;        // boards added or replaced
        int kept = 0;           // shipped boards an administrator changed since, left as they are
        int removed = 0;        // boards of the earlier set that this one no longer has
    };
    // Installs the starter boards of that version when the store holds an earlier one (or none):
    // a board is written unless its id is another account's or an administrator changed it
    // since it was shipped; boards the earlier set shipped and this one lacks are marked
    // deleted unless changed since. Written boards take `nowUs` as their revision. One
    // transaction.
    StarterInstall installStarterSet(std::int64_t version, const std::vector<BoardRecord> &boards, std::int64_t nowUs,
                                     std::int64_t nowMs);
    // Removes the account and, with it, its tokens.
    bool deleteUser(const std::string &userId);

    void addExchangeToken(const std::vector<unsigned char> &digest, const std::string &userId,
                          std::int64_t tokenVersion, std::int64_t expiresAtMs, std::int64_t nowMs);
    // Spends the token: the account it was issued for when it was unspent, unexpired and issued
    // under the account's current token version; nothing otherwise.
    std::optional<UserRecord> redeemExchangeToken(const std::vector<unsigned char> &digest, std::int64_t nowMs);

    // One more consecutive failed sign-in; gives the new count.
    int recordFailedSignIn(const std::string &userId, std::int64_t nowMs);
    void clearFailedSignIns(const std::string &userId);

    // A new session at generation 0; drops sessions revoked or unused since before staleBeforeMs.
    // legacyDigest: the digest of a token issued before sessions existed, which the session
    // replaces; when one exists for it already, that one is given.
    SessionRecord createSession(const std::string &userId, std::int64_t nowMs, std::int64_t staleBeforeMs,
                                const std::vector<unsigned char> *legacyDigest = nullptr);
    std::optional<SessionRecord> session(const std::string &id);
    std::optional<SessionRecord> sessionOfLegacyToken(const std::vector<unsigned char> &digest);
    // Spends `presented` of the session (see Renewal); gives the outcome and the generation to issue.
    std::pair<Renewal, std::int64_t> renewSession(const std::string &id, std::int64_t presented, std::int64_t nowMs,
                                                  std::int64_t graceMs);
    void revokeSession(const std::string &id, std::int64_t nowMs);

    // A new reset link ends the account's earlier ones.
    void addOneTimeToken(const std::vector<unsigned char> &digest, const std::string &userId, OneTimePurpose purpose,
                         std::int64_t expiresAtMs, std::int64_t nowMs);
    // The account of an unspent, unexpired token, without spending it.
    std::optional<UserRecord> peekOneTimeToken(const std::vector<unsigned char> &digest, OneTimePurpose purpose,
                                               std::int64_t nowMs);
    // Spends an e-mail verification token and marks its account verified.
    std::optional<UserRecord> verifyEmail(const std::vector<unsigned char> &digest, std::int64_t nowMs);
    // With an unspent, unexpired reset token: sets the password, raises the token version (older
    // tokens stop working), revokes the sessions, clears the failed sign-ins and spends every
    // open reset token of the account, in one transaction.
    std::optional<UserRecord> resetPassword(const std::vector<unsigned char> &digest, const std::string &passwordHash,
                                            std::int64_t nowMs);

    // Stores each board unless another account holds its id or the stored one is later, in one
    // transaction; gives the outcome of each, in order.
    std::vector<BoardPush> pushBoards(const std::vector<BoardRecord> &boards, std::int64_t nowMs);
    // The account's boards, tombstones included, without their payloads.
    std::vector<BoardRecord> boardsOf(const std::string &ownerId);
    std::optional<BoardRecord> board(const std::string &id);

    // Records the media under its id for the owner: true when the id was free or the owner's
    // already (then its type and size are replaced), false when another account holds it.
    bool claimMedia(const MediaRecord &media, std::int64_t nowMs);
    std::optional<MediaRecord> media(const std::string &id);
    void forgetMedia(const std::string &id);
    std::vector<std::string> mediaIdsOf(const std::string &ownerId);

private:
    void migrate(int fromVersion);
    std::optional<UserRecord> userWhere(const char *column, const std::string &value);
    std::optional<UserRecord> validOneTimeToken(const std::vector<unsigned char> &digest, OneTimePurpose purpose,
                                                std::int64_t nowMs);
    void dropStaleTokens(std::int64_t nowMs);

    std::mutex m_mutex;
    SqliteDatabase m_db;
};

} // namespace kivoru::server
