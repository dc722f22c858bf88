/*
 * Declares a dialog whose child widgets are public members, created in its constructor and owned
 * by the dialog.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace terrava {

// The Info dialog.
class TInfo : public QDialog {
    Q_OBJECT
public:
    explicit TInfo(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QPushButton *Button1;

    void Button1Click();
};

} // namespace terrava
