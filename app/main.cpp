#include "desktop.h"
#include "form1.h"
#include "program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    Form1 form;
    return RunProgram(form);
}
