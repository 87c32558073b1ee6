/*
 * Keeps accounts, tokens, sessions, boards and media records in one SQLite database. The
 * constructor opens the file and brings its schema up to date before other calls can run. After
 * that, methods that touch the database take m_mutex, as they share one connection; the helpers
 * migrate, userWhere, dropStaleTokens and validOneTimeToken take no lock and rely on their caller.
 * Work that spans several statements runs in a SqliteTransaction, so leaving early or throwing
 * undoes it. Tokens are looked up by digest, and times are passed in by the caller, in
 * milliseconds or, for board revisions, microseconds.
 */
#include "store.h"

#include <algorithm>

#include "crypto.h"
#include "email_address.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kivoru::server {

namespace {

// The schema this code reads and writes, kept in the file as user_version. Raise it together with
// a new step in migrate, or existing stores will not get the change.
constexpr int schemaVersion = 4;

// Spent or expired tokens stay this long (for diagnosis), then go.
constexpr std::int64_t staleTokenKeepMs = 24LL * 3600 * 1000;

// These texts are stored, and the CHECK on one_time_tokens.purpose lists the same two, so changing
// one needs a migration.
const char *purposeName(OneTimePurpose purpose)
{
    return purpose == OneTimePurpose::verifyEmail ? "verify_email" : "reset_password";
}

// The store file is made readable by its owner only before SQLite opens it (its -wal and -shm
// take its permissions); a file of an earlier version loses what others may do with it.
std::filesystem::path privateFile(const std::filesystem::path &file)
{
    // The mode counts only for a file created here; an existing one is handled by the fstat check
    // below.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        struct stat info {};
        // Only the owner's bits are kept: 0644 becomes 0600.
        if (::fstat(fd, &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            ::fchmod(fd, info.st_mode & S_IRWXU);
        }
        ::close(fd);
    }
    // Side files left by an earlier run keep their old permissions, so they are narrowed as well.
    // The error code is ignored because they are often not there.
    for (const char *suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        std::error_code error;
        std::filesystem::permissions(side, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                     std::filesystem::perm_options::remove, error);
    }
    return file;
}

// readUser takes these by position, so the order here and there must change together, as must the
// joined queries in redeemExchangeToken and validOneTimeToken that spell the columns out.
constexpr const char *userColumns = "id, email, password_hash, role, verified, token_version, created_at, "
                                    "failed_sign_ins, last_failed_sign_in_ms";
constexpr const char *sessionColumns = "id, user_id, generation, created_at_ms, renewed_at_ms, revoked_at_ms";

// The parameter first is the position of the id column. redeemExchangeToken passes 1, because its
// query puts the token's own version in column 0.
UserRecord readUser(const SqliteStatement &row, int first = 0)
{
    UserRecord user;
    user.id = row.text(first);
    user.email = row.text(first + 1);
    user.passwordHash = row.text(first + 2);
    user.role = row.text(first + 3);
    user.verified = row.integer(first + 4) != 0;
    user.tokenVersion = row.integer(first + 5);
    user.createdAt = row.integer(first + 6);
    user.failedSignIns = static_cast<int>(row.integer(first + 7));
    user.lastFailedSignInMs = row.integer(first + 8);
    return user;
}

// Seven columns, 0 to 6, so a payload selected after them is column 7 in readBoard. A new column
// here moves it.
constexpr const char *boardColumns = "id, owner_id, author_id, name, sort_order, client_updated_at_us, deleted_at_us";

// The columns of boardColumns, then the payload when it was selected.
BoardRecord readBoard(const SqliteStatement &row, bool withPayload)
{
    BoardRecord board;
    board.id = row.text(0);
    board.ownerId = row.text(1);
    if (!row.isNull(2)) {
        board.authorId = row.text(2);
    }
    board.name = row.text(3);
    board.sortOrder = row.integer(4);
    board.clientUpdatedAtUs = row.integer(5);
    if (!row.isNull(6)) {
        board.deletedAtUs = row.integer(6);
    }
    if (withPayload) {
        board.payload = row.text(7);
    }
    return board;
}

SessionRecord readSession(const SqliteStatement &row)
{
    SessionRecord session;
    session.id = row.text(0);
    session.userId = row.text(1);
    session.generation = row.integer(2);
    session.createdAtMs = row.integer(3);
    session.renewedAtMs = row.integer(4);
    session.revoked = !row.isNull(5);
    return session;
}

} // namespace

Store::Store(const std::filesystem::path &file) : m_db(privateFile(file))
{
    // SQLite leaves foreign keys off by default and the setting belongs to the connection, so it
    // is needed at each opening; without it the ON DELETE CASCADE rules do nothing. It has no
    // effect inside a transaction, so it stays ahead of them.
    m_db.execute("PRAGMA foreign_keys = ON");
    m_db.execute("PRAGMA journal_mode = WAL");
    // The query lives inside the lambda, so it is finalised before the schema transactions below
    // begin.
    const auto version = [&] {
        SqliteStatement query(m_db, "PRAGMA user_version");
        query.step();
        return query.integer(0);
    }();
    // Refuse a store from a later schema, since this code does not know what its tables mean.
    if (version > schemaVersion) {
        throw std::runtime_error("the store " + file.string() + " was made by a newer kivoru-server (schema " +
                                 std::to_string(version) + ")");
    }
    // A database just created reports version 0. It gets the version 1 tables here and then takes
    // the same migration steps as an old store, so both end with the same schema. The version is
    // set inside the transaction, so a failure leaves an empty store that the next start sets up
    // again.
    if (version == 0) {
        SqliteTransaction transaction(m_db);
        m_db.execute(R"sql(
CREATE TABLE users (
    id TEXT PRIMARY KEY NOT NULL,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'USER' CHECK (role IN ('USER', 'ADMIN')),
    verified INTEGER NOT NULL DEFAULT 0,
    token_version INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    last_login_at INTEGER
);
CREATE TABLE exchange_tokens (
    token_hash BLOB PRIMARY KEY NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    token_version INTEGER NOT NULL,
    created_at_ms INTEGER NOT NULL,
    expires_at_ms INTEGER NOT NULL,
    used_at_ms INTEGER
);
CREATE INDEX exchange_tokens_user ON exchange_tokens(user_id);
CREATE TABLE one_time_tokens (
    token_hash BLOB PRIMARY KEY NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    purpose TEXT NOT NULL CHECK (purpose IN ('verify_email', 'reset_password')),
    created_at_ms INTEGER NOT NULL,
    expires_at_ms INTEGER NOT NULL,
    used_at_ms INTEGER
);
CREATE INDEX one_time_tokens_user ON one_time_tokens(user_id);
PRAGMA user_version = 1;
)sql");
        transaction.commit();
    }
    if (version < schemaVersion) {
        // A new store counts as version 1 by now, so it runs the steps for 2, 3 and 4; a store at
        // version 2 runs only those for 3 and 4.
        migrate(version == 0 ? 1 : version);
    }
}

// Runs each step above fromVersion in ascending order, all in one transaction: a failure in a late
// step also undoes the earlier ones, and the next start tries again from the same version. Steps
// that have run on real stores must stay as they are; changes go into a new step.
void Store::migrate(int fromVersion)
{
    SqliteTransaction transaction(m_db);
    if (fromVersion < 2) {
        m_db.execute(R"sql(
ALTER TABLE users ADD COLUMN failed_sign_ins INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN last_failed_sign_in_ms INTEGER NOT NULL DEFAULT 0;
CREATE TABLE sessions (
    id TEXT PRIMARY KEY NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    generation INTEGER NOT NULL,
    created_at_ms INTEGER NOT NULL,
    renewed_at_ms INTEGER NOT NULL,
    revoked_at_ms INTEGER,
    legacy_token_hash BLOB UNIQUE
);
CREATE INDEX sessions_user ON sessions(user_id);
)sql");
        // Addresses were stored lower-cased in ASCII only; now they are compared case-folded in
        // NFC. An address whose new form another account holds already keeps its old form.
        std::vector<std::pair<std::string, std::string>> renamed;
        {
            // The new addresses are collected first and written after this query has ended, so
            // that the table is not changed while it is being read.
            SqliteStatement users(m_db, "SELECT id, email FROM users");
            while (users.step()) {
                const std::string email = users.text(1);
                const std::string normal = normaliseEmail(email);
                if (normal != email) {
                    renamed.emplace_back(users.text(0), normal);
                }
            }
        }
        for (const auto &[id, email] : renamed) {
            // OR IGNORE skips a row whose new address would break the UNIQUE rule, instead of
            // failing the whole migration.
            SqliteStatement update(m_db, "UPDATE OR IGNORE users SET email = ? WHERE id = ?");
            update.bind(1, email).bind(2, id).run();
        }
    }
    if (fromVersion < 3) {
        // An id belongs to one account: the first to push it.
        m_db.execute(R"sql(
CREATE TABLE boards (
    id TEXT PRIMARY KEY NOT NULL,
    owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    author_id TEXT,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL,
    payload TEXT NOT NULL,
    client_updated_at_us INTEGER NOT NULL,
    deleted_at_us INTEGER,
    stored_at_ms INTEGER NOT NULL
);
CREATE INDEX boards_owner ON boards(owner_id);
CREATE TABLE media (
    id TEXT PRIMARY KEY NOT NULL,
    owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    content_type TEXT NOT NULL,
    size INTEGER NOT NULL,
    stored_at_ms INTEGER NOT NULL
);
CREATE INDEX media_owner ON media(owner_id);
)sql");
    }
    if (fromVersion < 4) {
        // The starter boards this server shipped: their revision as written, to tell them from
        // an administrator's later change; and the version of the set.
        m_db.execute(R"sql(
CREATE TABLE IF NOT EXISTS shipped_boards (
    id TEXT PRIMARY KEY NOT NULL,
    client_updated_at_us INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS starter_set (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    version INTEGER NOT NULL
);
)sql");
    }
    m_db.execute("PRAGMA user_version = " + std::to_string(schemaVersion));
    transaction.commit();
}

// Returns nothing when the email is taken. The UNIQUE column decides that within the insert
// itself, so no separate lookup is needed that another writer could get ahead of.
std::optional<UserRecord> Store::createUser(const std::string &email, const std::string &passwordHash,
                                            const std::string &role, bool verified, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    UserRecord user;
    user.id = newUuid();
    user.email = email;
    user.passwordHash = passwordHash;
    user.role = role;
    user.verified = verified;
    user.createdAt = now;
    SqliteStatement insert(m_db, "INSERT INTO users (id, email, password_hash, role, verified, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(email) DO NOTHING");
    insert.bind(1, user.id).bind(2, email).bind(3, passwordHash).bind(4, role);
    insert.bind(5, std::int64_t{verified ? 1 : 0}).bind(6, now);
    insert.run();
    // An insert skipped by DO NOTHING counts no changed rows, which is how a taken address shows.
    if (m_db.changes() == 0) {
        return std::nullopt;
    }
    return user;
}

// The column name becomes part of the SQL, so it must be a fixed name from the code and never
// input; only the value is bound. The caller holds m_mutex.
std::optional<UserRecord> Store::userWhere(const char *column, const std::string &value)
{
    SqliteStatement query(m_db, std::string("SELECT ") + userColumns + " FROM users WHERE " + column + " = ?");
    query.bind(1, value);
    if (!query.step()) {
        return std::nullopt;
    }
    return readUser(query);
}

// The comparison is exact, so the address must be given in the same form in which it was stored.
std::optional<UserRecord> Store::userByEmail(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    return userWhere("email", email);
}

std::optional<UserRecord> Store::userById(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    return userWhere("id", id);
}

// Includes the built-in accounts once ensureBuiltinPatients has added them.
std::int64_t Store::userCount()
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT COUNT(*) FROM users");
    query.step();
    return query.integer(0);
}

void Store::recordLogin(const std::string &userId, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement update(m_db, "UPDATE users SET last_login_at = ? WHERE id = ?");
    update.bind(1, now).bind(2, userId).run();
}

// Only ever raises a role: an address without an account is passed over, and an admin who is not
// in the list stays one.
void Store::promoteAdmins(const std::vector<std::string> &emails)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    for (const auto &email : emails) {
        SqliteStatement update(m_db, "UPDATE users SET role = 'ADMIN' WHERE email = ?");
        update.bind(1, email).run();
    }
    transaction.commit();
}

namespace {

// These form the ids of the built-in accounts, for example "builtin-he", and the boards of the
// starter set are owned by those ids.
constexpr const char *builtinLanguages[] = {"he", "ar", "en"};

} // namespace

// Maps "he" to "builtin-he". Any other text than the three known languages gives nothing, so a
// caller must check before using the id.
std::optional<std::string> Store::builtinPatientId(std::string_view language)
{
    for (const char *known : builtinLanguages) {
        if (language == known) {
            return std::string("builtin-") + known;
        }
    }
    return std::nullopt;
}

bool Store::isBuiltinPatient(std::string_view userId)
{
    for (const char *known : builtinLanguages) {
        if (userId == std::string("builtin-") + known) {
            return true;
        }
    }
    return false;
}

// Can run at every start: an account that exists already makes the insert do nothing, and its row
// stays unchanged.
void Store::ensureBuiltinPatients(std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    for (const char *language : builtinLanguages) {
        const std::string id = std::string("builtin-") + language;
        // An empty password hash matches no password.
        SqliteStatement insert(m_db, "INSERT INTO users (id, email, password_hash, role, verified, created_at) "
                                     "VALUES (?, ?, '', 'USER', 1, ?) ON CONFLICT DO NOTHING");
        // The email column must be filled and unique, so each account gets an address under
        // .invalid, a reserved top-level domain that cannot receive mail.
        insert.bind(1, id).bind(2, id + "@builtin.invalid").bind(3, now).run();
    }
    transaction.commit();
}

// Brings the stored starter boards in line with a newer set without overwriting what was changed
// since. A board counts as untouched when its stored revision still equals the one noted in
// shipped_boards. The first loop writes new and untouched boards and keeps the others; the second
// marks untouched boards that left the set as deleted. The new version is saved in the same
// transaction, so a failed install is repeated in full next time.
Store::StarterInstall Store::installStarterSet(std::int64_t version, const std::vector<BoardRecord> &boards,
                                               std::int64_t nowUs, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    StarterInstall outcome;
    {
        SqliteStatement query(m_db, "SELECT version FROM starter_set WHERE id = 1");
        // Only a higher version installs: with 3 stored, sets 2 and 3 change nothing and the
        // outcome keeps installed unset.
        if (query.step() && query.integer(0) >= version) {
            return outcome;
        }
    }
    outcome.installed = true;
    // The stored owner and revision of a board, and the revision it was shipped with.
    const auto storedOf = [&](const std::string &id) -> std::optional<std::pair<std::string, std::int64_t>> {
        SqliteStatement query(m_db, "SELECT owner_id, client_updated_at_us FROM boards WHERE id = ?");
        query.bind(1, id);
        if (!query.step()) {
            return std::nullopt;
        }
        return std::make_pair(query.text(0), query.integer(1));
    };
    const auto shippedOf = [&](const std::string &id) -> std::optional<std::int64_t> {
        SqliteStatement query(m_db, "SELECT client_updated_at_us FROM shipped_boards WHERE id = ?");
        query.bind(1, id);
        if (!query.step()) {
            return std::nullopt;
        }
        return query.integer(0);
    };
    const auto recordShipped = [&](const std::string &id) {
        SqliteStatement write(m_db,
                              "INSERT INTO shipped_boards (id, client_updated_at_us) VALUES (?, ?) "
                              "ON CONFLICT(id) DO UPDATE SET client_updated_at_us = excluded.client_updated_at_us");
        write.bind(1, id).bind(2, nowUs).run();
    };
    std::vector<std::string> inThisSet;
    for (const auto &board : boards) {
        inThisSet.push_back(board.id);
        const auto stored = storedOf(board.id);
        // Kept when the id belongs to another account, was never shipped, or was changed since. A
        // board shipped at revision 1000 and then pushed at 2000 differs from its noted 1000 and
        // stays as it is. A deletion pushed by an administrator also carries a new revision, so
        // the board does not come back. A missing shipped revision is unequal to any stored one.
        if (stored && (stored->first != board.ownerId || shippedOf(board.id) != stored->second)) {
            ++outcome.kept;
            continue;
        }
        // The update part leaves owner_id out because the check above let only a board of the same
        // owner through.
        SqliteStatement write(m_db, "INSERT INTO boards (id, owner_id, author_id, name, sort_order, payload, "
                                    "client_updated_at_us, deleted_at_us, stored_at_ms) "
                                    "VALUES (?, ?, NULL, ?, ?, ?, ?, NULL, ?) ON CONFLICT(id) DO UPDATE SET "
                                    "author_id = NULL, name = excluded.name, sort_order = excluded.sort_order, "
                                    "payload = excluded.payload, client_updated_at_us = excluded.client_updated_at_us, "
                                    "deleted_at_us = NULL, stored_at_ms = excluded.stored_at_ms");
        write.bind(1, board.id).bind(2, board.ownerId).bind(3, board.name).bind(4, board.sortOrder);
        // The time of the install becomes the revision, not the one in the board's file.
        // recordShipped notes the same nowUs; if the two differed, the next set would take the
        // board for a changed one.
        write.bind(5, board.payload).bind(6, nowUs).bind(7, nowMs).run();
        recordShipped(board.id);
        ++outcome.written;
    }
    // Read in full first, because the loop below deletes from the same table. It also holds the
    // boards just written, which the loop skips.
    std::vector<std::pair<std::string, std::int64_t>> earlier;
    {
        SqliteStatement query(m_db, "SELECT id, client_updated_at_us FROM shipped_boards");
        while (query.step()) {
            earlier.emplace_back(query.text(0), query.integer(1));
        }
    }
    for (const auto &[id, shippedAt] : earlier) {
        if (std::find(inThisSet.begin(), inThisSet.end(), id) != inThisSet.end()) {
            continue;
        }
        const auto stored = storedOf(id);
        // Marked as deleted, not erased: the row stays with a new revision, so boardsOf still
        // reports it and a push with an older revision is refused as serverNewer.
        if (stored && stored->second == shippedAt) {
            SqliteStatement remove(m_db, "UPDATE boards SET deleted_at_us = ?, client_updated_at_us = ?, "
                                         "stored_at_ms = ? WHERE id = ?");
            remove.bind(1, nowUs).bind(2, nowUs).bind(3, nowMs).bind(4, id).run();
            ++outcome.removed;
        }
        // Forgotten even when the board was changed and therefore stays, so later sets no longer
        // consider it for removal.
        SqliteStatement forget(m_db, "DELETE FROM shipped_boards WHERE id = ?");
        forget.bind(1, id).run();
    }
    // The table can hold only the row with id 1, so this inserts it the first time and replaces
    // its version afterwards.
    SqliteStatement setVersion(m_db, "INSERT INTO starter_set (id, version) VALUES (1, ?) "
                                     "ON CONFLICT(id) DO UPDATE SET version = excluded.version");
    setVersion.bind(1, version).run();
    transaction.commit();
    return outcome;
}

// The foreign keys take the account's tokens, sessions, boards and media records along. After this
// mediaIdsOf finds nothing for the account, so ask for the ids before if they are needed. The
// result is false for an unknown id.
bool Store::deleteUser(const std::string &userId)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement remove(m_db, "DELETE FROM users WHERE id = ?");
    remove.bind(1, userId).run();
    return m_db.changes() > 0;
}

// Goes by expiry alone, so a spent token also stays until 24 hours (86400000 ms) after it would
// have expired. The caller holds the lock and an open transaction.
void Store::dropStaleTokens(std::int64_t nowMs)
{
    const std::int64_t before = nowMs - staleTokenKeepMs;
    SqliteStatement exchange(m_db, "DELETE FROM exchange_tokens WHERE expires_at_ms < ?");
    exchange.bind(1, before).run();
    SqliteStatement oneTime(m_db, "DELETE FROM one_time_tokens WHERE expires_at_ms < ?");
    oneTime.bind(1, before).run();
}

// Stores the account's token version along with the digest, so that redeemExchangeToken can tell
// whether it has changed since. Old tokens are cleared on the way, which keeps the table from
// growing without a separate job. A digest that exists already breaks the primary key and throws.
void Store::addExchangeToken(const std::vector<unsigned char> &digest, const std::string &userId,
                             std::int64_t tokenVersion, std::int64_t expiresAtMs, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    dropStaleTokens(nowMs);
    SqliteStatement insert(m_db, "INSERT INTO exchange_tokens (token_hash, user_id, token_version, "
                                 "created_at_ms, expires_at_ms) VALUES (?, ?, ?, ?, ?)");
    insert.bind(1, digest).bind(2, userId).bind(3, tokenVersion).bind(4, nowMs).bind(5, expiresAtMs);
    insert.run();
    transaction.commit();
}

// Spends the token and returns its account, or nothing when the token is unknown, used, expired or
// from before a password reset.
std::optional<UserRecord> Store::redeemExchangeToken(const std::vector<unsigned char> &digest, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    // The check and the spending are one UPDATE, so of two calls with the same token only one
    // changes a row. A token whose expiry equals nowMs is already expired.
    SqliteStatement spend(m_db, "UPDATE exchange_tokens SET used_at_ms = ? WHERE token_hash = ? AND "
                                "used_at_ms IS NULL AND expires_at_ms > ?");
    spend.bind(1, nowMs).bind(2, digest).bind(3, nowMs).run();
    if (m_db.changes() == 0) {
        transaction.commit();
        return std::nullopt;
    }
    SqliteStatement query(m_db, std::string("SELECT t.token_version, ") +
                                    "u.id, u.email, u.password_hash, u.role, u.verified, "
                                    "u.token_version, u.created_at, u.failed_sign_ins, "
                                    "u.last_failed_sign_in_ms FROM exchange_tokens t JOIN "
                                    "users u ON u.id = t.user_id WHERE t.token_hash = ?");
    query.bind(1, digest);
    std::optional<UserRecord> user;
    // Column 0 is the version when the token was issued, column 6 the account's present one.
    // resetPassword raises the latter, so a token issued at 2 fails once the account is at 3. It
    // is spent all the same, since the commit below follows either way.
    if (query.step() && query.integer(0) == query.integer(6)) {
        user = readUser(query, 1);
    }
    transaction.commit();
    return user;
}

// Adds one and reads the new count in the same statement, so no failure is lost between reading
// and writing. An unknown account gives 0.
int Store::recordFailedSignIn(const std::string &userId, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement update(m_db, "UPDATE users SET failed_sign_ins = failed_sign_ins + 1, "
                                 "last_failed_sign_in_ms = ? WHERE id = ? RETURNING failed_sign_ins");
    update.bind(1, nowMs).bind(2, userId);
    const int count = update.step() ? static_cast<int>(update.integer(0)) : 0;
    // The row has been read but the statement is not finished. Stepping to its end completes the
    // write here, where an error is thrown; the destructor would drop it silently.
    update.run();
    return count;
}

// Resets only the count; the time of the last failure stays.
void Store::clearFailedSignIns(const std::string &userId)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement update(m_db, "UPDATE users SET failed_sign_ins = 0 WHERE id = ?");
    update.bind(1, userId).run();
}

// Starts a session at generation 0. With a legacy digest, the first call creates the session and
// later calls with the same digest get that one back, so a client that repeats its request does
// not end up with two. Without one, pass a null pointer and a new session is made each time.
SessionRecord Store::createSession(const std::string &userId, std::int64_t nowMs, std::int64_t staleBeforeMs,
                                   const std::vector<unsigned char> *legacyDigest)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    // Removes sessions not renewed since staleBeforeMs and those revoked over a day ago. For a
    // live session revoked_at_ms is NULL, and a comparison with NULL is not true, so the second
    // condition leaves it alone.
    SqliteStatement stale(m_db, "DELETE FROM sessions WHERE renewed_at_ms < ? OR revoked_at_ms < ?");
    stale.bind(1, staleBeforeMs).bind(2, nowMs - staleTokenKeepMs).run();
    // NULLs do not conflict in a UNIQUE column, so sessions without a legacy digest never meet the
    // conflict rule.
    SqliteStatement insert(m_db, "INSERT INTO sessions (id, user_id, generation, created_at_ms, renewed_at_ms, "
                                 "legacy_token_hash) VALUES (?, ?, 0, ?, ?, ?) "
                                 "ON CONFLICT(legacy_token_hash) DO NOTHING");
    const std::string id = newUuid();
    insert.bind(1, id).bind(2, userId).bind(3, nowMs).bind(4, nowMs);
    if (legacyDigest) {
        insert.bind(5, *legacyDigest);
    } else {
        insert.bindNull(5);
    }
    insert.run();
    // Read this right after the insert, since any later write would replace the count.
    const bool inserted = m_db.changes() > 0;
    SqliteStatement query(m_db, std::string("SELECT ") + sessionColumns + " FROM sessions WHERE " +
                                    (inserted ? "id = ?" : "legacy_token_hash = ?"));
    if (inserted) {
        query.bind(1, id);
    } else {
        // Reached only after a conflict, which needs a digest, so the pointer is not null here.
        query.bind(1, *legacyDigest);
    }
    if (!query.step()) {
        throw std::runtime_error("a new session cannot be read back");
    }
    SessionRecord session = readSession(query);
    transaction.commit();
    return session;
}

// Revoked sessions are returned too, so the caller has to look at the revoked field.
std::optional<SessionRecord> Store::session(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, std::string("SELECT ") + sessionColumns + " FROM sessions WHERE id = ?");
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return readSession(query);
}

// Finds the session that createSession tied to this digest. Like session, it also returns a
// revoked one.
std::optional<SessionRecord> Store::sessionOfLegacyToken(const std::vector<unsigned char> &digest)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, std::string("SELECT ") + sessionColumns + " FROM sessions WHERE legacy_token_hash = ?");
    query.bind(1, digest);
    if (!query.step()) {
        return std::nullopt;
    }
    return readSession(query);
}

// Moves a session on by one generation when the presented number is the current one. At generation
// 5, presenting 5 gives renewed and 6. Presenting 5 again within graceMs gives replayed and 6, as
// when the first answer was lost. Presenting 5 later, or any other number, revokes the session and
// gives reused. An unknown or already revoked session is refused. The second value is meaningful
// only for renewed and replayed.
std::pair<Renewal, std::int64_t> Store::renewSession(const std::string &id, std::int64_t presented, std::int64_t nowMs,
                                                     std::int64_t graceMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    SqliteStatement query(m_db, std::string("SELECT ") + sessionColumns + " FROM sessions WHERE id = ?");
    query.bind(1, id);
    if (!query.step()) {
        return {Renewal::refused, 0};
    }
    const SessionRecord session = readSession(query);
    if (session.revoked) {
        return {Renewal::refused, 0};
    }
    if (presented == session.generation) {
        SqliteStatement update(m_db, "UPDATE sessions SET generation = generation + 1, renewed_at_ms = ? "
                                     "WHERE id = ?");
        update.bind(1, nowMs).bind(2, id).run();
        transaction.commit();
        // The record was read before the update, so one is added to match the stored row.
        return {Renewal::renewed, session.generation + 1};
    }
    // Nothing is written for a replay. As renewed_at_ms stays the same, repeated replays do not
    // extend the grace period. A difference of exactly graceMs still counts.
    if (presented == session.generation - 1 && nowMs - session.renewedAtMs <= graceMs) {
        return {Renewal::replayed, session.generation};
    }
    // An old number shown after the grace period means that two holders use the same session, so
    // it ends for both.
    SqliteStatement revoke(m_db, "UPDATE sessions SET revoked_at_ms = ? WHERE id = ?");
    revoke.bind(1, nowMs).bind(2, id).run();
    // Needed although the renewal failed: returning without it would roll the revocation back.
    transaction.commit();
    return {Renewal::reused, 0};
}

// Only a live session is changed, so a second call keeps the first time, from which createSession
// counts the day until removal.
void Store::revokeSession(const std::string &id, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement revoke(m_db, "UPDATE sessions SET revoked_at_ms = ? WHERE id = ? AND revoked_at_ms IS NULL");
    revoke.bind(1, nowMs).bind(2, id).run();
}

void Store::addOneTimeToken(const std::vector<unsigned char> &digest, const std::string &userId, OneTimePurpose purpose,
                            std::int64_t expiresAtMs, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    dropStaleTokens(nowMs);
    // A new reset token spends the account's earlier unused ones, so only the latest works. Email
    // tokens are not touched, and several can be valid together.
    if (purpose == OneTimePurpose::resetPassword) {
        SqliteStatement spend(m_db, "UPDATE one_time_tokens SET used_at_ms = ? WHERE user_id = ? AND "
                                    "purpose = 'reset_password' AND used_at_ms IS NULL");
        spend.bind(1, nowMs).bind(2, userId).run();
    }
    SqliteStatement insert(m_db, "INSERT INTO one_time_tokens (token_hash, user_id, purpose, "
                                 "created_at_ms, expires_at_ms) VALUES (?, ?, ?, ?, ?)");
    insert.bind(1, digest).bind(2, userId).bind(3, std::string_view(purposeName(purpose)));
    insert.bind(4, nowMs).bind(5, expiresAtMs).run();
    transaction.commit();
}

// Finds the account of a token that is unused, not expired and issued for this purpose; a token
// for verifying an email is not found when asked for as a reset token. It does not spend the
// token, and the caller holds m_mutex.
std::optional<UserRecord> Store::validOneTimeToken(const std::vector<unsigned char> &digest, OneTimePurpose purpose,
                                                   std::int64_t nowMs)
{
    SqliteStatement query(m_db, std::string("SELECT u.id, u.email, u.password_hash, u.role, "
                                            "u.verified, u.token_version, u.created_at, u.failed_sign_ins, "
                                            "u.last_failed_sign_in_ms FROM "
                                            "one_time_tokens t JOIN users u ON u.id = t.user_id "
                                            "WHERE t.token_hash = ? AND t.purpose = ? AND "
                                            "t.used_at_ms IS NULL AND t.expires_at_ms > ?"));
    query.bind(1, digest).bind(2, std::string_view(purposeName(purpose))).bind(3, nowMs);
    if (!query.step()) {
        return std::nullopt;
    }
    return readUser(query);
}

// Tells whether a token would work now without using it up. The answer can be out of date by the
// time the token is used, so verifyEmail and resetPassword check again themselves.
std::optional<UserRecord> Store::peekOneTimeToken(const std::vector<unsigned char> &digest, OneTimePurpose purpose,
                                                  std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    return validOneTimeToken(digest, purpose, nowMs);
}

std::optional<UserRecord> Store::verifyEmail(const std::vector<unsigned char> &digest, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    auto user = validOneTimeToken(digest, OneTimePurpose::verifyEmail, nowMs);
    if (!user) {
        return std::nullopt;
    }
    // Spent in the same transaction that marks the account, so a failure cannot use up the token
    // and leave the address unverified.
    SqliteStatement spend(m_db, "UPDATE one_time_tokens SET used_at_ms = ? WHERE token_hash = ?");
    spend.bind(1, nowMs).bind(2, digest).run();
    SqliteStatement verify(m_db, "UPDATE users SET verified = 1 WHERE id = ?");
    verify.bind(1, user->id).run();
    transaction.commit();
    // The record was read before the update, so it is brought up to date by hand.
    user->verified = true;
    return user;
}

// Sets the new password and ends everything that rested on the old one, all in one transaction.
// Returns nothing, with no change made, when the token does not hold. The hash must be ready
// beforehand, as it is stored as given.
std::optional<UserRecord> Store::resetPassword(const std::vector<unsigned char> &digest,
                                               const std::string &passwordHash, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    auto user = validOneTimeToken(digest, OneTimePurpose::resetPassword, nowMs);
    if (!user) {
        return std::nullopt;
    }
    // Raising token_version makes redeemExchangeToken refuse the exchange tokens issued earlier.
    // Clearing the failures lets the account start afresh.
    SqliteStatement update(m_db, "UPDATE users SET password_hash = ?, token_version = token_version + 1, "
                                 "failed_sign_ins = 0 WHERE id = ?");
    update.bind(1, passwordHash).bind(2, user->id).run();
    // Sessions are not tied to token_version, so they are revoked separately. Those revoked before
    // keep their time.
    SqliteStatement revoke(m_db, "UPDATE sessions SET revoked_at_ms = ? WHERE user_id = ? AND revoked_at_ms IS NULL");
    revoke.bind(1, nowMs).bind(2, user->id).run();
    // Goes by account, not by digest, so the token just used and any other open reset token are
    // spent together.
    SqliteStatement spend(m_db, "UPDATE one_time_tokens SET used_at_ms = ? WHERE user_id = ? AND "
                                "purpose = 'reset_password' AND used_at_ms IS NULL");
    spend.bind(1, nowMs).bind(2, user->id).run();
    transaction.commit();
    // Repeat the three changes on the record, which still holds the values from before.
    user->passwordHash = passwordHash;
    user->tokenVersion += 1;
    user->failedSignIns = 0;
    return user;
}

// Stores boards by the rule that the latest revision wins, and returns one outcome for each board
// in the order given. A conflict or an older revision skips just that board, while an exception
// undoes the whole batch. The stored row is read anew for each board, so a second entry with the
// same id is compared with the first.
std::vector<BoardPush> Store::pushBoards(const std::vector<BoardRecord> &boards, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    std::vector<BoardPush> outcomes;
    outcomes.reserve(boards.size());
    for (const auto &board : boards) {
        std::optional<std::pair<std::string, std::int64_t>> stored;
        {
            SqliteStatement query(m_db, "SELECT owner_id, client_updated_at_us FROM boards WHERE id = ?");
            query.bind(1, board.id);
            if (query.step()) {
                stored.emplace(query.text(0), query.integer(1));
            }
        }
        // Checked before the revision, so a foreign id is reported as a conflict however new the
        // push is.
        if (stored && stored->first != board.ownerId) {
            outcomes.push_back(BoardPush::conflict);
            continue;
        }
        // An equal revision is written again, so a repeated push succeeds: with 2000 stored, 1999
        // is refused and 2000 is accepted.
        if (stored && stored->second > board.clientUpdatedAtUs) {
            outcomes.push_back(BoardPush::serverNewer);
            continue;
        }
        // The deletion time is replaced as well, so a newer push without one brings a deleted
        // board back.
        SqliteStatement write(m_db, "INSERT INTO boards (id, owner_id, author_id, name, sort_order, payload, "
                                    "client_updated_at_us, deleted_at_us, stored_at_ms) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                                    "author_id = excluded.author_id, name = excluded.name, "
                                    "sort_order = excluded.sort_order, payload = excluded.payload, "
                                    "client_updated_at_us = excluded.client_updated_at_us, "
                                    "deleted_at_us = excluded.deleted_at_us, stored_at_ms = excluded.stored_at_ms");
        write.bind(1, board.id).bind(2, board.ownerId);
        if (board.authorId) {
            write.bind(3, *board.authorId);
        } else {
            write.bindNull(3);
        }
        write.bind(4, board.name).bind(5, board.sortOrder).bind(6, board.payload).bind(7, board.clientUpdatedAtUs);
        if (board.deletedAtUs) {
            write.bind(8, *board.deletedAtUs);
        } else {
            write.bindNull(8);
        }
        write.bind(9, nowMs).run();
        // Deletion is tested first, so a deleted board is reported as such even when the id was
        // not stored before.
        outcomes.push_back(board.deletedAtUs ? BoardPush::deleted : stored ? BoardPush::updated : BoardPush::created);
    }
    transaction.commit();
    return outcomes;
}

// Includes deleted boards, recognisable by deletedAtUs, and leaves the payload out. The id settles
// the order among equal sort numbers.
std::vector<BoardRecord> Store::boardsOf(const std::string &ownerId)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, std::string("SELECT ") + boardColumns +
                                    " FROM boards WHERE owner_id = ? ORDER BY sort_order, id");
    query.bind(1, ownerId);
    std::vector<BoardRecord> boards;
    while (query.step()) {
        boards.push_back(readBoard(query, false));
    }
    return boards;
}

// Adds the payload after the shared columns, where readBoard expects it. A deleted board is
// returned too, and the owner is not checked here.
std::optional<BoardRecord> Store::board(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, std::string("SELECT ") + boardColumns + ", payload FROM boards WHERE id = ?");
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return readBoard(query, true);
}

// Records a media id for its owner, or refreshes the record when the same owner sends it again. If
// the id belongs to another account, the WHERE of the update does not match, no row changes and
// the result is false. Deciding this in one statement leaves no gap between check and claim.
bool Store::claimMedia(const MediaRecord &media, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement claim(m_db, "INSERT INTO media (id, owner_id, content_type, size, stored_at_ms) "
                                "VALUES (?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                                "content_type = excluded.content_type, size = excluded.size, "
                                "stored_at_ms = excluded.stored_at_ms WHERE owner_id = excluded.owner_id");
    claim.bind(1, media.id).bind(2, media.ownerId).bind(3, media.contentType).bind(4, media.size).bind(5, nowMs);
    claim.run();
    return m_db.changes() > 0;
}

std::optional<MediaRecord> Store::media(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT id, owner_id, content_type, size FROM media WHERE id = ?");
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return MediaRecord{query.text(0), query.text(1), query.text(2), query.integer(3)};
}

// Removes only the record in this table, after which the id can be claimed by any account. An
// unknown id changes nothing.
void Store::forgetMedia(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement remove(m_db, "DELETE FROM media WHERE id = ?");
    remove.bind(1, id).run();
}

// The order of the ids is not defined, and an account without media gives an empty list.
std::vector<std::string> Store::mediaIdsOf(const std::string &ownerId)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT id FROM media WHERE owner_id = ?");
    query.bind(1, ownerId);
    std::vector<std::string> ids;
    while (query.step()) {
        ids.push_back(query.text(0));
    }
    return ids;
}

} // namespace kivoru::server
