// The texts that the window shows but does not make, and the choice of the
// user's language: every message that the sound layer and the loader can
// give, every zone word of the warning and the program's title are in the
// window's table of texts to translate, so that none is shown in English to
// a German or French user; the first of the user's languages that the
// program speaks is the one it loads; and the desktop's menu and a software
// centre name the program as its window does in each language.
#include "global_module.h"
#include "language.h"
#include "layer_texts.h"
#include "load_cases.h"
#include "product.h"
#include "recording_host.h"
#include "temp_files.h"
#include "test_seams.h"
#include "wave_out.h"
#include "warning_cycle.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- The user's language ---------------------------------------------------

struct ChoiceRow {
    const char* name;
    QStringList uiLanguages;  // as Qt reads them from LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    const char* chosen;       // "": English, nothing loaded
};

void PrintTo(const ChoiceRow& row, std::ostream* out)
{
    *out << row.name;
}

// The program has catalogues for German and French.
bool Shipped(const QString& language)
{
    return language == QLatin1String("de") || language == QLatin1String("fr");
}

const ChoiceRow kChoices[] = {
    {"German", {"de-DE", "de-Latn-DE", "de"}, "de"},
    {"GermanOfAustria", {"de-AT", "de-Latn-AT"}, "de"},
    {"FrenchOfCanada", {"fr-CA", "fr-Latn-CA"}, "fr"},
    {"CLocale", {"C"}, ""},
    {"Posix", {"POSIX"}, ""},
    {"Nothing", {}, ""},
    {"EnglishBeforeGerman", {"en", "en-Latn-US", "en-US", "de", "de-Latn-DE", "de-DE"}, ""},
    {"BritishEnglish", {"en-GB", "en-Latn-GB"}, ""},
    {"SpanishThenFrench", {"es", "es-Latn-ES", "es-ES", "fr", "fr-Latn-FR", "fr-FR"}, "fr"},
    {"OnlyALanguageWithoutCatalogue", {"pt-BR", "pt-Latn-BR"}, ""},
    {"GlibcSpelling", {"de_DE"}, "de"},
};

class LanguageChoice : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(LanguageChoice, IsTheFirstOfTheUsersThatTheProgramSpeaks)
{
    const ChoiceRow& row = GetParam();
    EXPECT_EQ(Language::Choose(row.uiLanguages, Shipped).toStdString(), row.chosen);
}

INSTANTIATE_TEST_SUITE_P(Rows, LanguageChoice, ::testing::ValuesIn(kChoices),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Every text of the layers in the table ---------------------------------

// Every code's text, those the layer knows and those it does not.
TEST(LayerTexts, HaveEveryTextOfTheWaveOutLayer)
{
    std::set<std::string> texts;
    for (MMRESULT code = 0; code < 256; ++code) {
        char text[200] = {};
        waveOutGetErrorTextA(code, text, sizeof text);
        texts.insert(text);
    }
    ASSERT_GT(texts.size(), 2u);
    for (const std::string& text : texts)
        EXPECT_TRUE(LayerTexts::Has(text)) << text;
}

// A read of the samples that the system refuses: any read of more than the
// RIFF layer's 4 KiB window of chunk headers, as the samples' one read is.
ssize_t RefuseTheSamples(int fd, void* dest, size_t count, off_t offset)
{
    if (count > 4096) {
        errno = EIO;
        return -1;
    }
    return pread(fd, dest, count, offset);
}

// Each kind of file of the loader's table, and one whose samples cannot be
// read, loaded for real: every message they give.
TEST(LayerTexts, HaveEveryMessageOfTheLoader)
{
    const std::string dir = soundtest::MakeTempDir();
    soundtest::RecordingHost host;
    GlobalModule::SetHost(&host);
    for (const soundtest::LoadCase& kind : soundtest::kLoadCases) {
        const std::string path = dir + "/" + kind.name + ".wav";
        if (kind.file)
            soundtest::WriteFile(dir, std::string(kind.name) + ".wav", kind.file());
        if (kind.failRead)
            mmioFailNextRead();
        GlobalModule::LoadWave(path);
    }
    soundtest::WriteFile(dir, "samples.wav",
                         wav::Riff("WAVE", {wav::FmtChunk(soundtest::kStereo16), wav::Chunk("data", wav::Bytes(8192))}));
    mmioReadThrough(RefuseTheSamples);
    GlobalModule::LoadWave(dir + "/samples.wav");
    mmioReadThrough(nullptr);
    GlobalModule::LoadWave("");
    GlobalModule::SetHost(nullptr);
    soundtest::RemoveTree(dir);

    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), "Error reading data");
    for (const std::string& message : host.messages)
        EXPECT_TRUE(LayerTexts::Has(message)) << message;
}

// The warning's window as far as the zone readout: what it is set to.
class ZoneReadout : public WarningWindow {
public:
    float BallLeft() const override { return 0; }
    float BallTop() const override { return 0; }
    void SetBallFillColor(uint32_t) override {}
    int16_t FrontCardIndex() const override { return 0; }
    int16_t RearCardIndex() const override { return 0; }
    std::string SoundFileText() const override { return {}; }
    uint32_t AlarmColor() const override { return 0; }
    void SetPanCaption(const std::string& caption) override { shown = caption; }
    void SetDistanceBackColor(uint32_t) override {}
    void SetTimerInterval(int32_t) override {}
    void SetDeviceID(int32_t) override {}
    void SetBalance(int16_t) override {}
    void PlaySound(const std::string&) override {}
    bool Yield() override { return true; }

    std::string shown;
};

TEST(LayerTexts, HaveEveryZoneWordAndTheTitle)
{
    for (const int16_t flag : {int16_t{1}, int16_t{0}, int16_t{-1}}) {
        ZoneReadout window;
        ShowZoneAndBalance(window, ZoneState{.FrontRearFlag = flag, .LeftRightBalance = 0.5});
        EXPECT_TRUE(LayerTexts::Has(window.shown)) << flag << ": " << window.shown;
    }
    EXPECT_TRUE(LayerTexts::Has(Product::kTitle));
}

// A text with a number keeps the number where the translation puts it; a
// text the table lacks is shown as it is.
TEST(LayerTexts, KeepTheNumberAndPassAnUnknownTextOn)
{
    EXPECT_EQ(LayerTexts::Translated("Error opening input file, rc = 13").toStdString(),
              "Error opening input file, rc = 13");
    EXPECT_EQ(LayerTexts::Translated("a text of no layer").toStdString(), "a text of no layer");
    EXPECT_FALSE(LayerTexts::Has("Error opening input file, rc = "));
}

// ---- The program's name outside the window ---------------------------------

QString FileText(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The name the desktop entry and the metainfo give in each language is the
// window's title in it.
TEST(ProgramName, IsTheWindowsTitleInTheMenuAndTheSoftwareCentre)
{
    const QString entry = FileText(KORMEL_DESKTOP_ENTRY);
    const QString metainfo = FileText(KORMEL_METAINFO);
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_FALSE(metainfo.isEmpty());
    for (const char* language : {"de", "fr"}) {
        const Language::Catalogues catalogues(QString::fromUtf8(language), QStringLiteral(KORMEL_CATALOGUES));
        const QString title = catalogues.Translate("Product", Product::kTitle);
        ASSERT_NE(title.toStdString(), Product::kTitle) << language;
        const QString lang = QString::fromUtf8(language);
        const QRegularExpression name(QStringLiteral("^Name\\[%1\\]=(.*)$").arg(lang),
                                      QRegularExpression::MultilineOption);
        EXPECT_EQ(name.match(entry).captured(1).toStdString(), title.toStdString()) << language;
        const QString element = QStringLiteral("<name xml:lang=\"%1\">%2</name>").arg(lang, title.toHtmlEscaped());
        EXPECT_TRUE(metainfo.contains(element)) << element.toStdString();
    }
}

}  // namespace
