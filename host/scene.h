#pragma once

#include <QImage>
#include <QString>

class HostWindow;
class QWidget;

// A state of the window to show, for a person who starts it so and for
// pictures of it: which shelf is in front, its display style, a bookmark
// chosen in it and its context menu or its tool tip open.
struct SceneOptions {
    // The title or the bundle folder name of the shelf to put in front.
    QString shelf;
    // A shelf's display style (1: outline, 2: columns); 0 leaves it.
    int displayStyle = 0;
    // Titles from the top, separated by "/": "Reading/Formats/XBEL".
    QString selectPath;
    bool contextMenu = false;
    // The chosen row's tool tip, as a pointer resting on it shows it.
    bool toolTip = false;
};

// Sets the shown window up as asked; the empty string when it went well,
// else what could not be done, for the person to read.
QString arrangeScene(HostWindow& window, const SceneOptions& options);

// A picture of the window with its open popup menus and tool tip drawn in
// where they stand.
QImage pictureOfWindow(QWidget& window);
