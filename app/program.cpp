/*
 * Runs Qt's event loop between the form's start and its terminate handler.
 */
#include "program.h"

#include "form1.h"

#include <QApplication>

int RunProgram(Form1& form)
{
    form.Start();
    const int status = QApplication::exec();
    form.Form_Terminate();
    return status;
}
