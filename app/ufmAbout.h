#pragma once
// The about box ("关于Quelmar"): the product, its version and the maker's web address.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* AOwner = nullptr);

    // The maker's web site: the setting Help/MakerUrl of Config/Marrowby.ini below the program
    // folder, else kDefaultMakerUrl; only http and https addresses count.
    static constexpr const char* kDefaultMakerUrl = "http://www.velmora.cn/";
    static QString MakerAddress();

    QLabel* imgLogo1 = nullptr;
    QLabel* lbl2 = nullptr;  // the version
    QLabel* lblLink = nullptr;
    QLabel* lblModules = nullptr;
    QListWidget* lstModules = nullptr;  // kept hidden
    QPushButton* btnOk = nullptr;
};

void ShowAboutBox(QWidget* AOwner = nullptr);
// The maker's site (TfmAbout::MakerAddress) in the terminal's shared web window, caption
// "Velmora"; nothing opens an outside browser. The menu entry "Velmora" and the about box's link
// both come here.
void OpenMakerSite();
