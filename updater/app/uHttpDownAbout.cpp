/*
 * Builds a fixed-text dialog entirely in its constructor: two centred labels above a button that
 * closes it through accept, with every widget parented to the dialog, which deletes them with
 * itself.
 */
#include "uHttpDownAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmHttpDownAbout::TfmHttpDownAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("关于  Velmora更新器"));
    resize(391, 221);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("Velmora更新器"), this), 0, Qt::AlignCenter);
    layout->addWidget(new QLabel(QString::fromUtf8("版本: 1.0"), this), 0, Qt::AlignCenter);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
