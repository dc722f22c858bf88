#pragma once

#include <QDialog>

class QLabel;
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
    // With a warning.
    static constexpr int kWarnedWidth = 300;
    static constexpr int kWarnedHeight = 180;

    explicit IpChangeQuestion(QWidget *parent = nullptr);

    // A warning under the buttons (object name "warning"), e.g. that the new address is
    // another device's; the dialog grows to hold it. Empty: none, at the usual size.
    void setWarning(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QSize outerSize() const;

    QLabel *m_warning = nullptr;
};

} // namespace terrava
