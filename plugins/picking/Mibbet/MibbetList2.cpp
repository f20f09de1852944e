#include "MibbetList2.h"

TfmMibbetList2* fmMibbetList2 = nullptr;

TfmMibbetList2::TfmMibbetList2(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmMibbetList2"));
    setWindowTitle(QString::fromUtf8("Tovrin炒股器"));
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    setFont(f);
    resize(1276, 717);
    TPluginBase::InitStyles(this);
}

TfmMibbetList2::~TfmMibbetList2() = default;
