// Gives the test program one screen of the offscreen platform, of
// QUV_TEST_SCREEN_WIDTH by QUV_TEST_SCREEN_HEIGHT device pixels, scaled to 150 % as many
// laptops' displays are. Set up before main() creates the application, which reads both
// settings once.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// The platform's settings are separated by colons, so the path given has no drive
// letter: it is relative to the current folder, and on Windows the folder is made there.
QString temporaryFolderTemplate()
{
#ifdef Q_OS_WIN
    return QDir::current().filePath(QStringLiteral("screen-XXXXXX"));
#else
    return QDir::tempPath() + QStringLiteral("/screen-XXXXXX");
#endif
}

struct OffscreenScreen {
    QTemporaryDir dir{temporaryFolderTemplate()};

    OffscreenScreen()
    {
        const QString path = QDir::current().relativeFilePath(dir.filePath(QStringLiteral("screen.json")));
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
