/*
 * Turns libsodium's primitives into the tokens, digests, password hashes and signatures the server
 * works with. initialiseCrypto has to run before the rest, because libsodium expects sodium_init
 * first. The free functions keep no state; a SigningKey holds its key in memory, read from or
 * newly written to its file, and wipes it on destruction. Library and key file failures throw,
 * while malformed Base64url gives an empty optional and a wrong password gives false.
 */
#include "crypto.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kivoru::server {

void initialiseCrypto()
{
    // A repeated call returns 1, which is no failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

std::string base64UrlEncode(std::string_view bytes)
{
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The macro counts the terminating NUL as well: 32 bytes need 44, and the resize below cuts
    // that to 43.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                      variant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t length = 0;
    const char *end = nullptr;
    // With an end pointer given, decoding stops at the first foreign character and still succeeds,
    // so end must also be the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string newRandomToken()
{
    std::string bytes(32, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return base64UrlEncode(bytes);
}

std::string newUuid()
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Sets the version and variant bits: 0x9c in byte 6 becomes 0x4c, 0xff in byte 8 becomes 0xbf.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out += '-';
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

std::vector<unsigned char> tokenDigest(std::string_view token)
{
    std::vector<unsigned char> digest(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char *>(token.data()), token.size());
    return digest;
}

bool constantTimeEqual(std::string_view a, std::string_view b)
{
    // sodium_memcmp reads a.size() bytes from both, so the sizes must match first.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password, bool fast, std::size_t memoryBytes)
{
    // The result carries its salt and cost settings, so verifyPassword needs only this string, and
    // older hashes still verify after the limits change.
    char hash[crypto_pwhash_STRBYTES];
    const auto ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const std::size_t mem = memoryBytes != 0 ? memoryBytes
                            : fast           ? crypto_pwhash_MEMLIMIT_MIN
                                             : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(hash, password.data(), password.size(), ops, mem) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return hash;
}

bool verifyPassword(const std::string &hash, std::string_view password)
{
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

[[noreturn]] void keyFileError(const std::filesystem::path &file, const std::string &what)
{
    throw std::runtime_error("signing key " + file.string() + ": " + what);
}

} // namespace

SigningKey SigningKey::loadOrCreate(const std::filesystem::path &file)
{
    SigningKey key;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            keyFileError(file, std::strerror(errno));
        }
        if (info.st_size != static_cast<off_t>(size)) {
            ::close(fd);
            keyFileError(file, "holds " + std::to_string(info.st_size) + " bytes instead of " + std::to_string(size) +
                                   "; remove it to make a new key (every issued token then stops "
                                   "working)");
        }
        const ssize_t got = ::read(fd, key.m_key.data(), size);
        if ((info.st_mode & 077) != 0) {
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        }
        ::close(fd);
        if (got != static_cast<ssize_t>(size)) {
            keyFileError(file, "could not be read");
        }
        return key;
    }
    // Only a missing file leads to a new key; a permission error, say, must not replace the key
    // that issued tokens depend on.
    if (errno != ENOENT) {
        keyFileError(file, std::strerror(errno));
    }
    crypto_auth_hmacsha256_keygen(key.m_key.data());
    // O_EXCL makes this fail if another process has created the file since the first open, so its
    // key is not overwritten.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        keyFileError(file, std::string("cannot be created: ") + std::strerror(errno));
    }
    // fchmod sets the exact mode whatever the umask took away.
    const bool written = ::write(fd, key.m_key.data(), size) == static_cast<ssize_t>(size) &&
                         ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        // A partial file would fail the size check at the next start.
        std::filesystem::remove(file);
        keyFileError(file, "cannot be written");
    }
    return key;
}

SigningKey::~SigningKey()
{
    // Unlike a plain memset, this is not optimised away; each copy clears its own array.
    sodium_memzero(m_key.data(), m_key.size());
}

std::string SigningKey::sign(std::string_view message) const
{
    std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char *>(mac.data()),
                           reinterpret_cast<const unsigned char *>(message.data()), message.size(), m_key.data());
    return mac;
}

} // namespace kivoru::server
