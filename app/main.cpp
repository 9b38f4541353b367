#include "desktop.h"
#include "form1.h"
#include "program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kormel-obstacle"));
    Form1 form;
    return RunProgram(form);
}
