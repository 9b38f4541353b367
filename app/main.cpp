#include "command_line.h"
#include "desktop.h"
#include "form1.h"
#include "language.h"
#include "program.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The user's language first: the command line is answered in it too.
    const QString catalogueFolder = Language::CatalogueFolder(Desktop::ProgramFolder());
    Language::Catalogues catalogues(Language::UsersLanguage(catalogueFolder), catalogueFolder);

    // Answered before anything starts: --help and --version need no display.
    const CommandLineAnswer answer =
        ReadCommandLine({argv + 1, argv + argc}, ProcessEnvironment, [&](const char* context, const char* english) {
            return catalogues.Translate(context, english).toStdString();
        });
    if (answer.action == CommandLineAnswer::Action::Exit) {
        std::fputs(answer.out.c_str(), stdout);
        if (!answer.error.empty())
            std::fprintf(stderr, "%s\n", answer.error.c_str());
        return answer.status;
    }

    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    // Qt's dialogs and the window in the same language, from their first text.
    catalogues.Install();
    // Desktops match the window to its menu entry and icon by this name, the
    // desktop entry's file name without ".desktop" (on Wayland, the app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(KORMEL_APP_ID));
    Form1 form;
    return RunProgram(form);
}
