/*
 * Seals passwords with libsodium under a key kept in a file, and reads stored values back.
 * protectPassword fetches the key, creating it on first use, and encodes nonce and box as one
 * text. readStoredPassword goes the other way: it decodes, checks the size, then unseals, and the
 * step that fails decides the kind it reports. unprotectPassword and isProtectedPassword only
 * narrow that answer. Reading never creates a key; the key file is the one state both directions
 * share.
 */
#include "protectedPassword.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

using TKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

void initSodium() {
    // sodium_init answers 1 when the library is already initialised, so calling this before each
    // use is fine and only a negative result is a failure.
    if (sodium_init() < 0) throw EPasswordKeyError("libsodium cannot be initialised");
}

// The key of the file, or none when the file does not exist. A file of another size is refused:
// sealing under a damaged key would make every stored password unreadable later.
std::optional<TKey> readKey(const fs::path& file) {
    if (file.empty()) return std::nullopt;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as "no key". Were a permission error treated alike,
        // protectPassword would go on to create a key although one exists.
        if (errno == ENOENT) return std::nullopt;
        throw EPasswordKeyError("cannot open the password key file " + file.string() + ": " +
                                std::strerror(errno));
    }
    TKey key{};
    unsigned char extra = 0;
    ssize_t n = ::read(fd, key.data(), key.size());
    // Reading one byte past the key exposes a file that is too long: with 33 bytes, n is 32 and
    // more is 1.
    ssize_t more = n == ssize_t(key.size()) ? ::read(fd, &extra, 1) : 0;
    ::close(fd);
    if (n != ssize_t(key.size()) || more != 0) {
        sodium_memzero(key.data(), key.size());
        throw EPasswordKeyError("the password key file " + file.string() + " is damaged");
    }
    return key;
}

// Creates the key file with a fresh random key. Written under a private temporary name and
// linked into place, so two processes starting at once end up using the same key.
TKey createKey(const fs::path& file) {
    std::error_code ec;
    // The error is not looked at here: without the folder, the open below fails and raises.
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    TKey key{};
    randombytes_buf(key.data(), key.size());
    fs::path tmp = file;
    // The process id keeps the temporary files of two processes apart.
    tmp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EPasswordKeyError("cannot create the password key file " + file.string() + ": " +
                                std::strerror(errno));
    // The bytes are flushed before the link gives them their final name, so that name does not
    // stand for a key still unwritten.
    bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        throw EPasswordKeyError("cannot write the password key file " + file.string());
    }
    // link fails with EEXIST where a rename would replace the file, and with it a key another
    // process may already have sealed passwords under.
    int linked = ::link(tmp.c_str(), file.c_str());
    // Saved at once, because the unlink below may change errno.
    int linkErr = errno;
    ::unlink(tmp.c_str());
    if (linked == 0) return key;
    sodium_memzero(key.data(), key.size());
    // Another process was first: its key is the one in the file, so it is used and our own is
    // dropped.
    if (linkErr == EEXIST) {
        if (auto other = readKey(file)) return *other;
    }
    throw EPasswordKeyError("cannot create the password key file " + file.string() + ": " +
                            std::strerror(linkErr));
}

std::string toBase64(const unsigned char* p, size_t n) {
    // The length macro counts the closing NUL, which the resize below removes: 48 bytes need 65
    // here and end as 64 characters.
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), p, n, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
    std::vector<unsigned char> bin(text.size() / 4 * 3 + 3);
    size_t len = 0;
    const char* end = nullptr;
    // This variant is padded, so its length is a multiple of four; a clear password such as
    // "secret" is already turned away here.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    // Given an end pointer, the decoder stops at the first foreign character and still reports
    // success, so comparing `end` with the end of the text is what rejects trailing characters.
    if (sodium_base642bin(bin.data(), bin.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bin.resize(len);
    return bin;
}

// Base64 of at least a nonce and a tag: what a sealed value looks like.
bool looksSealed(const std::optional<std::vector<unsigned char>>& bin) {
    return bin && bin->size() >= crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
}

// `bin` must have passed looksSealed, or the length subtractions below would wrap. Key errors
// become an empty result, which lets the reading functions answer Unreadable instead of raising.
std::optional<std::string> unseal(const std::vector<unsigned char>& bin, const fs::path& keyFile) {
    std::optional<TKey> key;
    try {
        initSodium();
        key = readKey(keyFile);
    } catch (const EPasswordKeyError&) {
        return std::nullopt;
    }
    if (!key) return std::nullopt;
    const unsigned char* nonce = bin.data();
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    size_t boxLen = bin.size() - crypto_secretbox_NONCEBYTES;
    std::string clear(boxLen - crypto_secretbox_MACBYTES, '\0');
    // Checks the tag before giving out text, so a wrong key or an altered byte fails here. 48
    // stored bytes are a 24-byte nonce, a 16-byte tag and 8 bytes of password.
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), box, boxLen, nonce,
                                        key->data());
    sodium_memzero(key->data(), key->size());
    if (rc != 0) return std::nullopt;
    return clear;
}

}  // namespace

fs::path passwordKeyFile() {
    fs::path config;
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME, since it would make the key's place
    // depend on the working directory.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        config = x;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = fs::path(home) / ".config";
    } else {
        throw EPasswordKeyError("no configuration folder for the password key (HOME is not set)");
    }
    return config / "Velmora" / "password.key";
}

std::string protectPassword(std::string_view clear, const fs::path& keyFile) {
    if (clear.empty()) return {};
    initSodium();
    std::optional<TKey> key = readKey(keyFile);
    if (!key) key = createKey(keyFile);
    std::vector<unsigned char> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    // A fresh nonce for every call, so the same password gives a different text each time. It is
    // stored in front of the box because unsealing needs it.
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), out.data(),
                          key->data());
    sodium_memzero(key->data(), key->size());
    return toBase64(out.data(), out.size());
}

std::string protectPassword(std::string_view clear) {
    return protectPassword(clear, passwordKeyFile());
}

TStoredPassword readStoredPassword(std::string_view stored, const fs::path& keyFile) {
    TStoredPassword r;
    if (stored.empty()) return r;
    auto bin = fromBase64(stored);
    // A clear password can be valid Base64 too: "abcd" decodes to 3 bytes, far below the 40 of
    // nonce and tag, and is therefore kept as clear text.
    if (!looksSealed(bin)) {
        r.Kind = TStoredPasswordKind::OlderClearText;
        r.Clear = std::string(stored);
        return r;
    }
    if (auto clear = unseal(*bin, keyFile)) {
        r.Kind = TStoredPasswordKind::Sealed;
        r.Clear = std::move(*clear);
    } else {
        r.Kind = TStoredPasswordKind::Unreadable;
    }
    return r;
}

TStoredPassword readStoredPassword(std::string_view stored) {
    fs::path keyFile;  // none without a configuration folder: nothing sealed can be read then
    try {
        keyFile = passwordKeyFile();
    } catch (const EPasswordKeyError&) {
    }
    // With an empty path readKey finds no key: older clear passwords are still read, and sealed
    // ones come out Unreadable.
    return readStoredPassword(stored, keyFile);
}

// An empty result may mean an empty or an unreadable value; callers that must tell them apart need
// readStoredPassword.
std::string unprotectPassword(std::string_view stored, const fs::path& keyFile) {
    return readStoredPassword(stored, keyFile).Clear;
}

std::string unprotectPassword(std::string_view stored) {
    return readStoredPassword(stored).Clear;
}

bool isProtectedPassword(std::string_view stored, const fs::path& keyFile) {
    return readStoredPassword(stored, keyFile).Kind == TStoredPasswordKind::Sealed;
}

}  // namespace platform
