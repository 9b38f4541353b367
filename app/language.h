#pragma once

// The program in the user's language. At start-up, for the first of the
// user's languages (QLocale::system().uiLanguages(): LANGUAGE, then LC_ALL,
// LC_MESSAGES or LANG) that the program speaks, Qt's own catalogue
// (qtbase_<language>.qm from Qt's translations folder: the file dialog's and
// the message box's buttons) and then the program's (kormel-obstacle_
// <language>.qm) are loaded. English is the program's own: for it, for C and
// POSIX, and for a language that has no catalogue of the program's, nothing
// is loaded and every text is the one written in the code.
//
// Loading needs no application, so that the command line, read before there
// is one, is answered in the user's language too. Everything here runs on the
// event thread.

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <string>

namespace Language {

// Where the program's catalogues are: "translations" in the program's folder
// as it is built, else share/kormel-obstacle/translations of the prefix that
// the program's folder (<prefix>/lib/kormel-obstacle) is installed under.
QString CatalogueFolder(const std::string& programFolder);

// The language of the first of `uiLanguages` (QLocale's names: "de-AT",
// "fr", "C") that the program speaks: empty for English ("en", "C",
// "POSIX"), else one that `hasCatalogue` has ("de"). Empty when none is.
QString Choose(const QStringList& uiLanguages, const std::function<bool(const QString& language)>& hasCatalogue);

// The user's language, of those with a catalogue in `folder`.
QString UsersLanguage(const QString& folder);

// The catalogues of one language: Qt's and the program's. The program's
// texts in it, from the moment they are loaded; Qt's and the window's, once
// installed into the application.
class Catalogues {
public:
    // `language` empty: none, every text English.
    Catalogues(const QString& language, const QString& folder);
    ~Catalogues();
    Catalogues(const Catalogues&) = delete;
    Catalogues& operator=(const Catalogues&) = delete;

    // The language whose catalogue of the program's was loaded; empty when
    // none was.
    QString Loaded() const { return loaded_; }

    // Into the application, which must exist; taken out again when the
    // catalogues go.
    void Install();

    // The program's text for `english` in `context`, or `english` itself
    // where the catalogue has none.
    QString Translate(const char* context, const char* english) const;

private:
    QTranslator qt_;
    QTranslator own_;
    QString loaded_;
    bool qtLoaded_ = false;
};

}  // namespace Language
