#pragma once
// The host side of a plug-in library's tests: the plug-in list the libraries are loaded into by
// class name, the send hook noting every request a plug-in sends, replies handed back in GBK as
// the server sends them, and the server's table of request texts filled the way the plug-ins
// fill them.
#include "Global.h"
#include "PluginBase.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class QAbstractItemModel;
class QTableView;

namespace pluginhost {

// One request as a plug-in handed it to the host.
struct TSent {
    int Tag, ID;
    QString SQL;
    bool operator==(const TSent&) const = default;
};
std::ostream& operator<<(std::ostream& AOut, const TSent& ASent);

std::string gbk(const QString& AText);

// The texts of the server's request table holding AName, in table order and in GBK, every %d
// filled with the level 16 and every %s with ACode in quotes.
std::vector<std::string> tableTexts(const std::string& AName, const std::string& ACode = "600000");

// The request numbers and the moment a cached reply carries.
struct TReplyStamp {
    uint32_t WParam = 1, LParam = 7;
    uint32_t Date = 20261217, Time = 93000;
};

// A reply cache file as the dispatcher keeps it: the decoded stored-procedure reply packet laid
// out by hand (header, route, command 93, tag 1, the two request numbers, the request digest
// AName, date, time, length, the GBK text and its zero).
QByteArray cachedReply(const std::string& AName, const std::string& AGbkText, const TReplyStamp& AStamp = {});
// The cache file of ASQL holding AUtf8Text, as if the server had answered it before.
void cacheReply(const QString& ASQL, const QString& AUtf8Text, const TReplyStamp& AStamp = {});

// Replaces the host's send hook: every request packet sent goes to ASent, and a packet that is
// not a request of the first protocol fails the running test.
void recordSends(std::vector<TSent>& ASent);

// The plug-in of class AClass from libALib.so, appended to the plug-in list (its tag is its
// place); nullptr when it does not load.
TPluginBase* load(const char* ALib, const char* AClass);
// A gap in the plug-in list where ALib would stand, as when it is not installed.
void loadNothing(const char* ALib);
TPluginBase* find(const char* AClass);

// AUtf8 handed to the plug-in as the server's reply to command ACmd, in GBK.
void reply(TPluginBase* APlugin, int ACmd, const QString& AUtf8);

// The text of every row of AModel, its cells' data joined by '|'; rows AView hides are left out.
QStringList modelRows(const QAbstractItemModel* AModel, const QTableView* AView = nullptr);
// Every row of AView as its delegates show it, the cells joined by '|'.
QStringList shownRows(const QTableView* AView);
QStringList headerTexts(const QAbstractItemModel* AModel);

// The look of the shipped schemes (none in a scratch folder: the built-in ones), once per program.
void useBuiltInSkins();

// A test with an empty plug-in list, the user at level 16 and every request noted in sent;
// afterwards the plug-ins unloaded and the host as it was.
class TPluginHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Global().G_UserLv = 16;
        sent.clear();
        recordSends(sent);
        Plugins = new TPluginList();
    }
    void TearDown() override {
        delete Plugins;
        Plugins = nullptr;
        TPluginBase::FSendData = nullptr;
        Global().G_UserLv = 0;
    }
    std::vector<TSent> sent;
};

}  // namespace pluginhost
