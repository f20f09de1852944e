/*
 * Keeps accounts as salted password digests and decides whether a login may go on. Storing an
 * account draws a salt, derives the digest and writes both with the iteration count into one row;
 * a login reads them back and derives again from the same values, so both paths share one
 * derivation. The version gates come after the account check, so a wrong password is reported even
 * to an outdated program. Refusals are returned as result codes, while OpenSSL failures are thrown
 * as EDBError.
 */
#include "userStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace quoteserver {

namespace {

// The full output of SHA-256. With another length, the size test in checkLogin would refuse
// digests already stored.
constexpr size_t kHashLength = 32;

std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> out(kHashLength);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw EDBError("password digest failed");
    return out;
}

std::vector<unsigned char> blob(const TDBQuery& q, int col) {
    const std::string s = q.AsString(col);
    return std::vector<unsigned char>(s.begin(), s.end());
}

}  // namespace

void putUser(TDBConnection& db, std::string_view userId, std::string_view userName, std::string_view password,
             int level, int iterations) {
    // Drawn anew on each call, so equal passwords get different digests.
    std::vector<unsigned char> salt(16);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw EDBError("no random salt");
    const auto hash = derive(password, salt, iterations);
    TDBQuery q(&db);
    q.SQL =
        "INSERT INTO users(user_id, user_name, salt, iterations, pw_hash, level, enabled) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, 1) ON CONFLICT(user_id) DO UPDATE SET "
        "user_name = ?2, salt = ?3, iterations = ?4, pw_hash = ?5, level = ?6, enabled = 1";
    q.SetParam(1, userId);
    q.SetParam(2, userName);
    q.SetParamBlob(3, salt.data(), salt.size());
    q.SetParam(4, static_cast<int64_t>(iterations));
    q.SetParamBlob(5, hash.data(), hash.size());
    q.SetParam(6, static_cast<int64_t>(level));
    q.ExecSQL();
}

bool hasUser(TDBConnection& db, std::string_view userId) {
    TDBQuery st(&db);
    st.SQL = "SELECT 1 FROM users WHERE user_id = ?1";
    st.SetParam(1, userId);
    st.Open();
    return !st.Eof();
}

// "3.0b2" against "3.0.1" compares 3 with 3, 0 with 0, then the exhausted left side's 0 with 1,
// giving -1.
int compareVersions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& s) -> uint64_t {
        uint64_t n = 0;
        size_t i = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + static_cast<uint64_t>(s[i++] - '0');
        while (i < s.size() && s[i] != '.') ++i;  // a suffix such as "b2" does not count
        // Removes the part with its dot; the last part has no dot, and the emptied view lets the
        // caller's loop end.
        s.remove_prefix(i < s.size() ? i + 1 : i);
        return n;
    };
    while (!a.empty() || !b.empty()) {
        const uint64_t x = next(a), y = next(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

LoginOutcome checkLogin(TDBConnection& db, std::string_view userId, std::string_view password,
                        std::string_view version) {
    LoginOutcome out;
    TDBQuery st(&db);
    st.SQL =
        "SELECT salt, iterations, pw_hash, level, user_name FROM users WHERE user_id = ?1 AND enabled = 1";
    st.SetParam(1, userId);
    st.Open();
    if (!st.Eof()) {
        const auto salt = blob(st, 0);
        const int iterations = static_cast<int>(st.AsInteger(1));
        const auto stored = blob(st, 2);
        const auto given = derive(password, salt, iterations > 0 ? iterations : 1);
        // The sizes must match first, because the comparison reads given.size() bytes from both
        // buffers. Its running time does not depend on where they differ.
        if (stored.size() != given.size() || CRYPTO_memcmp(stored.data(), given.data(), given.size()) != 0) {
            out.result = lrWrongPassword;
            return out;
        }
        out.level = static_cast<int>(st.AsInteger(3));
        out.userName = st.AsString(4);
    } else if (settingInt(db, "free_login", 0) == 1) {
        out.level = static_cast<int>(settingInt(db, "free_login_level", 16));
        out.userName = std::string(userId);
    } else {
        out.result = lrNoSuchUser;
        return out;
    }
    // Tested before "min_version", so a version below both gets this code. With limits 2.0 and
    // 3.0, version 1.9 is too old, 2.5 is refused and 3.0 passes. An absent or empty setting
    // switches its gate off.
    if (auto v = setting(db, "min_update_version"); v && !v->empty() && compareVersions(version, *v) < 0) {
        out.result = lrVersionTooOld;
        return out;
    }
    if (auto v = setting(db, "min_version"); v && !v->empty() && compareVersions(version, *v) < 0) {
        out.result = lrVersionRefused;
        return out;
    }
    out.result = lrAccepted;
    return out;
}

}  // namespace quoteserver
