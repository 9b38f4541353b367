#include "desktop.h"
#include "form1.h"
#include "program.h"
#include "wave_out.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // While Qt connects to the display, the sound server's client library
    // and connection and the desktop's fonts are made ready on threads of
    // their own, and the session bus's connection while the window is made.
    Desktop::StartUpTask sound(waveOutConnectAhead);
    Desktop::PrepareApplication();
    Desktop::StartUpTask fonts(Desktop::LoadFontConfiguration);
    QApplication application(argc, argv);
    Desktop::StartUpTask bus(Desktop::ConnectSessionBus);
    fonts.Wait();
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kormel-obstacle"));
    Form1 form;
    return RunProgram(form);
}
