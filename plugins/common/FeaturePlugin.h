#pragma once
// The shape every feature plug-in shares. A plug-in asks the server with a stored-procedure
// request text and shows the rows of the reply in a window's list:
//
//   command  -> SendRequest: the cached reply of the text (when there is one) goes through the
//               plug-in's own WriteData at once, then the request {GetIndex(), command, text}
//               goes to the send hook;
//   reply    -> PluginProc(false, command, text): ReplyText, then DeliverRows into the list of
//               the window that shows that command's rows; a window that is gone drops it.
//
// A window therefore normally gets the same rows twice (cache, then server); every delivery
// replaces the list, so the server's rows are what stays. Everything here runs on the main
// thread.
#include "JMWProtocol_V1.h"
#include "PluginBase.h"

#include <QString>

// The clock of the timer step (the process-wide plug-in clock of PluginBase.h). Tests set
// their own; nullptr goes back to the system clock.
using TFeatureClock = double (*)();
void SetFeatureClock(TFeatureClock AClock);
double FeatureNow();

class TFeaturePluginBase : public TPluginBase {
public:
    // With AOfferCache, the cached reply of ACacheSQL (ASQL when empty) is delivered first as
    // WriteData(ACmd, ...). Then the request goes to the send hook. False when nothing was sent
    // (no hook, not connected, a text the hook refused): nothing else is reported, the next
    // timer pass or user action asks again.
    bool SendRequest(int ACmd, const QString& ASQL, bool AOfferCache = true,
                     const QString& ACacheSQL = QString());

    // The usual DoTimer: CallCmd(ACmd, nullptr, 0), then the next run AMinutes from now (also
    // when the command failed, so a failing request does not run on every timer pass).
    void RunTimedCommand(int ACmd, double AMinutes);
};

// Holds AForm in AField as CreateForm holds the windows it makes: the field is cleared when the
// window goes, the window gets its default name (when it has none) and its stored layouts are read.
template <class V, class T>
T* AdoptForm(V*& AField, T* AForm) {
    AField = AForm;
    if (!AForm) return nullptr;
    AForm->SetOwnVar(&AField);
    pluginbase_detail::FormCreated(AForm, AForm->metaObject()->className());
    return AForm;
}

// The reply text at AData (GBK, up to its zero byte and never past ALen bytes) as a string; with
// AGraveMarksFields every "`" becomes the field end "Г" (replies written with grave accents).
QString ReplyText(const void* AData, int ALen, bool AGraveMarksFields = false);

// Replaces the rows of ASource by those of AText and tells its grids. ASource is the list of the
// window that shows this reply; null when that window is closed, and the reply is then dropped
// (false).
template <class T>
bool DeliverRows(TCustomDataSource_JMWV1<T>* ASource, const QString& AText,
                 const typename TCustomDataSource_JMWV1<T>::TFillDataProc& ARowProc) {
    if (!ASource) return false;
    ASource->FillData(AText, ARowProc);
    ASource->DataChanged();
    return true;
}

// A date and time as a date-time value: days since 1899-12-30, the time of day as the fraction.
double DateTimeValue(const QDateTime& AValue);
// The date-time value of a reply's date field; 0 when the text is no date.
double ReplyDateValue(const QString& AText);

// Calls into another plug-in by its class name. A class that is not loaded (or has no instance)
// skips the call, and the answer reads as 0.
int CallPluginCmd(const QString& AClassName, int ACmd, void* AData, int ALen);
int WritePluginData(const QString& AClassName, int AID, const char* AData, int ALen);
TPluginBase* FindPluginInstance(const QString& AClassName);
// Shows article {ATbl, AID} through the article plug-in; ACmd is the article command (the article
// page or the skinned page). The answer reads as 0 when that plug-in is not loaded.
int ShowArticle(int ACmd, int ATbl, int AID);

// The name of stock ACode of market AMarket (1 Shanghai, 2 Shenzhen) from the local code table,
// read under its read lock; empty when the market, the table or the code is unknown.
QString StoreStockName(int AMarket, const QString& ACode);
