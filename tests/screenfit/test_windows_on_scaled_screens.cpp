#include "quvdirect/ui/ConsoleWindow.h"
#include "quvflash/ui/UpdaterWindow.h"
#include "terrava/ui/ConfigWindow.h"
#include "terrava/ui/IpChangeQuestion.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FakePeer.h"
#include "tests/support/Pump.h"
#include "tests/support/Widgets.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using quvtest::child;

namespace {

struct Placed {
    const char *name;
    QRect geometry; // in the window's contents
};

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

devicelink::LinkSettings linkTo(const quvtest::FakePeer &peer)
{
    return devicelink::LinkSettings{0, peer.port(), QHostAddress(QHostAddress::LocalHost)};
}

// Shows the window and lets what it does on showing run: its own placement, and the
// fitting to the screen queued behind it.
void showSettled(QWidget &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    quvtest::pumpFor(100);
}

QSize frameExtent(const QWidget &window)
{
    return window.frameGeometry().size() - window.size();
}

void expectPlaced(const QWidget &contents, const std::vector<Placed> &controls)
{
    for (const Placed &c : controls) {
        const QWidget *w = child<QWidget>(contents, c.name);
        EXPECT_EQ(w->parentWidget(), &contents) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    }
}

// Every control can be brought into view: the scroll bars span the whole contents, and
// tabbing from the first control through all of them scrolls each into view in turn.
void expectEveryControlReachable(QScrollArea &area)
{
    QWidget *contents = area.widget();
    const QWidget *viewport = area.viewport();
    EXPECT_EQ(area.horizontalScrollBar()->maximum(), std::max(0, contents->width() - viewport->width()));
    EXPECT_EQ(area.verticalScrollBar()->maximum(), std::max(0, contents->height() - viewport->height()));
    const auto inView = [&](const QWidget *w) {
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };

    QList<QWidget *> tabStops;
    for (QWidget *w : contents->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(contents))
            tabStops << w;
    }
    ASSERT_GT(tabStops.size(), 10);
    area.horizontalScrollBar()->setValue(0);
    area.verticalScrollBar()->setValue(0);
    tabStops.front()->setFocus();
    QSet<QWidget *> reached;
    for (int i = 0; i < 2 * tabStops.size() && reached.size() < tabStops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(inView(focus)) << focus->objectName().toStdString() << " not scrolled into view";
        reached.insert(focus);
    }
    for (QWidget *w : tabStops)
        EXPECT_TRUE(reached.contains(w)) << w->objectName().toStdString() << " never reached by tabbing";
}

void expectScaledScreen(const QSize &area)
{
    ASSERT_EQ(availableArea().size(), area);
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
}

} // namespace

// 1200 by 900 pixels at 150 %: 800 by 600 for the windows. The configuration window is
// taller than that; its contents scroll up and down in a window as high as the screen,
// widened by the scroll bar so that nothing scrolls sideways. The menu stays on top.
TEST(SmallScreen, ConfigurationWindowScrollsItsFieldsWithinTheScreen)
{
    expectScaledScreen(QSize(800, 600));
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    terrava::ConfigWindow form(dialogs, linkTo(device));
    showSettled(form);

    const QRect area = availableArea();
    EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().x() << "," << form.frameGeometry().y();
    EXPECT_EQ(form.frameGeometry().height(), area.height());
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // still a fixed frame

    auto *scroll = child<QScrollArea>(form, "fitScrollArea");
    QWidget *contents = scroll->widget();
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->size(), QSize(754, 646));
    EXPECT_EQ(scroll->viewport()->width(), 754);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(form.menuBar()->isVisible());
    EXPECT_FALSE(scroll->isAncestorOf(form.menuBar()));
    EXPECT_EQ(form.menuBar()->y(), 0);

    expectPlaced(*contents, {
        {"Ch1Sw1", {96, 200, 73, 21}},
        {"Ch4Byt", {360, 616, 73, 21}},
        {"IP_Address", {584, 136, 121, 21}},
        {"DeviceName", {584, 296, 153, 21}},
        {"searchButton", {440, 328, 313, 25}},
        {"deviceList", {440, 360, 313, 97}},
        {"uploadButton", {440, 464, 129, 73}},
        {"downloadButton", {624, 464, 129, 73}},
        {"devicePicture", {440, 560, 313, 81}},
    });
    // The whole grid takes focus when tabbing, the list and the buttons too.
    child<QListWidget>(form, "deviceList")->addItem(QStringLiteral("192.168.001.250 Saal"));
    child<QListWidget>(form, "deviceList")->setCurrentRow(0);
    expectEveryControlReachable(*scroll);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The console is wider than the screen: its rows scroll sideways in a window as wide as
// the screen, lifted from its designed place low on the screen. The first slider keeps
// the focus it starts with.
TEST(SmallScreen, ConsoleScrollsSidewaysWithinTheScreen)
{
    expectScaledScreen(QSize(800, 600));
    quvtest::FakeDialogs dialogs;
    quvdirect::ConsoleWindow form(dialogs);
    showSettled(form);

    const QRect area = availableArea();
    EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().x() << "," << form.frameGeometry().y();
    EXPECT_EQ(form.frameGeometry().width(), area.width());
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(form, "levelSlider1"));

    auto *scroll = child<QScrollArea>(form, "fitScrollArea");
    QWidget *contents = scroll->widget();
    ASSERT_NE(contents, nullptr);
    // The client area the console has where it fits: 1309 by 317 with its frame.
    EXPECT_EQ(contents->size(), QSize(1309, 317) - frameExtent(form));
    EXPECT_EQ(scroll->viewport()->height(), contents->height());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

    expectPlaced(*contents, {
        {"targetAddress", {88, 8, 121, 21}},
        {"openButton", {224, 8, 75, 25}},
        {"levelSlider1", {16, 40, 449, 45}},
        {"levelSlider5", {16, 200, 449, 45}},
        {"ch1Louder", {480, 40, 75, 25}},
        {"ch5PrioSub", {1208, 200, 75, 25}},
        {"startButton", {24, 248, 75, 25}},
        {"stopButton", {112, 248, 75, 25}},
    });
    EXPECT_EQ(child<QLabel>(form, "lastCommand")->pos(), QPoint(272, 256));
    expectEveryControlReachable(*scroll);
    EXPECT_FALSE(form.commandSender().hasSocket()); // tabbing through sent nothing
}

// The updater fits the small screen: as designed, centred, with nothing around its
// controls.
TEST(SmallScreen, UpdaterThatFitsStaysAsDesigned)
{
    expectScaledScreen(QSize(800, 600));
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    quvflash::UpdaterWindow form(dialogs, linkTo(device));
    showSettled(form);
    EXPECT_EQ(form.frameGeometry().size(), QSize(469, 143));
    EXPECT_EQ(form.frameGeometry().center(), availableArea().center());
    EXPECT_EQ(form.findChild<QScrollArea *>(), nullptr);
    EXPECT_EQ(child<QWidget>(form, "progressGauge")->parentWidget(), &form);
    EXPECT_EQ(child<QWidget>(form, "progressGauge")->geometry(), QRect(7, 91, 442, 16));
}

// 3840 by 2160 at 150 %: every window fits, and each keeps its designed size and place
// with its controls directly in it.
TEST(LargeScreen, WindowsThatFitStayAsDesigned)
{
    expectScaledScreen(QSize(2560, 1440));
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    const QRect area = availableArea();

    terrava::ConfigWindow config(dialogs, linkTo(device));
    showSettled(config);
    EXPECT_EQ(config.findChild<QScrollArea *>(QStringLiteral("fitScrollArea")), nullptr);
    EXPECT_EQ(config.centralWidget()->size(), QSize(754, 646));
    EXPECT_EQ(config.size(), QSize(754, 646 + config.menuBar()->height()));
    EXPECT_EQ(child<QWidget>(config, "Ch4Byt")->parentWidget(), config.centralWidget());
    EXPECT_TRUE(area.contains(config.frameGeometry()));

    quvdirect::ConsoleWindow console(dialogs);
    showSettled(console);
    EXPECT_EQ(console.findChild<QScrollArea *>(), nullptr);
    EXPECT_EQ(console.frameGeometry(), QRect(233, 775, 1309, 317));
    EXPECT_EQ(child<QWidget>(console, "ch5PrioSub")->parentWidget(), &console);
    EXPECT_EQ(child<QWidget>(console, "ch5PrioSub")->geometry(), QRect(1208, 200, 75, 25));

    quvflash::UpdaterWindow updater(dialogs, linkTo(device));
    showSettled(updater);
    EXPECT_EQ(updater.findChild<QScrollArea *>(), nullptr);
    EXPECT_EQ(updater.frameGeometry().size(), QSize(469, 143));
    EXPECT_EQ(updater.frameGeometry().center(), area.center());
}

// At 150 % a button's 32-pixel icon is shown with 48 device pixels: the arrow is drawn
// at that size, not a 32-pixel one enlarged or shown small, and so is its disabled look.
TEST(Pictures, ButtonGlyphsAreDrawnAtTheScreensPixelRatio)
{
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    terrava::ConfigWindow form(dialogs, linkTo(device));
    const auto *upload = child<QPushButton>(form, "uploadButton");
    ASSERT_EQ(upload->devicePixelRatio(), 1.5);
    ASSERT_EQ(upload->iconSize(), QSize(32, 32));

    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        const QPixmap pixmap = upload->icon().pixmap(upload->iconSize(), upload->devicePixelRatio(), mode);
        EXPECT_EQ(pixmap.size(), QSize(48, 48)) << mode;
        EXPECT_EQ(pixmap.devicePixelRatio(), 1.5) << mode;
        const QImage arrow = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(arrow.size(), QSize(48, 48));
        EXPECT_GT(qAlpha(arrow.pixel(24, 9)), 200) << mode;  // head
        EXPECT_GT(qAlpha(arrow.pixel(24, 40)), 200) << mode; // shaft
        EXPECT_EQ(qAlpha(arrow.pixel(5, 40)), 0) << mode;    // beside the shaft
        EXPECT_EQ(qAlpha(arrow.pixel(5, 5)), 0) << mode;     // beside the head
    }
    const QIcon &up = upload->icon();
    EXPECT_NE(up.pixmap(QSize(32, 32), 1.5, QIcon::Normal).toImage(), up.pixmap(QSize(32, 32), 1.5, QIcon::Disabled).toImage());

    terrava::IpChangeQuestion question;
    const QPixmap yes = child<QPushButton>(question, "yesButton")->icon().pixmap(QSize(16, 16), 1.5);
    EXPECT_EQ(yes.size(), QSize(24, 24));
}

// The device picture at 150 %: its four lamps are drawn with the screen's pixels, not
// drawn at 100 % and enlarged.
TEST(Pictures, DevicePictureIsDrawnAtTheScreensPixelRatio)
{
    quvtest::FakeDialogs dialogs;
    quvtest::FakePeer device;
    terrava::ConfigWindow form(dialogs, linkTo(device));
    QWidget *picture = child<QWidget>(form, "devicePicture");
    const QPixmap grabbed = picture->grab();
    EXPECT_EQ(grabbed.devicePixelRatio(), 1.5);
    const QImage image = grabbed.toImage().convertToFormat(QImage::Format_RGB32);

    // The lamps' pixels: wholly lamp, or partly (the edge, where the lamp's green
    // blends into the body's grey).
    int solid = 0;
    int edge = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int green = qGreen(row[x]) - qRed(row[x]);
            solid += green >= 130;
            edge += green >= 20 && green < 130;
        }
    }
    // Four lamps 12 pixels across at 100 %, 18 at 150 %.
    ASSERT_GT(solid, 700);
    // Drawn at 150 %, a lamp's edge is about one pixel wide: edge pixels are some 15 % of
    // the solid ones. Drawn at 100 % and enlarged, the edge is blurred over two or three
    // pixels: nearly half.
    EXPECT_LT(edge * 10, solid * 3) << edge << " edge pixels, " << solid << " solid";
}
