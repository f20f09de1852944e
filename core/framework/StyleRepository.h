#pragma once
// Named cell styles shared by every grid of the process (the data module fills them from the
// style scheme; windows hold pointers to them). A style is never removed once added, only
// changed in place, so the pointers that windows keep in their style tables stay valid when
// the scheme is applied again.
#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

struct TGridStyle {
    QString Name;
    QColor Color;  // background
    QColor TextColor;
    bool HasFont = false;
    QFont Font;  // used only when HasFont
};

class TStyleRepository {
public:
    // The style of that name, created empty when there is none yet.
    TGridStyle* Add(const QString& AName);
    // Names compare with regard to case; nullptr when there is none.
    TGridStyle* Find(const QString& AName) const;
    int Count() const { return static_cast<int>(FOrder.size()); }
    TGridStyle* Items(int Index) const { return FOrder.at(static_cast<size_t>(Index)); }

private:
    std::unordered_map<QString, std::unique_ptr<TGridStyle>> FByName;
    std::vector<TGridStyle*> FOrder;
};

// The process-wide repository (main thread only).
TStyleRepository& StyleRepository();
