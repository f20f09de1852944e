#pragma once
// The nine news-list windows of TPluginFerrul: one window shape (date and title of each item,
// asked from the server when the window opens), one member per list kind. Double-clicking an
// item opens its article through the article plug-in.
#include "FeaturePlugin.h"

#include <QString>

class QTableView;

struct TFerrulRec {
    int ID = 0;  // the article's number
    QString Title;
    double Dt = 0;  // publication date and time (date-time value); 0 when unknown
};

struct TFerrulKind {
    const char* Capton;         // menu caption = window caption
    const char* FormName;       // the window's name (its saved layout is kept under it)
    int Tbl;                    // the server's article table of its items
    bool StrictDate;            // a date that does not convert ends the list
    int Width, Height;          // client area
    int DateWidth, TitleWidth;  // 0: the grid's own widths
    const char* FontFamily;
    int FontPixels;
};

constexpr int C_FERRUL_KINDS = 9;
extern const TFerrulKind C_FerrulKinds[C_FERRUL_KINDS];

// The request text of list AKind for the user level AUserLv.
QString FerrulRequest(int AKind, int AUserLv);
// Fills a row from its reply text: ID (field 0, 0 when not a number), Dt (field 1), Title
// (field 2). With AStrictDate a date that does not convert raises std::invalid_argument; else it
// gives 0.
void FerrulParseRow(bool AStrictDate, TFerrulRec* ARow, const QString& ARowText);
// The date cell: two-digit year, month, day, hour and minute; empty for 0.
QString FerrulDateText(double ADt);

class TfmFerrulList : public TPluginStockFormBase {
    Q_OBJECT
public:
    enum : int { tagDate = 1, tagTitle = 2 };

    class TCustDataSource : public TCustomDataSource_JMWV1<TFerrulRec> {
    public:
        using TCustomDataSource_JMWV1<TFerrulRec>::TCustomDataSource_JMWV1;
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    };

    TfmFerrulList(int AKind, QWidget* AOwner);
    ~TfmFerrulList() override;

    int Kind() const { return FKind; }
    TCustDataSource* ds = nullptr;
    QTableView* grdtvgrd1TableView1 = nullptr;

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void LoadConfig() override;
    void SaveConfig() override;
    // What a double-click on record ARecordIndex does: the article of that row in the article
    // plug-in (nothing when it is not loaded).
    void OpenArticle(int ARecordIndex);

private:
    int FKind;
};

// One class per list, so that each list has its own window variable.
template <int K>
class TfmFerrulKind : public TfmFerrulList {
public:
    explicit TfmFerrulKind(QWidget* AOwner = nullptr) : TfmFerrulList(K, AOwner) {}
};

// The open window of each kind; null while it is closed.
extern TfmFerrulList* FerrulForms[C_FERRUL_KINDS];
