#pragma once

#include "terrava/core/ConfigFields.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

namespace terrava {

// Where the configuration window puts its fields, their captions and the grid's headings, in
// pixels of its client area. The pixel grid was drawn for an 8-point font.
class ConfigLayout {
public:
    static QSize clientSize(); // 754 by 646

    // How a field is captioned.
    enum class Caption {
        Grid,      // by its column's heading and its row's caption
        Above,     // by a caption above the control
        OnControl, // by the check box's own text (DHCP)
    };
    struct Place {
        QRect control;
        Caption caption = Caption::Grid;
        QPoint captionAt;    // top left of the caption above the control
        QString captionName; // object name of that caption: those of the fields DHCP hides have one
        QPoint unitAt;       // top left of the field's unit, if it has one ("s")
    };
    static Place place(const ConfigField &field);

    // Top left of a column's heading and of a row's caption.
    static QPoint columnHeadingAt(int column);
    static QPoint rowCaptionAt(int row);
    // The width a row caption has left of the first column.
    static int rowCaptionRoom();

    // The device area right of the grid's last column: the search button, the list of the
    // devices found, Upload and Download side by side, and the device's picture.
    struct DeviceArea {
        QRect searchButton;
        QRect deviceList;
        QRect uploadButton;
        QRect downloadButton;
        QRect picture;
    };
    static DeviceArea deviceArea();

    // The fields in the order the window makes them, which is their tab order: the channels'
    // check boxes, volumes and levels column by column, the master level, the group addresses
    // row by row and in each row channel by channel, then the network block from the top.
    static std::vector<const ConfigField *> tabOrder();
};

} // namespace terrava
