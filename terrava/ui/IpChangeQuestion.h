#pragma once

#include <QDialog>

class QShowEvent;

namespace terrava {

// The question before an upload that changes the device's address: "Ja" ends it with
// yes, "Nein" with no, the frame's close with cancel. Buttons "yesButton" and "noButton".
// 197 by 114 pixels with its frame, centred on the screen each time it is shown.
class IpChangeQuestion : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 197;
    static constexpr int kOuterHeight = 114;

    explicit IpChangeQuestion(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace terrava
