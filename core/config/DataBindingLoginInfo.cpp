/*
 * Gives typed access to the user entries of a login document, where numbers are range-checked on
 * reading and passwords are converted between clear and protected text. Entries are handles into
 * the document's tree, so setting a value changes the document in memory and the document must
 * outlive them. CheckUserInfo relies on the getters raising, and runs them ahead of real use.
 */
#include "DataBindingLoginInfo.h"

namespace databinding {

namespace {

// Both bounds are inclusive, and the test precedes the narrowing to int: for a port, 65535 passes
// and 65536 raises.
int ranged(const pugi::xml_node& node, const char* name, int lo, int hi) {
    int64_t v = ReadInteger(node, name);
    if (v < lo || v > hi)
        throw EConfigError(std::string(name) + " out of range " + std::to_string(lo) + ".." +
                           std::to_string(hi) + ": " + std::to_string(v));
    return int(v);
}

}  // namespace

int IXMLUserType::RelaMarrowby() const {
    return ranged(FNode, "RelaMarrowby", 0, 19);
}
int IXMLUserType::ProxyType() const {
    return ranged(FNode, "ProxyType", 0, 4);
}
int IXMLUserType::ProxyPort() const {
    return ranged(FNode, "ProxyPort", 0, 65535);
}

platform::TStoredPassword IXMLUserType::ProxyPassword() const {
    return platform::readStoredPassword(StoredProxyPassword());
}

void IXMLUserType::SetProxyPassword(std::string_view clear) {
    WriteText(FNode, "ProxyPassword", platform::protectPassword(clear));
}

platform::TStoredPassword IXMLUserType::Password() const {
    return platform::readStoredPassword(StoredPassword());
}

// Replaces the element's own text, whereas the proxy password lives in an attribute.
void IXMLUserType::SetPassword(std::string_view clear) {
    SetElementText(FNode, platform::protectPassword(clear));
}

int IXMLUserInfoType::Count() const {
    return ChildCount(Root(), "User");
}

IXMLUserType IXMLUserInfoType::User(int index) const {
    pugi::xml_node n = NthChild(Root(), "User", index);
    if (!n) throw EConfigError("no User entry " + std::to_string(index));
    return IXMLUserType(n);
}

IXMLUserType IXMLUserInfoType::Add() {
    return IXMLUserType(AddChild(Root(), "User"));
}
IXMLUserType IXMLUserInfoType::Insert(int index) {
    return IXMLUserType(InsertChild(Root(), "User", index));
}

std::unique_ptr<IXMLUserInfoType> LoadUserInfo(const std::filesystem::path& file) {
    return LoadBinding<IXMLUserInfoType>(file);
}
std::unique_ptr<IXMLUserInfoType> LoadUserInfoFromText(std::string_view text) {
    return LoadBindingFromText<IXMLUserInfoType>(text);
}
std::unique_ptr<IXMLUserInfoType> NewUserInfo() {
    return NewBinding<IXMLUserInfoType>("UserInfo");
}

// The view is passed by value but refers to the caller's element, so the defaults land in the
// document. ProxyUser and the element's text are not touched.
void SetNewUserDefaults(IXMLUserType user) {
    user.SetID("");
    user.SetSavePassword(false);
    user.SetRelaMarrowby(0);
    user.SetRelaMarrowbyExec("");
    user.SetProxyType(0);
    user.SetProxyHost("");
    user.SetProxyPort(0);
    user.SetProxyAuth(true);
    // Stores plain empty text directly; SetProxyPassword would store whatever protectPassword
    // makes of an empty password.
    WriteText(user.Node(), "ProxyPassword", "");
}

std::unique_ptr<IXMLUserInfoType> NewDefaultUserInfo() {
    auto r = NewUserInfo();
    r->SetLastServer(0);
    SetNewUserDefaults(r->Add());
    return r;
}

// Results are discarded because only the exceptions matter. The getters called are those that
// return numbers or Booleans; texts and passwords are not read.
void CheckUserInfo(const IXMLUserInfoType& info) {
    (void)info.LastUser();
    (void)info.LastServer();
    for (int i = 0, n = info.Count(); i < n; ++i) {
        IXMLUserType u = info.User(i);
        (void)u.SavePassword();
        (void)u.RelaMarrowby();
        (void)u.ProxyType();
        (void)u.ProxyPort();
        (void)u.ProxyAuth();
    }
}

}  // namespace databinding
