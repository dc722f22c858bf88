// The smallest Qt Widgets program with one window: what every tool's start-up and memory
// are measured against.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 300);
    window.show();
    return app.exec();
}
