// Gives the test program one screen of the offscreen platform, of
// QUV_TEST_SCREEN_WIDTH by QUV_TEST_SCREEN_HEIGHT device pixels, scaled to 150 % as many
// a laptop's display is. Set up before main() creates the application, which reads both
// settings once.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

struct OffscreenScreen {
    QTemporaryDir dir;

    OffscreenScreen()
    {
        const QString path = dir.filePath(QStringLiteral("screen.json"));
        QFile file(path);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the screen's settings\n");
            std::exit(1);
        }
        file.write(QByteArray(R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0, "width": )")
                   + QByteArray::number(QUV_TEST_SCREEN_WIDTH) + R"(, "height": )"
                   + QByteArray::number(QUV_TEST_SCREEN_HEIGHT)
                   + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
        qputenv("QT_SCALE_FACTOR", "1.5");
    }
};

const OffscreenScreen screen;

} // namespace
