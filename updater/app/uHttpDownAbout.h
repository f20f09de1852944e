#pragma once
// The update program's about box.
#include <QDialog>

class TfmHttpDownAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmHttpDownAbout(QWidget* parent = nullptr);
};
