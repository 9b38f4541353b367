#include "layer_texts.h"

#include "product.h"

#include <QCoreApplication>

#include <array>
#include <string_view>

namespace LayerTexts {

namespace {

struct Text {
    const char* context;
    const char* english;
};

// Each entry as its maker writes it. The comment above an entry is the
// translator's.
constexpr std::array kTexts{
    // ---- The wave-out layer's texts for its codes (sound/wave_out_errors.cpp),
    // shown when a warning sound cannot be played.
    //: A message box: what the sound card reported after a request that failed for another reason.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound device reported no error")},
    //: A message box: the sound server (PulseAudio or PipeWire) said no to the warning sound.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound server refused the request")},
    //: A message box: the sound card chosen in the list is no longer there.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "There is no sound device with this number")},
    //: A message box.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound device is not open")},
    //: A message box: neither PulseAudio nor PipeWire answers, so no warning can sound.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "No sound server is running")},
    //: A message box.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Not enough memory to play this sound")},
    //: A message box.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound device was given an invalid request")},
    //: A message box: the sound server stopped while the program was using it.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The connection to the sound server was lost")},
    //: A message box: the sound server took too long to answer.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound server is not answering")},
    //: A message box: the sound card was unplugged.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound device was removed")},
    //: A message box: the sound server does not let this program connect (for example without its access cookie).
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound server refused the connection")},
    //: A message box: the sound file's coding, sample size or channels cannot be played.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound device cannot play this format")},
    //: A message box.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound device is still playing this sound")},
    //: A message box.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound was not prepared for the device")},
    //: A message box.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "The sound device reported an unknown error")},

    // ---- LoadWave's (sound/global_module.cpp), shown when the chosen sound
    // file cannot be read.
    //: A message box: the sound file cannot be opened. %1 is the system's error number (2: no such file).
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Error opening input file, rc = %1")},
    //: A message box: the chosen file is no WAV sound file.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Not a wave file")},
    //: A message box: the WAV file lacks its "fmt " part, which describes the sound.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Couldn't get format chunk")},
    //: A message box: the description of the sound in the WAV file cannot be read.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Error reading format")},
    //: A message box: the WAV file gives 0 bytes for one sample of all channels.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "This sound has no valid frame size")},
    //: A message box: the WAV file has no "data" part (the samples) after its description.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Couldn't get data chunk")},
    //: A message box.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Not enough memory to load this sound")},
    //: A message box: the samples of the WAV file cannot be read.
    Text{"SoundMessage", QT_TRANSLATE_NOOP("SoundMessage", "Error reading data")},

    // ---- The warning's zone words (detection/warning_cycle.cpp).
    //: The zone readout, a narrow box: the obstacle is in front of the car.
    Text{"Zone", QT_TRANSLATE_NOOP("Zone", "Front")},
    //: The zone readout, a narrow box: the obstacle is behind the car.
    Text{"Zone", QT_TRANSLATE_NOOP("Zone", "Rear")},
    //: The zone readout, a narrow box: the obstacle is beside the car, where no warning sounds.
    Text{"Zone", QT_TRANSLATE_NOOP("Zone", "Side")},

    // ---- The build's (KORMEL_TITLE in CMakeLists.txt).
    //: The program's name: the window's title and every message box's title.
    Text{"Product", QT_TRANSLATE_NOOP("Product", "Kormel obstacle detection system")},
};

constexpr std::string_view kPlace = "%1";

// The entry that `english` is, and the number in its %1.
const Text* Find(std::string_view english, std::string_view& filled)
{
    for (const Text& text : kTexts) {
        const std::string_view entry = text.english;
        if (entry == english)
            return &text;
        const std::size_t place = entry.find(kPlace);
        if (place == std::string_view::npos)
            continue;
        const std::string_view before = entry.substr(0, place);
        const std::string_view after = entry.substr(place + kPlace.size());
        if (english.size() > before.size() + after.size() && english.starts_with(before) &&
            english.ends_with(after)) {
            filled = english.substr(before.size(), english.size() - before.size() - after.size());
            return &text;
        }
    }
    return nullptr;
}

}  // namespace

QString Translated(const std::string& english)
{
    std::string_view filled;
    const Text* text = Find(english, filled);
    if (!text)
        return QString::fromStdString(english);
    const QString translated = QCoreApplication::translate(text->context, text->english);
    if (filled.empty())
        return translated;
    return translated.arg(QString::fromUtf8(filled.data(), static_cast<qsizetype>(filled.size())));
}

bool Has(const std::string& english)
{
    std::string_view filled;
    return Find(english, filled) != nullptr;
}

QString ProgramTitle()
{
    return Translated(Product::kTitle);
}

}  // namespace LayerTexts
