// Prints where the window lays out its controls, from the window's own code:
// scripts that click a control learn its box here rather than keep a copy of
// the layout.
//
//   window-layout

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "form1.h"

namespace {

constexpr const char* kUsage =
    "usage: window-layout\n"
    "\n"
    "Lays out the simulator's window, without showing it or starting its sound,\n"
    "and prints the box of each control that the user can see: a 'control' row\n"
    "a control, tab separated, its columns named once by the '#control'\n"
    "header: name, then left, top, width and height in logical pixels of the\n"
    "window's client area. Runs on Qt's offscreen platform, whatever the\n"
    "display, at its 96 dots per inch and with its font: 15 twips to the\n"
    "pixel, as on every display of that resolution whose desktop font is of\n"
    "10 points or less (a larger font, or more dots per inch, grows the\n"
    "window).\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // No display is needed to lay the window out, nor the desktop's
    // services that a display's platform plugin would connect to.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const Form1 form;
    std::printf("#control\tname\tleft\ttop\twidth\theight\n");
    for (const QWidget* control : form.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || !control->isVisibleTo(&form))
            continue;
        const QPoint corner = control->mapTo(&form, QPoint(0, 0));
        std::printf("control\t%s\t%d\t%d\t%d\t%d\n", name.toUtf8().constData(), corner.x(), corner.y(),
                    control->width(), control->height());
    }
    return 0;
}
