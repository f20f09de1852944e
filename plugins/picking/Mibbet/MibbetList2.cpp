#include "MibbetList2.h"

#include <QLabel>
#include <QVBoxLayout>

TfmMibbetList2* fmMibbetList2 = nullptr;

TfmMibbetList2::TfmMibbetList2(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmMibbetList2"));
    setWindowTitle(QString::fromUtf8("Tovrin炒股器"));
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    setFont(f);
    resize(1276, 717);
    // The tool page has no content of its own; a blank page beside the chart would look broken,
    // so it says where the tool's stocks are.
    auto* hint = new QLabel(QString::fromUtf8("今日发出买点的股票见「操盘工具」面板，每两分钟刷新"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    TPluginBase::InitStyles(this);
}

TfmMibbetList2::~TfmMibbetList2() = default;
