#pragma once

#include <QDialog>
#include <QStringList>

namespace terrava {

// The information dialog: four lines ("infoLine1" to "infoLine4") with what a support call
// asks first (program and version, build date and Qt version, the copyright holder, where
// the manual is) and "OK". The lines can be selected and copied.
class InfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit InfoDialog(QWidget *parent = nullptr);

    // The four lines, for this build and the Qt it runs with.
    static QStringList lines();
};

} // namespace terrava
