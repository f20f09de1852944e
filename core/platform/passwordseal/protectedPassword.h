#pragma once
// The stored form of passwords kept in the login file and in update.ini: standard Base64 of a
// libsodium secretbox (24-byte nonce, then the sealed bytes) under a random 32-byte key that
// lives in a per-user key file (mode 0600) below the user's configuration folder. The key
// never leaves this unit; the password in clear is never written anywhere by it.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class EPasswordKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key file of the current user: $XDG_CONFIG_HOME (or $HOME/.config) + "/Velmora/password.key".
std::filesystem::path passwordKeyFile();

// The stored form of `clear` (UTF-8 bytes as given); an empty password stays empty. Creates the
// key file on first use. Raises EPasswordKeyError when the key cannot be read or created.
std::string protectPassword(std::string_view clear);
std::string protectPassword(std::string_view clear, const std::filesystem::path& keyFile);

// What a stored value turns out to be. A value that is valid Base64 of something the size of a
// sealed box but does not unseal (a lost or foreign key, a damaged value) is Unreadable: it is
// reported, never taken for a password. Anything else that does not unseal is a password an
// older version stored in clear.
enum class TStoredPasswordKind { Empty, Sealed, OlderClearText, Unreadable };
struct TStoredPassword {
    TStoredPasswordKind Kind = TStoredPasswordKind::Empty;
    std::string Clear;  // the password; empty unless Sealed or OlderClearText
};
TStoredPassword readStoredPassword(std::string_view stored);
TStoredPassword readStoredPassword(std::string_view stored, const std::filesystem::path& keyFile);

// readStoredPassword(...).Clear: the password in clear, empty for an unreadable value. Never raises.
std::string unprotectPassword(std::string_view stored);
std::string unprotectPassword(std::string_view stored, const std::filesystem::path& keyFile);

// True when `stored` unseals with the key: it need not be rewritten at the next save.
bool isProtectedPassword(std::string_view stored, const std::filesystem::path& keyFile);

}  // namespace platform
