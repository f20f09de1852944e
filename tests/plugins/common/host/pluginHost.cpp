/*
 * Stands in for the host around a plug-in under test. Plug-ins are loaded into the global list,
 * what they send is caught by a hook that copies each request, and replies go back in through
 * WriteData or through a cache file written beforehand. Texts are UTF-8 on the tests' side and
 * become GBK just before they are handed over. Plugins must point to a list before the loading
 * functions are called. The remaining helpers turn models and views into plain strings to compare.
 */
#include "pluginHost.h"

#include "JMWData.h"
#include "gbkText.h"
#include "procedureRequestTable.h"
#include "skinLoader.h"
#include "testDir.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cstring>

namespace pluginhost {

std::ostream& operator<<(std::ostream& AOut, const TSent& ASent) {
    return AOut << "{" << ASent.Tag << "," << ASent.ID << "," << ASent.SQL.toStdString() << "}";
}

std::string gbk(const QString& AText) {
    return platform::utf8ToGbk(AText.toStdString());
}

// Name search and filling work on the UTF-8 text; only the finished text is turned into GBK.
std::vector<std::string> tableTexts(const std::string& AName, const std::string& ACode) {
    std::vector<std::string> out;
    for (const auto& c : proctable::loadRequestTable(PROCEDURE_REQUESTS)) {
        if (c.text.find(AName) == std::string::npos) continue;
        std::string t = c.text;
        for (size_t at; (at = t.find("%d")) != std::string::npos;) t.replace(at, 2, "16");
        // The search starts again from the front after each replacement, so ACode must not itself
        // contain "%s" or the loop would not end.
        for (size_t at; (at = t.find("%s")) != std::string::npos;)
            t.replace(at, 2, proctable::quotedStr(ACode));
        out.push_back(platform::utf8ToGbk(t));
    }
    return out;
}

QByteArray cachedReply(const std::string& AName, const std::string& AGbkText, const TReplyStamp& AStamp) {
    QByteArray b;
    // Appends the four bytes in the machine's own byte order.
    auto put32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    b.append("\xF0\xF0", 2);
    // The length counts the whole packet, marker and length field included: 15 bytes up to the
    // tag, 53 for the two numbers, digest field, date, time and text length, then the text and its
    // zero. A text of 3 bytes gives 15 + 53 + 3 + 1 = 72.
    put32(15 + 53 + uint32_t(AGbkText.size()) + 1);
    b.append(char(0));        // options
    put32(0);                 // check value
    b.append(char(2));        // route
    // The explicit size keeps the second byte, which is zero and would otherwise end the string.
    b.append("\x5D\x00", 2);  // 93
    b.append(char(1));        // tag
    put32(AStamp.WParam);
    put32(AStamp.LParam);
    // The field is 33 zero bytes of which at most 32 are overwritten, so it stays terminated even
    // for a longer name.
    QByteArray md5(33, '\0');
    std::memcpy(md5.data(), AName.data(), std::min<size_t>(AName.size(), 32));
    b.append(md5);
    put32(AStamp.Date);
    put32(AStamp.Time);
    put32(uint32_t(AGbkText.size()) + 1);
    b.append(AGbkText.data(), qsizetype(AGbkText.size()));
    b.append('\0');
    return b;
}

// One name serves as file name and as digest inside the packet. A failed ASSERT leaves only this
// function; the calling test goes on.
void cacheReply(const QString& ASQL, const QString& AUtf8Text, const TReplyStamp& AStamp) {
    const std::string name = ReplyCacheName(ASQL);
    const QByteArray file = cachedReply(name, gbk(AUtf8Text), AStamp);
    ASSERT_TRUE(WriteReplyCacheFile(name, file.constData(), uint32_t(file.size())));
}

// The hook keeps a reference, so ASent must outlive it or the hook must be reset first.
void recordSends(std::vector<TSent>& ASent) {
    TPluginBase::FSendData = [&ASent](QObject*, int AProtocol, const void* AData, int ALen, const void*,
                                      int) {
        EXPECT_EQ(AProtocol, 1);
        EXPECT_EQ(ALen, int(sizeof(TJMWData_V1)));
        const auto* r = static_cast<const TJMWData_V1*>(AData);
        ASent.push_back({r->Tag, r->ID, r->SQL});
    };
}

// The entry stays in the list even when nullptr is returned, so it still takes up a tag.
TPluginBase* load(const char* ALib, const char* AClass) {
    Plugins->Add(TPluginLib::Create(QString::fromLatin1(ALib), QString::fromLatin1(AClass)));
    return find(AClass);
}

void loadNothing(const char* ALib) {
    Plugins->Add(TPluginLib::Unloaded(QString::fromLatin1(ALib)));
}

// Null covers both cases: no entry of that class, and an entry without a plug-in.
TPluginBase* find(const char* AClass) {
    TPluginLib* entry = Plugins->FindPlugin(QString::fromLatin1(AClass));
    return entry ? entry->Plugin() : nullptr;
}

void reply(TPluginBase* APlugin, int ACmd, const QString& AUtf8) {
    const std::string text = gbk(AUtf8);
    APlugin->WriteData(ACmd, text.data(), int(text.size()));
}

// Row numbers are passed to AView as they are, so AView has to be showing AModel itself.
QStringList modelRows(const QAbstractItemModel* AModel, const QTableView* AView) {
    QStringList out;
    for (int r = 0; r < AModel->rowCount(); ++r) {
        if (AView && AView->isRowHidden(r)) continue;
        QStringList row;
        for (int c = 0; c < AModel->columnCount(); ++c) row << AModel->index(r, c).data().toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Asks each cell's delegate for its text, so formatting done only there is seen too. The cast
// needs every delegate to be a QStyledItemDelegate. Hidden rows are included, unlike in modelRows.
QStringList shownRows(const QTableView* AView) {
    QStringList out;
    const QAbstractItemModel* m = AView->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            row << static_cast<QStyledItemDelegate*>(AView->itemDelegateForIndex(i))
                       ->displayText(i.data(), QLocale());
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

QStringList headerTexts(const QAbstractItemModel* AModel) {
    QStringList out;
    for (int c = 0; c < AModel->columnCount(); ++c) out << AModel->headerData(c, Qt::Horizontal).toString();
    return out;
}

// The static's initializer runs on the first call only; later calls return at once. The folder
// object lasts just for the loading.
void useBuiltInSkins() {
    static const bool skinned = [] {
        const testsupport::TempDir dir("velmora-plugin-skin-");
        LoadSkin(dir.path(), SkinController(), StyleRepository());
        return true;
    }();
    (void)skinned;
}

}  // namespace pluginhost
