#pragma once
#include <QIcon>
#include <QPixmap>

// The pictures of the main window, drawn in 16 colours: a globe, a folder, and a page
// on its way from the one to the other.
enum class CaptureFrame {
    Start,  // the page leaves the globe
    AnimB,  // the page nearly in the folder
    AnimA,  // the page half way
    Idle,   // globe and folder, no page
};

// A 48 by 48 frame of the capture animation.
QPixmap CapturePicture(CaptureFrame frame);

// The program's icon: the globe above the folder with an arrow between them.
QIcon AppIcon();
QPixmap AppIconPixmap(int nSize);
