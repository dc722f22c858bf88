#include "terrava/ui/ConfigLayout.h"

#include <algorithm>
#include <tuple>

namespace terrava {

namespace {

constexpr int kFirstColumnX = 96;
constexpr int kColumnStep = 88;
constexpr int kHeadingY = 24;
constexpr int kRowCaptionX = 16;
constexpr int kFieldWidth = 73;
constexpr int kFieldHeight = 21;
constexpr int kCheckBoxSide = 17;
constexpr int kFieldStep = 24; // from one field of a cell to the next below it

// The top of each grid row, in the order of ConfigGrid::Row.
constexpr int kRowY[ConfigGrid::kRows] = {48, 88, 120, 160, 200, 328, 456, 584, 616};

constexpr int kNetworkX = 584;

struct NetworkPlace {
    int captionY; // -1: captioned on the control
    int controlY;
    int width;
    int height;
    const char *captionName;
};

// In the order of NetworkRow.
constexpr NetworkPlace kNetwork[] = {
    {24, 48, 41, kFieldHeight, nullptr},                   // Release
    {-1, 96, 97, kCheckBoxSide, nullptr},                  // Dhcp
    {120, 136, 121, kFieldHeight, "ipAddressCaption"},     // IpAddress
    {160, 176, 121, kFieldHeight, "subnetCaption"},        // Subnet
    {200, 216, 121, kFieldHeight, "gatewayCaption"},       // Gateway
    {240, 256, 81, kFieldHeight, nullptr},                 // KnxAddr
    {280, 296, 153, kFieldHeight, nullptr},                // DeviceName
};

// The device area stands below the network block, right of the master column.
constexpr int kDeviceAreaX = 440;
constexpr int kDeviceAreaWidth = 313;
constexpr int kExchangeButtonWidth = 129;

// The unit stands 7 pixels right of its field, 3 lower to sit on the field's text line.
constexpr int kUnitGap = 7;
constexpr int kUnitDrop = 3;

} // namespace

QSize ConfigLayout::clientSize()
{
    return QSize(754, 646);
}

ConfigLayout::Place ConfigLayout::place(const ConfigField &field)
{
    Place p;
    if (field.area == ConfigField::Area::Network) {
        const NetworkPlace &n = kNetwork[field.row];
        p.control = QRect(kNetworkX, n.controlY, n.width, n.height);
        if (n.captionY < 0) {
            p.caption = Caption::OnControl;
        } else {
            p.caption = Caption::Above;
            p.captionAt = QPoint(kNetworkX, n.captionY);
            if (n.captionName)
                p.captionName = QLatin1String(n.captionName);
        }
    } else {
        const QPoint topLeft(columnHeadingAt(field.column).x(), kRowY[field.row] + kFieldStep * (field.number - 1));
        p.control = field.control == ConfigField::Control::CheckBox
            ? QRect(topLeft, QSize(kCheckBoxSide, kCheckBoxSide))
            : QRect(topLeft, QSize(kFieldWidth, kFieldHeight));
    }
    p.unitAt = QPoint(p.control.x() + p.control.width() + kUnitGap, p.control.y() + kUnitDrop);
    return p;
}

QPoint ConfigLayout::columnHeadingAt(int column)
{
    return QPoint(kFirstColumnX + kColumnStep * column, kHeadingY);
}

QPoint ConfigLayout::rowCaptionAt(int row)
{
    return QPoint(kRowCaptionX, kRowY[row]);
}

int ConfigLayout::rowCaptionRoom()
{
    return kFirstColumnX - kRowCaptionX - 2;
}

ConfigLayout::DeviceArea ConfigLayout::deviceArea()
{
    DeviceArea a;
    a.searchButton = QRect(kDeviceAreaX, 328, kDeviceAreaWidth, 25);
    a.deviceList = QRect(kDeviceAreaX, 360, kDeviceAreaWidth, 97);
    a.uploadButton = QRect(kDeviceAreaX, 464, kExchangeButtonWidth, 73);
    // Download is flush with the area's right edge.
    a.downloadButton = QRect(kDeviceAreaX + kDeviceAreaWidth - kExchangeButtonWidth, 464, kExchangeButtonWidth, 73);
    a.picture = QRect(kDeviceAreaX, 560, kDeviceAreaWidth, 81);
    return a;
}

std::vector<const ConfigField *> ConfigLayout::tabOrder()
{
    std::vector<const ConfigField *> order;
    for (const ConfigField &f : configFields())
        order.push_back(&f);
    const auto key = [](const ConfigField *f) {
        if (f->area == ConfigField::Area::Network)
            return std::make_tuple(2, f->row, 0, 0);
        if (f->row <= ConfigGrid::LevelRow)
            return std::make_tuple(0, f->column, f->row, 0);
        return std::make_tuple(1, f->row, f->column, f->number);
    };
    std::stable_sort(order.begin(), order.end(), [&](const ConfigField *a, const ConfigField *b) { return key(a) < key(b); });
    return order;
}

} // namespace terrava
