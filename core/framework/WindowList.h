#pragma once
// A list of texts with an associated object each: the main window's lists of open windows and
// of MDI tab texts (caption with the window as object). Windows remove their own entries when
// they are destroyed; the main window listens to Changed to redraw its tabs.
#include <QObject>
#include <QString>
#include <vector>

class TWindowList : public QObject {
    Q_OBJECT
public:
    explicit TWindowList(QObject* parent = nullptr);
    ~TWindowList() override;

    int Count() const { return static_cast<int>(FItems.size()); }
    QString Strings(int Index) const;              // empty for an index out of range
    QObject* Objects(int Index) const;             // nullptr for an index out of range
    void SetStrings(int Index, const QString& S);  // ignores an index out of range
    int AddObject(const QString& S, QObject* AObject);
    // Index beyond the end appends; below 0 inserts first.
    void InsertObject(int Index, const QString& S, QObject* AObject);
    int IndexOf(const QString& S) const;  // exact text, first match, -1 when none
    int IndexOfObject(const QObject* AObject) const;
    void Delete(int Index);  // ignores an index out of range
    void Clear();

signals:
    void Changed();

private:
    struct TItem {
        QString Text;
        QObject* Object;
    };
    std::vector<TItem> FItems;
};
