/*
 * Carries reply text between the Qt-free text functions and Qt's types. The fill functions walk a
 * reply row by row with TReplyRowReader, split each row with TReplyFieldReader and store the
 * values in a dataset or grid, holding back updates until the end and logging a refused row after
 * the walk. The token functions share one process-wide prefix behind a mutex.
 */
#include "JMWProtocol_V1.h"

#include <QAbstractItemView>
#include <QSettings>
#include <mutex>
#include <stdexcept>

#include "MemDataSet.h"
#include "ResUtils.h"
#include "UnboundDataSource.h"

QString ReplyTextToString(const char* Data, int Len) {
    // Negative lengths have to stop here: converted to size_t they would become huge.
    if (!Data || Len <= 0) return {};
    return ReplyString(DecodeReplyText(Data, static_cast<size_t>(Len)));
}

QString GetDataByIndex(const QString& Text, int Index) {
    return ReplyString(GetDataByIndex(ReplyView(Text), Index));
}

int GetDataByIndex(const QString& Text, int Index, int Default) {
    return GetDataByIndex(ReplyView(Text), Index, Default);
}

double GetDataByIndex(const QString& Text, int Index, double Default) {
    return GetDataByIndex(ReplyView(Text), Index, Default);
}

bool GetDataByIndex(const QString& Text, int Index, bool Default) {
    return GetDataByIndex(ReplyView(Text), Index, Default);
}

namespace {

bool toDateTime(std::u16string_view text, QDateTime& value) {
    TReplyDateTime d;
    if (!TryReplyStrToDateTime(text, d)) return false;
    // A time alone is placed on 30 December 1899, day zero of the Delphi date scale, so "09:30"
    // becomes 1899-12-30 09:30. A date the calendar lacks ends in false.
    const QDate date = d.HasDate() ? QDate(d.Year, d.Month, d.Day) : QDate(1899, 12, 30);
    value = QDateTime(date, QTime(d.Hour, d.Minute, d.Second, d.MSec));
    return value.isValid();
}

// An invalid QVariant stands for null here. Strings leave the switch by break and are returned as
// they are, so an empty string field is an empty text, not null.
QVariant fieldValue(TFieldType type, std::u16string_view text) {
    switch (type) {
        case TFieldType::ftInteger: {
            int v = 0;
            return TryReplyStrToInt(text, v) ? QVariant(v) : QVariant();
        }
        case TFieldType::ftFloat:
        case TFieldType::ftBCD: {
            double v = 0;
            return TryReplyStrToFloat(text, v) ? QVariant(v) : QVariant();
        }
        case TFieldType::ftDateTime: {
            QDateTime v;
            return toDateTime(text, v) ? QVariant(v) : QVariant();
        }
        case TFieldType::ftBoolean: {
            bool v = false;
            return TryReplyStrToBool(text, v) ? QVariant(v) : QVariant();
        }
        case TFieldType::ftString:
            break;
    }
    return ReplyString(text);
}

}  // namespace

bool TryReplyTextToDateTime(const QString& Text, QDateTime& Value) {
    return toDateTime(ReplyView(Text), Value);
}

void LogReplyRefusal(const TReplyRowReader& Reader, std::string_view Where) {
    if (Reader.Refused()) FrameworkLog(Reader.Describe(Where));
}

bool FillGridDB(const QString& Text, TMemDataSet* ADataSet, const TProcColEvent&, const QString&,
                const QString&) {
    if (!ADataSet) throw std::invalid_argument("FillGridDB: no dataset");
    // Taken before Clear, which would make the answer false every time.
    const bool hadRecords = !ADataSet->IsEmpty();
    ADataSet->DisableControls();
    try {
        ADataSet->Clear();
        TReplyRowReader reader(ReplyView(Text));
        std::u16string_view row;
        while (reader.Next(row)) {
            const int rec = ADataSet->Append();
            TReplyFieldReader fields(row);
            std::u16string_view text;
            for (int f = 0; f < ADataSet->FieldCount(); ++f) {
                // Tested before the next text is taken, so a calculated field uses none up: with
                // fields A, B (calculated), C and a row of "x" and "y", "y" lands in C.
                if (ADataSet->Field(f).Calculated) continue;
                // A row with fewer texts than fields leaves the remaining fields of the new record
                // unset.
                if (!fields.Next(text)) break;
                ADataSet->SetValue(rec, f, fieldValue(ADataSet->Field(f).DataType, text));
            }
        }
        LogReplyRefusal(reader, "FillGridDB");
        ADataSet->First();
    } catch (...) {
        // The disable and enable calls must pair up on this path too, or the controls would stay
        // disabled after an exception.
        ADataSet->EnableControls();
        throw;
    }
    ADataSet->EnableControls();
    return hadRecords;
}

void FillGridView(TUnboundDataSource* ASource, const QString& Text) {
    if (!ASource) throw std::invalid_argument("FillGridView: no grid data");
    ASource->BeginUpdate();
    try {
        ASource->SetRecordCount(0);
        TReplyRowReader reader(ReplyView(Text));
        std::u16string_view row;
        while (reader.Next(row)) {
            const int rec = ASource->AppendRecord();
            TReplyFieldReader fields(row);
            std::u16string_view field;
            // The item count is tested first, so surplus fields of a row are never read.
            for (int item = 0; item < ASource->ItemCount() && fields.Next(field); ++item)
                ASource->SetValue(rec, item, field.empty() ? QVariant() : QVariant(ReplyString(field)));
        }
        LogReplyRefusal(reader, "FillGridView");
    } catch (...) {
        ASource->EndUpdate();
        throw;
    }
    ASource->EndUpdate();
}

void FillGridView(QAbstractItemView* View, const QString& Text) {
    if (!View) throw std::invalid_argument("FillGridView: no view");
    // The cast gives null both for a view without a data source and for one with another kind of
    // source; either is refused below.
    auto* source = dynamic_cast<TUnboundDataSource*>(TTableViewHelper(View).DataSource());
    if (!source) throw std::invalid_argument("FillGridView: the view does not show unbound grid data");
    FillGridView(source, Text);
}

namespace {

std::mutex g_webKeyLock;
// Hands out a reference to the shared string, so callers must hold g_webKeyLock for as long as
// they use it. The string is built on first use.
QString& webKeyPrefix() {
    static QString prefix = QString::fromLatin1(C_DEFAULT_WEB_KEY_PREFIX);
    return prefix;
}

}  // namespace

void SetWebKeyPrefix(const QString& APrefix) {
    std::lock_guard lock(g_webKeyLock);
    webKeyPrefix() = APrefix;
}

QString WebKeyPrefix() {
    std::lock_guard lock(g_webKeyLock);
    return webKeyPrefix();
}

QString GetWebKey(const QDate& ADay) {
    // Packs the day as decimal digits: 5 March 2024 gives 20240305.
    const uint32_t day = uint32_t(ADay.year() * 10000 + ADay.month() * 100 + ADay.day());
    // WebKeyPrefix takes the lock itself and std::mutex is not recursive, so this function must
    // not be called with g_webKeyLock held.
    return QString::fromStdString(WebKeyOfDay(WebKeyPrefix().toStdString(), day));
}

// The ini file is consulted on each call, so an edited setting takes effect at the next one. A
// value of blanks alone counts as unset because it is trimmed first.
QString GetWebKeyOfSetting(const QDate& ADay) {
    const QSettings ini(GetAppPath() + QStringLiteral("Config/Marrowby.ini"), QSettings::IniFormat);
    const QString prefix = ini.value(QStringLiteral("Web/TokenPrefix")).toString().trimmed();
    SetWebKeyPrefix(prefix.isEmpty() ? QString::fromLatin1(C_DEFAULT_WEB_KEY_PREFIX) : prefix);
    return GetWebKey(ADay);
}

QString GetWebKey() {
    return GetWebKey(QDate::currentDate());
}

// The sum is made unsigned, where wrapping is defined, and the cast keeps its low 16 bits: Serial
// 3 with Reserved 5 gives 773, while Serial 256 with Reserved 5 gives 5.
bool GRequestSQLData(int Serial, int Reserved, const QString& SQL) {
    return GRequestSQLData(
        static_cast<uint16_t>(static_cast<unsigned>(Serial) * 256u + static_cast<unsigned>(Reserved)), SQL);
}

// The first generation paused 30 ms here and sent nothing; the pause is dropped, since it
// would only stall the thread that asked (the main window's).
bool GRequestSQLData(uint16_t, const QString&) {
    return false;
}
