// The empty window plus one line of text: what any window that shows text pays before its
// own work (the font configuration read and one font loaded). Beside the empty window it
// separates that fixed cost from what each tool adds.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 300);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Quv4"), &window));
    window.show();
    return app.exec();
}
