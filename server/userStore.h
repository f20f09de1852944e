#pragma once
// Accounts of the quote server and the login check. Passwords are kept as salted
// PBKDF2-HMAC-SHA256 digests; a clear password never reaches the database or a log.
#include <cstdint>
#include <string>
#include <string_view>

#include "quoteDatabase.h"

namespace quoteserver {

// Result codes of the login reply's tag.
enum LoginResult : uint8_t {
    lrAccepted = 0,        // sent as tag 255
    lrNoSuchUser = 1,      // "用户不存在"
    lrWrongPassword = 2,   // "密码错误"
    lrVersionRefused = 3,  // "您的版本不被支持,请更新软件"
    lrVersionTooOld = 4,   // too old for the automatic update
    lrKickedOff = 5,       // sent to an earlier session of the same account
};

struct LoginOutcome {
    LoginResult result = lrNoSuchUser;
    int level = 0;
    std::string userName;
};

// Adds or replaces an account.
void putUser(TDBConnection& db, std::string_view userId, std::string_view userName, std::string_view password,
             int level, int iterations = 10000);

// Whether the account exists (enabled or not).
bool hasUser(TDBConnection& db, std::string_view userId);

// Checks the account, its password and the program version against the settings
// "min_update_version" (older: lrVersionTooOld) and "min_version" (older: lrVersionRefused).
// With the setting "free_login" 1 an unknown account is accepted at "free_login_level".
LoginOutcome checkLogin(TDBConnection& db, std::string_view userId, std::string_view password,
                        std::string_view version);

// Dotted version numbers compared part by part as numbers ("1.10" is newer than "1.9");
// a missing part counts as 0. Negative, zero or positive like strcmp.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace quoteserver
