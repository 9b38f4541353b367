#include "desktop.h"
#include "form1.h"
#include "program.h"
#include "wave_out.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // While Qt connects to the display and the window is made, the sound
    // server's connection, the desktop's fonts and Qt's image plugins are
    // made ready on threads of their own.
    waveOutConnectAhead();
    Desktop::PrepareApplication();
    Desktop::StartUpTask fonts(Desktop::LoadFontConfiguration);
    QApplication application(argc, argv);
    Desktop::StartUpTask images(Desktop::LoadImagePlugins);
    fonts.Wait();
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kormel-obstacle"));
    Form1 form;
    images.Wait();
    return RunProgram(form);
}
