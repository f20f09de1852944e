// Configuration XML from disk: every reader either answers or raises EConfigError; what a
// binding writes back reads back the same.
#include "DataBindingLoginInfo.h"
#include "DataBindingServers.h"
#include "DataBindingVersion.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace databinding;

namespace {

// Swallows EConfigError alone; any other exception leaves the fuzz target and ends the run. A load
// that raises leaves its pointer null, which the callers test.
template <class F>
void tolerate(F&& f) {
    try {
        f();
    } catch (const EConfigError&) {
    }
}

void loginInfo(std::string_view text) {
    std::unique_ptr<IXMLUserInfoType> info;
    tolerate([&] { info = LoadUserInfoFromText(text); });
    if (!info) return;
    tolerate([&] { CheckUserInfo(*info); });
    tolerate([&] { (void)info->LastServer(); });
    // Each user is read up to a cap of 64 to bound the time per input. Reads outside tolerate are
    // not allowed to raise.
    for (int i = 0, n = info->Count(); i < n && i < 64; ++i) {
        IXMLUserType u = info->User(i);
        (void)u.ID();
        (void)u.RelaMarrowbyExec();
        (void)u.ProxyHost();
        (void)u.ProxyUser();
        // No key exists for the fuzzer: a sealed-looking value must come back unreadable, never as text.
        platform::TStoredPassword p = u.ProxyPassword();
        if (p.Kind == platform::TStoredPasswordKind::Unreadable && !p.Clear.empty()) std::abort();
        tolerate([&] { (void)u.ProxyPort(); });
    }
    // The comparison is between two written texts, since the input itself may be laid out
    // differently. The reload is not wrapped, so refusing its own output counts as a failure.
    const std::string once = info->Text();
    auto again = LoadUserInfoFromText(once);
    if (again->Text() != once) std::abort();
}

void servers(std::string_view text) {
    std::unique_ptr<IXMLServersType> s;
    tolerate([&] { s = LoadServersFromText(text); });
    if (!s) return;
    for (int i = 0, n = s->Count(); i < n && i < 64; ++i) {
        // An area may be refused, but an address that is returned must have a host and a port.
        // abort is not an exception, so tolerate does not hide it.
        tolerate([&] {
            TServerAddress a = FirstServer(s->area(i));
            if (a.port == 0 || a.host.empty()) std::abort();
        });
    }
}

void version(std::string_view text) {
    std::unique_ptr<IXMLLastversionType> v;
    tolerate([&] { v = LoadLastversionFromText(text); });
    if (!v) return;
    // Kept before the date is set, to show that changing the date leaves the version alone. An
    // empty version is not compared.
    const std::string before = v->version();
    v->Setupdate("2024-01-01");
    auto again = LoadLastversionFromText(v->Text());
    if (again->version() != before && !before.empty()) std::abort();
}

}  // namespace

// libFuzzer calls this once before the first input, so the setting is in place before any password
// is read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("XDG_CONFIG_HOME", "/nonexistent-velmora-fuzz", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    loginInfo(text);
    servers(text);
    version(text);
    return 0;
}
