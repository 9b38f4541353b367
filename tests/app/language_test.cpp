// The window in the user's language: German and French from the program's
// catalogues, Qt's own dialogs from Qt's, and with C.UTF-8 the system's own
// English. What the user sees and a screen reader is told, in each; every
// caption and readout of every shipped language whole in its box, in a font
// that stays readable; and on the desktop's accessibility bus, the window as
// a screen reader finds it in German and French.
#include "accessibility_fixture.h"
#include "combo_box.h"
#include "desktop.h"
#include "drawing_area.h"
#include "form1.h"
#include "get_distance.h"
#include "global_module.h"
#include "group_frame.h"
#include "language.h"
#include "modal_user.h"
#include "scene.h"
#include "screen_reader.h"
#include "window_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const QString kCatalogues = QStringLiteral(KORMEL_CATALOGUES);

bool HasCatalogue(const QString& language)
{
    return QFileInfo::exists(kCatalogues + QStringLiteral("/kormel-obstacle_") + language + QStringLiteral(".qm"));
}

// What the user sees in one language. `uiLanguages` is what Qt reads from
// the environment: LANG=de_DE.UTF-8, LANG=fr_FR.UTF-8, LANG=C.UTF-8.
struct LanguageRow {
    const char* name;
    QStringList uiLanguages;
    const char* title;
    std::map<std::string, std::string> captions;  // by control
    const char* detectionArea;
    const char* front;
    const char* rear;
    const char* side;
    const char* balance;      // the readout at mid-width
    const char* description;  // what a screen reader hears of the obstacle in front
    const char* loadMessage;  // a sound file that is not there
    const char* dialogTitle;
    const char* fileType;
    std::vector<std::string> dialogButtons;  // Qt's own
    const char* lookIn;                      // Qt's own
    std::map<std::string, std::string> accessibleNames;
};

void PrintTo(const LanguageRow& row, std::ostream* out)
{
    *out << row.name;
}

const LanguageRow kGerman{
    "German",
    {QStringLiteral("de-DE"), QStringLiteral("de-Latn-DE"), QStringLiteral("de")},
    "Kormel Hinderniserkennung",
    {{"Label2", "Warnton:"},
     {"Command2", "Auswählen..."},
     {"Label1", "Abstand zum Hindernis:"},
     {"Label3", "mm"},
     {"Command1", "Beenden"},
     {"Label8", "Balance links - rechts:"},
     {"Label7", "Vorne - hinten:"},
     {"Frame1", "Einstellungen der Soundkarten"},
     {"Label10", "Soundkarte vorne"},
     {"Label11", "Soundkarte hinten"},
     {"Command3", "Ton testen"}},
    "Erfassungsbereich",
    "Vorne",
    "Hinten",
    "Seitlich",
    "50\u00a0%",
    "300 mm, Balance 50\u00a0%, Vorne",
    "Fehler beim Öffnen der Tondatei (Fehlercode 2)",
    "Warnton aus WAV-Datei laden",
    "Microsoft-Wave-Datei (*.wav)",
    {"&Öffnen", "Abbrechen"},
    "Suchen in:",
    {{"Picture1", "Position des Hindernisses"},
     {"Combo1", "Warnton"},
     {"Combo3", "Soundkarte vorne"},
     {"Combo4", "Soundkarte hinten"},
     {"Command2", "Auswählen..."},
     {"Command1", "Beenden"}},
};

const LanguageRow kFrench{
    "French",
    {QStringLiteral("fr-FR"), QStringLiteral("fr-Latn-FR"), QStringLiteral("fr")},
    "Détection d'obstacles Kormel",
    {{"Label2", "Fichier son\u00a0:"},
     {"Command2", "Parcourir..."},
     {"Label1", "Distance de l'obstacle\u00a0:"},
     {"Label3", "mm"},
     {"Command1", "Quitter"},
     {"Label8", "Balance gauche - droite\u00a0:"},
     {"Label7", "Avant - arrière\u00a0:"},
     {"Frame1", "Réglages des cartes son"},
     {"Label10", "Carte son avant"},
     {"Label11", "Carte son arrière"},
     {"Command3", "Tester le son"}},
    "Zone de détection",
    "Avant",
    "Arrière",
    "Côté",
    "50\u00a0%",
    "300 mm, balance 50\u00a0%, Avant",
    "Erreur à l'ouverture du fichier son (code 2)",
    "Charger un fichier son WAV",
    "Fichier Microsoft Wave (*.wav)",
    {"&Ouvrir", "Annuler"},
    "Voir dans :",
    {{"Picture1", "Position de l'obstacle"},
     {"Combo1", "Fichier son"},
     {"Combo3", "Carte son avant"},
     {"Combo4", "Carte son arrière"},
     {"Command2", "Parcourir..."},
     {"Command1", "Quitter"}},
};

// C.UTF-8: no catalogue is loaded, every text is the one in the code.
const LanguageRow kEnglish{
    "English",
    {QStringLiteral("C")},
    "Kormel obstacle detection system",
    {{"Label2", "Sound file:"},
     {"Command2", "Browse..."},
     {"Label1", "Distance from obstacle :"},
     {"Label3", "mm"},
     {"Command1", "Exit"},
     {"Label8", "Left - Right balance :"},
     {"Label7", "Front - Rear flag :"},
     {"Frame1", "Sound Card Settings"},
     {"Label10", "Front Sound Card"},
     {"Label11", "Rear Sound Card"},
     {"Command3", "Test Sound"}},
    "Detection Area",
    "Front",
    "Rear",
    "Side",
    "50%",
    "300 mm, balance 50%, Front",
    "Error opening input file, rc = 2",
    "Load a Wav Sound File",
    "Microsoft Wave (*.wav)",
    {"&Open", "Cancel"},
    "Look in:",
    {{"Picture1", "Obstacle position"},
     {"Combo1", "Sound file"},
     {"Combo3", "Front Sound Card"},
     {"Combo4", "Rear Sound Card"},
     {"Command2", "Browse..."},
     {"Command1", "Exit"}},
};

std::string Shown(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text().toStdString();
    if (const auto* frame = qobject_cast<const QGroupBox*>(control))
        return frame->title().toStdString();
    return "<not a caption>";
}

// The catalogues of a language, installed into the application while they
// live, as the program's entry installs them before it makes the window.
struct InstalledCatalogues {
    explicit InstalledCatalogues(const QString& language) : catalogues(language, kCatalogues)
    {
        catalogues.Install();
    }
    Language::Catalogues catalogues;
};

// The window made in the language that the program chooses for the row's.
class InLanguage : public ::testing::TestWithParam<LanguageRow> {
protected:
    void SetUp() override
    {
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    InstalledCatalogues language{Language::Choose(GetParam().uiLanguages, HasCatalogue)};
    Form1 form;
    WindowDriver driver{form};
};

TEST_P(InLanguage, CaptionsAndTitlesAreInIt)
{
    const LanguageRow& row = GetParam();
    EXPECT_EQ(form.windowTitle().toStdString(), row.title);
    for (const auto& [control, caption] : row.captions)
        EXPECT_EQ(Shown(driver.Find<QWidget>(control.c_str())), caption) << control;
    for (const char* area : {"Label5", "Label6"})
        EXPECT_EQ(Scene::CaptionText(*Scene::Find(area)).toStdString(), row.detectionArea) << area;
}

// Out of range behind the car and beside it, then in range in front: the
// zone readout in each, the balance with its percent sign, the number as it
// is in every language. The pointer on whole pixels.
TEST_P(InLanguage, ReadoutsAreInIt)
{
    const LanguageRow& row = GetParam();
    const auto* distance = driver.Find<QLabel>("DistanceLabel");
    const auto* pan = driver.Find<QLabel>("PanLabel");

    driver.Click(driver.AtPicture(2265, 6405));
    EXPECT_EQ(distance->text().toStdString(), "1125");
    EXPECT_EQ(pan->text().toStdString(), row.rear);
    driver.Click(driver.AtPicture(600, 3000));
    EXPECT_EQ(pan->text().toStdString(), row.side);
    driver.Click(driver.AtPicture(2265, 780));
    EXPECT_EQ(distance->text().toStdString(), "300");
    EXPECT_EQ(driver.Find<QLabel>("BalanceLabel")->text().toStdString(), row.balance);
    EXPECT_EQ(pan->text().toStdString(), row.front);
}

TEST_P(InLanguage, ScreenReaderIsToldInIt)
{
    const LanguageRow& row = GetParam();
    for (const auto& [control, name] : row.accessibleNames)
        EXPECT_EQ(Text(driver.Find<QWidget>(control.c_str()), QAccessible::Name), name) << control;
    driver.Click(driver.AtPicture(2265, 780));
    EXPECT_EQ(Text(driver.Find<QWidget>("Picture1"), QAccessible::Description), row.description);
}

// A message of the sound layer, titled with the program's title.
TEST_P(InLanguage, LoadMessageIsInIt)
{
    const LanguageRow& row = GetParam();
    QString title;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->windowHandle() && title.isEmpty())
            title = box->windowTitle();
    });
    watch.start();
    const ModalUser user;

    GlobalModule::LoadWave("/nonexistent/beep.wav");

    EXPECT_EQ(user.Messages(), std::vector<std::string>{row.loadMessage});
    EXPECT_EQ(title.toStdString(), row.title);
    EXPECT_FALSE(user.GaveUp());
}

// "Browse...": the program's title and file type, and Qt's own buttons and
// captions, from Qt's catalogue of the same language.
TEST_P(InLanguage, FileDialogIsInIt)
{
    const LanguageRow& row = GetParam();
    std::string title, type, lookIn;
    std::vector<std::string> buttons;
    ModalUser user;
    user.AnswerFileDialog([&](QFileDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        type = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText().toStdString();
        lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text().toStdString();
        const auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        for (const QAbstractButton* button : box->buttons())
            buttons.push_back(button->text().toStdString());
        CancelDialog(dialog);
    });
    driver.Click(driver.AtControl("Command2"));

    EXPECT_EQ(title, row.dialogTitle);
    EXPECT_EQ(type, row.fileType);
    EXPECT_EQ(lookIn, row.lookIn);
    EXPECT_EQ(buttons, row.dialogButtons);
    EXPECT_FALSE(user.GaveUp());
}

// ---- Every caption whole, in a font that stays readable -------------------

// The layout's boxes are fixed and the window's font is fitted to them; a
// translation must fit its box without taking the font below this size,
// which is still read without effort on a desktop at 96 dots per inch.
constexpr double kReadablePoints = 7.0;

// The room a push button gives its caption, as the style draws it.
int ButtonRoom(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

// The widest distance that the readout shows while the obstacle is inside
// the drawing area: at one of its corners.
QString WidestDistance()
{
    double widest = 0;
    for (const float x : {0.0f, 4692.0f}) {
        for (const float y : {0.0f, 6492.0f}) {
            ZoneState zone;
            widest = std::max(widest, GetDistance(x, y, zone));
        }
    }
    return QString::number(std::llround(widest));
}

TEST_P(InLanguage, EveryCaptionAndReadoutFitsItsBoxInAReadableFont)
{
    const QFont fitted = form.font();
    EXPECT_GE(fitted.pointSizeF(), kReadablePoints) << "the window's font, fitted to every caption";
    RecordProperty("fitted_points", std::to_string(fitted.pointSizeF()));

    const auto fits = [](const QWidget* control, const QString& text, int room) {
        const int width = control->fontMetrics().horizontalAdvance(text);
        EXPECT_LE(width, room) << control->objectName().toStdString() << ": \"" << text.toStdString() << "\"";
    };
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            fits(label, label->text(), label->contentsRect().width());
    }
    for (const QPushButton* button : form.findChildren<QPushButton*>())
        fits(button, button->text(), ButtonRoom(button));
    const auto* frame = driver.Find<GroupFrame>("Frame1");
    fits(frame, frame->title(), frame->CaptionRoom());
    const auto* picture = driver.Find<DrawingArea>("Picture1");
    for (const char* area : {"Label5", "Label6"}) {
        const Scene::Object& caption = *Scene::Find(area);
        fits(picture, Scene::CaptionText(caption), picture->Scale().ToPixels(caption.width));
    }

    // The readouts: every zone word, the widest balance and distance.
    driver.Click(driver.AtPicture(3500, 1200));  // in front, 100 % to the right
    const auto* balance = driver.Find<QLabel>("BalanceLabel");
    fits(balance, balance->text(), balance->contentsRect().width());
    const auto* distance = driver.Find<QLabel>("DistanceLabel");
    fits(distance, WidestDistance(), distance->contentsRect().width());
    const auto* pan = driver.Find<QLabel>("PanLabel");
    for (const QPointF at : {QPointF(3500, 1200), QPointF(2262, 5500), QPointF(600, 3000)}) {
        driver.Click(driver.AtPicture(at.x(), at.y()));
        fits(pan, pan->text(), pan->contentsRect().width());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, InLanguage, ::testing::Values(kGerman, kFrench, kEnglish),
                         [](const auto& row) { return std::string(row.param.name); });

// No caption of the window is left in English where a catalogue is loaded:
// each control shows another text than it does with none, but for the unit
// that English, German and French share.
TEST(EveryCaption, ComesFromTheCatalogue)
{
    std::map<std::string, std::string> english;
    {
        Form1 form;
        english["window"] = form.windowTitle().toStdString();
        for (const QWidget* control : form.findChildren<QWidget*>()) {
            const std::string shown = Shown(control);
            if (!control->objectName().isEmpty() && shown != "<not a caption>" && !shown.empty())
                english[control->objectName().toStdString()] = shown;
        }
    }
    ASSERT_FALSE(english.empty());
    for (const char* language : {"de", "fr"}) {
        const InstalledCatalogues installed{QString::fromUtf8(language)};
        ASSERT_EQ(installed.catalogues.Loaded().toStdString(), language);
        Form1 form;
        for (const auto& [control, text] : english) {
            if (text == "mm")
                continue;
            const std::string shown = control == "window"
                                          ? form.windowTitle().toStdString()
                                          : Shown(form.findChild<QWidget*>(QString::fromStdString(control)));
            EXPECT_NE(shown, text) << language << ", " << control;
        }
    }
}

// ---- On the desktop's accessibility bus -----------------------------------

// Needs Qt's bridge to an accessibility bus: run under
// tests/app/accessibility-session.
class InLanguageOnTheBus : public InLanguage {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "the offscreen platform has no accessibility bridge";
        InLanguage::SetUp();
        // The bridge starts once the bus answers, within a second here; 20 s
        // only ends a hang.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000))
            << "no screen reader's accessibility bus: run under tests/app/accessibility-session";
        ScreenReader& reader = reader_.emplace();
        ASSERT_TRUE(reader.Failure().isEmpty()) << reader.Failure().toStdString();
        application = reader.ThisApplication();
        ASSERT_TRUE(application) << "the registry does not list this program";
    }

    std::optional<ScreenReader> reader_;
    std::optional<ScreenReader::Node> application;
};

// The window a frame named by its title in the user's language, and in it
// the drawing area, the buttons and the lists by their names in it.
TEST_P(InLanguageOnTheBus, WindowAndControlsAreNamedInIt)
{
    const LanguageRow& row = GetParam();
    ScreenReader& reader = *reader_;
    const auto window = reader.Find(*application, QStringLiteral("frame"), QString::fromUtf8(row.title), 1);
    ASSERT_TRUE(window) << "no frame named " << row.title;
    const std::pair<const char*, const char*> roles[] = {
        {"Picture1", "canvas"}, {"Command2", "push button"}, {"Command1", "push button"},
        {"Combo1", "combo box"}, {"Combo3", "combo box"}, {"Combo4", "combo box"}};
    for (const auto& [control, role] : roles) {
        const std::string& name = row.accessibleNames.at(control);
        EXPECT_TRUE(reader.Find(*window, QString::fromUtf8(role), QString::fromStdString(name), 3))
            << "no " << role << " named " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, InLanguageOnTheBus, ::testing::Values(kGerman, kFrench),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
