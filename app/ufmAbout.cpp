/*
 * Shows a modal box with logo, product name, version and a link to the maker's site. ShowAboutBox
 * creates it on the stack, fills in the version and runs it, while the constructor does the rest
 * of the layout. The link closes the box and goes through OpenMakerSite, which reads the address
 * from the settings again instead of taking it from the link.
 */
#include "ufmAbout.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppHost.h"
#include "ConfigPaths.h"
#include "DataBindingVersion.h"
#include "Global.h"
#include "WebWindows.h"

namespace {
// The logo: the picture of the skins folder when there is one, else the product's name drawn.
QPixmap logo() {
    // A null pixmap means there is no usable picture; the drawn logo below is the fallback.
    if (QPixmap p = configpaths::SkinPicture("skins/About/Logo.png"); !p.isNull()) return p;
    QPixmap p(423, 150);
    QLinearGradient g(0, 0, 0, p.height());
    g.setColorAt(0, QColor(0x24, 0x3b, 0x5a));
    g.setColorAt(1, QColor(0x12, 0x1e, 0x2e));
    QPainter painter(&p);
    // A new QPixmap starts with undefined content, so the gradient has to cover all of it before
    // the text is drawn.
    painter.fillRect(p.rect(), g);
    QFont f = painter.font();
    f.setPointSize(30);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(QColor(0xf0, 0xc0, 0x40));
    painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Quelmar"));
    return p;
}
}  // namespace

QString TfmAbout::MakerAddress() {
    const QString v = WebAddressSetting("Help", "MakerUrl");
    return v.isEmpty() ? QString::fromLatin1(kDefaultMakerUrl) : v;
}

TfmAbout::TfmAbout(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QString::fromUtf8("关于Quelmar"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(463, 434);
    imgLogo1 = new QLabel(this);
    imgLogo1->setPixmap(logo());
    imgLogo1->setAlignment(Qt::AlignCenter);
    auto* product = new QLabel(QString::fromUtf8("Velmora® 智能财经终端-Quelmar"), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    product->setFont(big);
    auto* version = new QLabel(QString::fromUtf8("版本"), this);
    lbl2 = new QLabel(this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    const QString maker = MakerAddress();
    // Escaping keeps a quote or an ampersand in the address from breaking the link's attribute.
    // The two-argument arg() fills both places in one pass, so a %1 inside the address is not
    // replaced in turn.
    lblLink = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(maker.toHtmlEscaped(), maker.toHtmlEscaped()), this);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    lblLink->setTextFormat(Qt::RichText);
    // The link opens the maker's site in the terminal's own web window, which the box would cover:
    // it closes first.
    lblLink->setOpenExternalLinks(false);
    // accept() hides the box and ends its loop, but the box itself lives until exec() returns in
    // ShowAboutBox, so this handler can still finish.
    connect(lblLink, &QLabel::linkActivated, this, [this] {
        accept();
        OpenMakerSite();
    });
    lblModules = new QLabel(QString::fromUtf8("已安装的模块"), this);
    lstModules = new QListWidget(this);
    lblModules->hide();
    lstModules->hide();
    btnOk = new QPushButton(QString::fromUtf8("确定"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(imgLogo1);
    lay->addSpacing(12);
    lay->addWidget(product);
    auto* row = new QHBoxLayout;
    row->addWidget(version);
    row->addWidget(lbl2, 1);
    lay->addLayout(row);
    lay->addWidget(lblLink);
    lay->addWidget(lblModules);
    lay->addWidget(lstModules);
    lay->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    lay->addLayout(buttons);
}

void OpenMakerSite() {
    ShowSitePage(TfmAbout::MakerAddress(), QStringLiteral("Velmora"));
}

void ShowAboutBox(QWidget* AOwner) {
    // Once the application is asked to stop, no box is built, as exec() would start another event
    // loop.
    if (AppStopRequested()) return;
    TfmAbout box(AOwner);
    // The version the login read from the version file; the file itself before any login.
    QString version = Global().G_Version;
    // A failure to read the file is swallowed, so the box still opens, with an empty version
    // label.
    if (version.isEmpty()) {
        try {
            version =
                QString::fromStdString(databinding::LoadLastversion(configpaths::VersionFile())->version());
        } catch (const std::exception&) {
            // No version file: no version to show.
        }
    }
    box.lbl2->setText(version);
    box.exec();
}
