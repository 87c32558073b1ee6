#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivoru::server {

// Initialises libsodium once; throws std::runtime_error when it cannot.
void initialiseCrypto();

std::string base64UrlEncode(std::string_view bytes);
// Strict Base64url without padding; nothing for any other text.
std::optional<std::string> base64UrlDecode(std::string_view text);

// A new random token: 32 random bytes as Base64url (43 characters).
std::string newRandomToken();
// A random (version 4) UUID in its lower-case text form.
std::string newUuid();
// SHA-256 of a text: the form in which one-time tokens are stored.
std::vector<unsigned char> tokenDigest(std::string_view token);

bool constantTimeEqual(std::string_view a, std::string_view b);

// Argon2id password hashes (crypto_pwhash_str). Throws std::runtime_error when out of memory.
// memoryBytes 0: 64 MiB, or the minimum when fast.
std::string hashPassword(std::string_view password, bool fast, std::size_t memoryBytes = 0);
bool verifyPassword(const std::string &hash, std::string_view password);

// The server's 32-byte HMAC-SHA256 key, kept in a file of its own (mode 0600).
class SigningKey {
public:
    static constexpr std::size_t size = 32;
    // Reads the key from the file, or makes a new one there when the file does not exist.
    static SigningKey loadOrCreate(const std::filesystem::path &file);

    SigningKey(const SigningKey &) = default;
    ~SigningKey();

    // HMAC-SHA256 of the message under this key (32 raw bytes).
    std::string sign(std::string_view message) const;

private:
    SigningKey() = default;
    std::array<unsigned char, size> m_key{};
};

} // namespace kivoru::server
