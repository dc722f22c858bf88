#pragma once

#include <QDialog>

namespace terrava {

// The question before an upload that changes the device's address: "Ja" ends it with
// yes, "Nein" with no, the frame's close with cancel. Buttons "yesButton" and "noButton".
class IpChangeQuestion : public QDialog {
    Q_OBJECT
public:
    explicit IpChangeQuestion(QWidget *parent = nullptr);
};

} // namespace terrava
