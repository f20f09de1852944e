#pragma once
// Reply text as the plug-ins use it: the field readers on QString, loading a reply into a
// dataset, an unbound grid or a window's row list, the daily web token, and the first
// generation's request sender. The text rules themselves live in JMWProtocol_V1_Text.h and the
// first generation's packets in JMWProtocol_V1_Packets.h; this header brings in both.
//
// A reply whose rows stop early (a row without its end mark, a malformed row) keeps the rows
// before it, and the refusal is written to the framework log, so a short list leaves a trace.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "FrameworkLog.h"
#include "JMWData.h"
#include "JMWProtocol_V1_Packets.h"
#include "JMWProtocol_V1_Text.h"
#include "WebKey.h"
#include "cxGridExt.h"

class QAbstractItemView;
class TMemDataSet;
class TUnboundDataSource;

// The UTF-16 text of a QString, without a copy.
inline std::u16string_view ReplyView(const QString& S) {
    return {reinterpret_cast<const char16_t*>(S.utf16()), static_cast<size_t>(S.size())};
}
inline QString ReplyString(std::u16string_view S) {
    return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size()));
}
// The zero-terminated GBK reply at Data (at most Len bytes), decoded.
QString ReplyTextToString(const char* Data, int Len);

// Field Index (0-based) of a row, trimmed; empty when the row has no such field.
QString GetDataByIndex(const QString& Text, int Index);
// The field converted; Default when it is missing or does not convert.
int GetDataByIndex(const QString& Text, int Index, int Default);
double GetDataByIndex(const QString& Text, int Index, double Default);
bool GetDataByIndex(const QString& Text, int Index, bool Default);

// A date and time of a reply field ("yyyy-mm-dd[ hh:nn[:ss[.zzz]]]" or a time alone), as local
// time; false when the text is none.
bool TryReplyTextToDateTime(const QString& Text, QDateTime& Value);

// Writes a refused row walk (if any) to the framework log.
void LogReplyRefusal(const TReplyRowReader& Reader, std::string_view Where);

// Column hook of FillGridDB; accepted and not used.
using TProcColEvent = std::function<void(int ACol, QString& Value)>;

// Refills ADataSet from the reply: one record per row, the row's fields going to the dataset's
// fields in order (calculated fields are skipped and take no text field). A field whose text
// does not convert to the field's type (integer, float, BCD, date-time, Boolean) is null;
// string fields take the text as it is. The grids are told once, at the end, also when an
// exception leaves. Returns whether the dataset held records before; the current record is the
// first one afterwards. ProcCol and the two strings are not used.
bool FillGridDB(const QString& Text, TMemDataSet* ADataSet, const TProcColEvent& ProcCol = {},
                const QString& AUnused1 = QString(), const QString& AUnused2 = QString());

// Refills an unbound grid's data from the reply: one record per row; each row's fields go to
// the items in order while there are items (an empty field is null, others the untrimmed
// text). The grid is told once, at the end, also when an exception leaves. The view overload
// takes a table or card view showing a TUnboundDataSource (std::invalid_argument otherwise).
void FillGridView(TUnboundDataSource* ASource, const QString& Text);
void FillGridView(QAbstractItemView* View, const QString& Text);

// The daily web token (WebKeyOfDay of the wire library): 32 lower-case hexadecimal digits of the
// MD5 of the prefix followed by the day as "yyyyMMdd", in GBK. The prefix is a setting shared with
// every other user of the token; it starts as C_DEFAULT_WEB_KEY_PREFIX.
QString GetWebKey();  // today, local time
QString GetWebKey(const QDate& ADay);
void SetWebKeyPrefix(const QString& APrefix);
QString WebKeyPrefix();
// The token of ADay with the prefix of the setting Web/TokenPrefix of Config/Marrowby.ini below
// the program folder (C_DEFAULT_WEB_KEY_PREFIX when unset), which also becomes the prefix of
// GetWebKey: every page that carries the token takes it from here, so one setting serves them all.
QString GetWebKeyOfSetting(const QDate& ADay);

// The first generation's request sender. It puts nothing on the wire (the second generation
// carries every request), so it answers false: the request was not sent. It returns at once.
// The first form makes the request number Serial * 256 + Reserved.
bool GRequestSQLData(int Serial, int Reserved, const QString& SQL);
bool GRequestSQLData(uint16_t ID, const QString& SQL);

// A grid data source of a window's row records, filled from a reply by a row parser.
template <class T>
class TCustomDataSource_JMWV1 : public TCustomListDataSource<T> {
public:
    using Tptr = T*;
    // Fills the freshly allocated row from the row's text (with its "ГΕ").
    using TFillDataProc = std::function<void(Tptr ARow, const QString& ARowText)>;

    explicit TCustomDataSource_JMWV1(QObject* parent = nullptr) : TCustomListDataSource<T>(parent) {}

    // Replaces every row by the rows of the reply. A row parser that raises ends the fill with
    // the rows parsed so far; the exception is logged and does not leave. The grid is not told:
    // the caller calls DataChanged afterwards.
    void FillData(const QString& AData, const TFillDataProc& ARowProc) {
        this->Clear();
        TReplyRowReader reader(ReplyView(AData));
        std::u16string_view row;
        while (reader.Next(row)) {
            this->FRecordList.reserve(this->FRecordList.size() + 1);
            T* p = nullptr;
            this->DoAllocMem(p);
            try {
                if (ARowProc) ARowProc(p, ReplyString(row));
            } catch (...) {
                this->DoFreeMem(p);
                FrameworkLog("FillData: row " + std::to_string(reader.RowsRead()) + " not parsed (" +
                             DescribeException(std::current_exception()) + "); " +
                             std::to_string(reader.RowsRead() - 1) + " row(s) kept");
                return;
            }
            this->FRecordList.push_back(p);
        }
        LogReplyRefusal(reader, "FillData");
    }
};
