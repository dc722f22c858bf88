#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace terrava {

// The IP question: "Ja" ends it with yes, "Nein" with no, the frame's close with cancel.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    QLabel *Label1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace terrava
