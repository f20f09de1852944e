#pragma once
// UserData/LoginInfo.xml: root `UserInfo` (LastUser, LastServer) with `User` entries (ID,
// SavePassword, RelaMarrowby, RelaMarrowbyExec, the proxy settings, and the remembered password
// as the element's text). Both passwords are kept in the protected form of protectedPassword.h;
// the accessors here take and give them in clear.
#include "ConfigXml.h"
#include "protectedPassword.h"

#include <memory>

namespace databinding {

class IXMLUserType {
public:
    explicit IXMLUserType(pugi::xml_node node) : FNode(node) {}

    std::string ID() const { return ReadText(FNode, "ID"); }
    void SetID(std::string_view v) { WriteText(FNode, "ID", v); }
    bool SavePassword() const { return ReadBoolean(FNode, "SavePassword"); }
    void SetSavePassword(bool v) { WriteBoolean(FNode, "SavePassword", v); }
    int RelaMarrowby() const;  // 0..19; raises EConfigError outside
    void SetRelaMarrowby(int v) { WriteInteger(FNode, "RelaMarrowby", v); }
    std::string RelaMarrowbyExec() const { return ReadText(FNode, "RelaMarrowbyExec"); }
    void SetRelaMarrowbyExec(std::string_view v) { WriteText(FNode, "RelaMarrowbyExec", v); }
    int ProxyType() const;  // 0..4; raises EConfigError outside
    void SetProxyType(int v) { WriteInteger(FNode, "ProxyType", v); }
    std::string ProxyHost() const { return ReadText(FNode, "ProxyHost"); }
    void SetProxyHost(std::string_view v) { WriteText(FNode, "ProxyHost", v); }
    int ProxyPort() const;  // 0..65535; raises EConfigError outside
    void SetProxyPort(int v) { WriteInteger(FNode, "ProxyPort", v); }
    bool ProxyAuth() const { return ReadBoolean(FNode, "ProxyAuth"); }
    void SetProxyAuth(bool v) { WriteBoolean(FNode, "ProxyAuth", v); }
    std::string ProxyUser() const { return ReadText(FNode, "ProxyUser"); }
    void SetProxyUser(std::string_view v) { WriteText(FNode, "ProxyUser", v); }

    // The stored proxy password, undone (see TStoredPasswordKind); setting stores it protected.
    platform::TStoredPassword ProxyPassword() const;
    void SetProxyPassword(std::string_view clear);
    // The remembered user password (the element's text), the same way.
    platform::TStoredPassword Password() const;
    void SetPassword(std::string_view clear);

    std::string StoredProxyPassword() const { return ReadText(FNode, "ProxyPassword"); }
    std::string StoredPassword() const { return ElementText(FNode); }

    bool HasAttribute(const char* name) const { return bool(FNode.attribute(name)); }
    pugi::xml_node Node() const { return FNode; }

private:
    pugi::xml_node FNode;
};

class IXMLUserInfoType {
public:
    int Count() const;
    IXMLUserType User(int index) const;  // raises EConfigError for an index out of range
    IXMLUserType Add();                  // a new empty `User` at the end
    IXMLUserType Insert(int index);      // before entry index (at the end for index >= Count)

    int LastUser() const { return int(ReadInteger(Root(), "LastUser")); }
    void SetLastUser(int v) { WriteInteger(Root(), "LastUser", v); }
    int LastServer() const { return int(ReadInteger(Root(), "LastServer")); }
    void SetLastServer(int v) { WriteInteger(Root(), "LastServer", v); }

    void Save() const { FDoc.Save(); }
    void SaveToFile(const std::filesystem::path& file) const { FDoc.SaveToFile(file); }
    std::string Text() const { return FDoc.Text(); }
    const std::filesystem::path& FileName() const { return FDoc.FileName(); }
    void SetFileName(const std::filesystem::path& file) { FDoc.SetFileName(file); }

    TXMLDocumentFile& Document() { return FDoc; }
    pugi::xml_node Root() const { return FDoc.Root(); }

private:
    TXMLDocumentFile FDoc;
};

// Loads the file and binds its document element; raises EConfigError (missing, malformed).
std::unique_ptr<IXMLUserInfoType> LoadUserInfo(const std::filesystem::path& file);
std::unique_ptr<IXMLUserInfoType> LoadUserInfoFromText(std::string_view text);
// A new document with the root `UserInfo` and nothing else.
std::unique_ptr<IXMLUserInfoType> NewUserInfo();

// What the login dialog writes when the file is missing: LastServer 0, no LastUser, and one
// `User` holding the defaults of a new file (ID empty, SavePassword False, RelaMarrowby 0,
// RelaMarrowbyExec empty, ProxyType 0, ProxyHost empty, ProxyPort 0, ProxyAuth True,
// ProxyPassword empty, no ProxyUser).
std::unique_ptr<IXMLUserInfoType> NewDefaultUserInfo();
void SetNewUserDefaults(IXMLUserType user);

// Every value of every entry read once, so that a file that would fail later fails now.
void CheckUserInfo(const IXMLUserInfoType& info);

}  // namespace databinding
