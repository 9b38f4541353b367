// The peer of the start-up figure: a bare Qt program that shows one empty
// window, of the simulator's size, and waits.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(331, 596);
    window.show();
    return QApplication::exec();
}
