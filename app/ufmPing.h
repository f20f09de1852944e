#pragma once
// The response-time test of the login dialog: one line per server area, the echo time of the
// area's first server, and the chosen line handed back as the area to log in to.
#include <QDialog>
#include <QPixmap>

#include "DataBindingServers.h"

class QAction;
class QPushButton;
class QTreeWidget;
class TPingClient;

class TfmPingServer : public QDialog {
    Q_OBJECT
public:
    explicit TfmPingServer(QWidget* AOwner = nullptr);
    ~TfmPingServer() override;

    // Lines for the areas of the list (which must outlive the dialog).
    void SetServers(const databinding::IXMLServersType* AServers);
    // "重新测试": every area once more, in file order, one request after the other.
    void Ping();
    int SelectedIndex() const;

    const databinding::IXMLServersType* FintfSrvs = nullptr;
    int ReplCount = 0;

    QTreeWidget* lv1 = nullptr;
    QAction* actPing = nullptr;
    QAction* actSelect = nullptr;
    QPushButton* btnPing = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnClose = nullptr;
    TPingClient* icmp1 = nullptr;

    static constexpr int DesignWidth = 385;
    static constexpr int DesignHeight = 264;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void PingNext();
    void Reply(int ASequence, int AStatus, int AMs);
    void UpdateActions();

    QPixmap FBackground;
    int FNext = 0;  // index of the area whose request goes out next
};

// The index of the chosen area, or -1 when the dialog is closed without a choice.
int ShowPingDialog(QWidget* ALogin, const databinding::IXMLServersType& AServers);
