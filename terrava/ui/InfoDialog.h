#pragma once

#include <QDialog>

namespace terrava {

// The information dialog: four lines of text ("infoLine1" to "infoLine4") and "OK".
class InfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit InfoDialog(QWidget *parent = nullptr);
};

} // namespace terrava
