#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

namespace Language {

namespace {

// The catalogues' names: the program's, and Qt's of its base modules.
const QString kOwnName = QStringLiteral("kormel-obstacle_");
const QString kQtName = QStringLiteral("qtbase_");

QString OwnFile(const QString& folder, const QString& language)
{
    return folder + QLatin1Char('/') + kOwnName + language + QStringLiteral(".qm");
}

}  // namespace

QString CatalogueFolder(const std::string& programFolder)
{
    const QString program = QString::fromStdString(programFolder);
    const QString built = program + QStringLiteral("/translations");
    if (QFileInfo(built).isDir())
        return built;
    // From <prefix>/lib/kormel-obstacle to the catalogues' folder under the
    // same prefix, as the package installs them.
    return QDir::cleanPath(program + QLatin1Char('/') + QStringLiteral(KORMEL_CATALOGUES_FROM_PROGRAM));
}

QString Choose(const QStringList& uiLanguages, const std::function<bool(const QString& language)>& hasCatalogue)
{
    for (const QString& name : uiLanguages) {
        // "de-Latn-AT", "de_AT", "de": the language is the first part.
        const QString language = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (language == QLatin1String("en") || language == QLatin1String("c") || language == QLatin1String("posix"))
            return {};
        if (!language.isEmpty() && hasCatalogue(language))
            return language;
    }
    return {};
}

QString UsersLanguage(const QString& folder)
{
    return Choose(QLocale::system().uiLanguages(),
                  [&](const QString& language) { return QFileInfo::exists(OwnFile(folder, language)); });
}

Catalogues::Catalogues(const QString& language, const QString& folder)
{
    if (language.isEmpty() || !own_.load(OwnFile(folder, language)))
        return;
    loaded_ = language;
    // Without Qt's (qt6-translations-l10n not installed), Qt's dialogs stay
    // in English and the window speaks the language all the same.
    qtLoaded_ = qt_.load(kQtName + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

Catalogues::~Catalogues()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::removeTranslator(&own_);
    QCoreApplication::removeTranslator(&qt_);
}

void Catalogues::Install()
{
    // The last installed is asked first: the program's own before Qt's.
    if (qtLoaded_)
        QCoreApplication::installTranslator(&qt_);
    if (!loaded_.isEmpty())
        QCoreApplication::installTranslator(&own_);
}

QString Catalogues::Translate(const char* context, const char* english) const
{
    const QString translated = loaded_.isEmpty() ? QString() : own_.translate(context, english);
    return translated.isEmpty() ? QString::fromUtf8(english) : translated;
}

}  // namespace Language
