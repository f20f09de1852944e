/*
 * Sends a feature plug-in's requests, turns replies into text and dates, and lets one plug-in
 * reach another by class name. SendRequest feeds a cached reply to the plug-in before it asks the
 * server, and the reply handlers then read the bytes with ReplyText and date fields with
 * ReplyDateValue. The lookups answer null, 0 or an empty string when their target is absent, so
 * callers need no check of their own.
 */
#include "FeaturePlugin.h"

#include "ArticleCommands.h"
#include "Global.h"
#include "QolmUtils.h"
#include "gbkText.h"
#include "stkFiles.h"

#include <QDateTime>

void SetFeatureClock(TFeatureClock AClock) {
    SetPluginClock(AClock);
}

double FeatureNow() {
    const TFeatureClock clock = PluginClock();
    return clock ? clock() : QolmNow();
}

bool TFeaturePluginBase::SendRequest(int ACmd, const QString& ASQL, bool AOfferCache,
                                     const QString& ACacheSQL) {
    // The cached rows arrive inside this call, so the window that shows them must already be in
    // its variable. A hit does not save the request, which still goes out below.
    if (AOfferCache) {
        QByteArray cached;
        if (LoadLocalData(ACacheSQL.isEmpty() ? ASQL : ACacheSQL, cached))
            WriteData(ACmd, cached.constData(), static_cast<int>(cached.size()));
    }
    TJMWData_V1 request;
    request.Tag = GetIndex();
    request.ID = ACmd;
    request.SQL = ASQL;
    return DoSendData(this, 1, &request, static_cast<int>(sizeof request), nullptr, 0);
}

void TFeaturePluginBase::RunTimedCommand(int ACmd, double AMinutes) {
    CallCmd(ACmd, nullptr, 0);  // a border entry: a failure is logged and answered, never thrown
    // Date-time values count days, and a day has 1440 minutes: 30 minutes add about 0.0208. The
    // clock is read after the command, so its running time lengthens the interval.
    SetNextTimer(FeatureNow() + AMinutes / 1440.0);
}

QString ReplyText(const void* AData, int ALen, bool AGraveMarksFields) {
    if (!AData || ALen <= 0) return QString();
    QString text = ReplyTextToString(static_cast<const char*>(AData), ALen);
    // Replaced after decoding, because 0x60 can also be the second byte of a GBK character.
    if (AGraveMarksFields) text.replace(QChar(0x60), QChar(0x0413));
    return text;
}

TPluginBase* FindPluginInstance(const QString& AClassName) {
    if (!Plugins) return nullptr;
    TPluginLib* entry = Plugins->FindPlugin(AClassName);
    return entry ? entry->Plugin() : nullptr;
}

int CallPluginCmd(const QString& AClassName, int ACmd, void* AData, int ALen) {
    TPluginBase* plugin = FindPluginInstance(AClassName);
    return plugin ? plugin->CallCmd(ACmd, AData, ALen) : 0;
}

int WritePluginData(const QString& AClassName, int AID, const char* AData, int ALen) {
    TPluginBase* plugin = FindPluginInstance(AClassName);
    return plugin ? plugin->WriteData(AID, AData, ALen) : 0;
}

double DateTimeValue(const QDateTime& AValue) {
    static const QDate epoch(1899, 12, 30);
    // Noon on 1900-01-01 gives 2.5: two whole days and 43200000 of 86400000 ms.
    return double(epoch.daysTo(AValue.date())) + AValue.time().msecsSinceStartOfDay() / 86400000.0;
}

double ReplyDateValue(const QString& AText) {
    QDateTime dt;
    return TryReplyTextToDateTime(AText, dt) && dt.isValid() ? DateTimeValue(dt) : 0;
}

int ShowArticle(int ACmd, int ATbl, int AID) {
    TArticleKey key{ATbl, AID};
    return CallPluginCmd(QString::fromLatin1(C_ARTICLES_CLASS), ACmd, &key, 0);
}

QString StoreStockName(int AMarket, const QString& ACode) {
    TGlobalState& g = Global();
    TClientFileManater* store = AMarket == 1   ? g.G_FileManager_SH
                                : AMarket == 2 ? g.G_FileManager_SZ
                                               : nullptr;
    if (!store || !store->CodeName() || ACode.isEmpty()) return QString();
    TBufferFile_CodeNameEx& names = *store->CodeName();
    TstkCodeNameEx rec;
    TReadLock<TBufferFile_CodeNameEx> lock(names);
    // The table is keyed in GBK, so the code is converted on the way in and the name on the way
    // out.
    if (!names.ReadRecordBufferByCode(platform::utf8ToGbk(ACode.toStdString()), &rec, sizeof rec))
        return QString();
    return QString::fromStdString(platform::gbkToUtf8(rec.Name.ToString())).trimmed();
}
