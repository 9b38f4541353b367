// Saves what an X display shows as PNG files: the whole screen, or the box
// given in screen pixels, once or as a series; and reports the colour of a
// point, or where a colour lies, in each grab.
//
//   grab-screen [OPTIONS] FILE.png [X Y WIDTH HEIGHT]
//
// Runs against $DISPLAY; used by the warning demonstration, the end-to-end
// checks and the screenshots of the README.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Parses the options, then grabs the primary screen or a box of it on a fixed schedule, saving
// each grab and printing what was measured in it. Positions on the command line and in the output
// are screen pixels, while a grabbed image counts from its own corner; the origin worked out in
// main converts between the two. Probe and bounds read the same image that is saved, so the line
// printed for a grab describes that very picture. The first failure ends the series, leaving
// earlier files in place.
constexpr const char* kUsage =
    "usage: grab-screen [OPTIONS] FILE.png [X Y WIDTH HEIGHT]\n"
    "\n"
    "Grabs the screen of $DISPLAY, or the box at X, Y (screen pixels) of\n"
    "WIDTH x HEIGHT, and saves it as FILE.png; FILE '-' saves nothing.\n"
    "\n"
    "  --count=N          grab N times (default 1); the grabs are saved as\n"
    "                     FILE-1.png to FILE-N.png\n"
    "  --every=MS         milliseconds from the start of one grab to the start\n"
    "                     of the next (default 50)\n"
    "  --probe=X,Y        report the colour of the screen point X,Y\n"
    "  --bounds=#RRGGBB   report the smallest box that holds every pixel of\n"
    "                     exactly this colour\n"
    "\n"
    "With --probe or --bounds one line per grab goes to standard output, tab\n"
    "separated: the grab's number, the milliseconds since the first grab, then\n"
    "the probe's colour as #rrggbb, then the box as 'X Y WIDTH HEIGHT' in screen\n"
    "pixels ('-' when no pixel has the colour).\n"
    "Exit status: 0 on success, 1 when the screen could not be grabbed or a\n"
    "file saved, 2 on a usage error.\n";

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Options {
    std::string file;
    std::optional<Box> box;
    int count = 1;
    int everyMs = 50;
    std::optional<QPoint> probe;
    std::optional<QRgb> boundsColour;
};

// The whole text must be a number, and value is left alone on failure. The limit of a million
// either way fits an int and leaves room for adding coordinates; it also catches the extreme value
// strtol returns on overflow.
bool ParseInt(std::string_view text, int& value)
{
    const std::string copy(text);
    char* end = nullptr;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    if (copy.empty() || *end != '\0' || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Splits at the first comma, so "10,20,30" fails because "20,30" is not a number.
bool ParsePoint(std::string_view text, QPoint& point)
{
    const size_t comma = text.find(',');
    int x = 0, y = 0;
    if (comma == std::string_view::npos || !ParseInt(text.substr(0, comma), x) ||
        !ParseInt(text.substr(comma + 1), y))
        return false;
    point = QPoint(x, y);
    return true;
}

bool ParseColour(std::string_view text, QRgb& colour)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    const std::string digits(text.substr(1));
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    // For "#ff8000" the shifts give 255, 128 and 0. qRgb adds an opaque alpha, which the later
    // comparisons mask out.
    colour = qRgb(static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                  static_cast<int>(value & 0xFF));
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    // Declared outside the loop because its final value is the index of the file name. Only a
    // leading "--" marks an option, so the file name "-" ends the loop as intended.
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--"))
            break;
        // Stays false for an unknown option as well as for a bad value, so both end in the same
        // message.
        bool ok = false;
        if (arg.starts_with("--count=")) {
            ok = ParseInt(arg.substr(8), options.count) && options.count >= 1;
        } else if (arg.starts_with("--every=")) {
            ok = ParseInt(arg.substr(8), options.everyMs) && options.everyMs >= 0;
        } else if (arg.starts_with("--probe=")) {
            QPoint point;
            ok = ParsePoint(arg.substr(8), point);
            options.probe = point;
        } else if (arg.starts_with("--bounds=")) {
            QRgb colour = 0;
            ok = ParseColour(arg.substr(9), colour);
            options.boundsColour = colour;
        }
        if (!ok) {
            std::fprintf(stderr, "grab-screen: bad option %s\n", argv[i]);
            return false;
        }
    }
    // Either the file alone or the file and four box numbers. With "--count=3 a.png 0 0 10 10",
    // argc is 7 and i is 2, which leaves 5.
    const int rest = argc - i;
    if (rest != 1 && rest != 5)
        return false;
    options.file = argv[i];
    if (rest == 5) {
        Box box;
        // The corner may be negative, but the box must be at least one pixel each way.
        if (!ParseInt(argv[i + 1], box.x) || !ParseInt(argv[i + 2], box.y) || !ParseInt(argv[i + 3], box.width) ||
            !ParseInt(argv[i + 4], box.height) || box.width < 1 || box.height < 1)
            return false;
        options.box = box;
    }
    return true;
}

// FILE.png, or FILE-n.png in a series.
QString FileName(const Options& options, int n)
{
    const QString file = QString::fromLocal8Bit(options.file.c_str());
    if (options.count == 1)
        return file;
    // The extension is removed in either case and added back in lower case: "shot.PNG" and "shot"
    // both give "shot-1.png" for the first grab of a series.
    const QString stem = file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? file.chopped(4) : file;
    return stem + QLatin1Char('-') + QString::number(n) + QLatin1String(".png");
}

QString ColourText(QRgb colour)
{
    // Without the mask the alpha byte would make eight digits. Padding to six keeps leading zeros,
    // so pure blue reads "#0000ff".
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QString BoundsText(const QImage& image, QRgb colour, QPoint origin)
{
    // The edges start inside out, so the first match sets all four, and a right edge still at -1
    // means no pixel matched.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xFFFFFF) != (colour & 0xFFFFFF))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QStringLiteral("-");
    // The edges are inclusive, hence the + 1: matches in columns 3 to 7 are 5 wide. Adding the
    // origin gives screen positions, so column 3 of a box at X 100 is 103.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(origin.x() + left)
        .arg(origin.y() + top)
        .arg(right - left + 1)
        .arg(bottom - top + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Must come before the application object, which picks its platform plugin when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "grab-screen: no screen\n");
        return 1;
    }
    const QPoint origin = options.box ? QPoint(options.box->x, options.box->y) : QPoint(0, 0);
    // Checked before the first grab so that a bad probe saves nothing. A box at X 10 of width 5
    // holds columns 10 to 14.
    if (options.probe && options.box &&
        !QRect(origin, QSize(options.box->width, options.box->height)).contains(*options.probe)) {
        std::fprintf(stderr, "grab-screen: the probe lies outside the box\n");
        return 2;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (int n = 1; n <= options.count; ++n) {
        // Due times count from the common start, not from the previous grab, so delays do not add
        // up: at 50 ms the third grab is due at 100 ms. A grab that is already late starts at
        // once.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(options.everyMs) * (n - 1));
        const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const QPixmap shot = options.box ? screen->grabWindow(0, options.box->x, options.box->y, options.box->width,
                                                              options.box->height)
                                         : screen->grabWindow(0);
        // RGB32 stores each pixel as one 32-bit QRgb, which BoundsText relies on when it reads the
        // scan lines directly. A failed grab stays null through the conversion.
        const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "grab-screen: cannot grab the screen\n");
            return 1;
        }
        if (options.file != "-" && !image.save(FileName(options, n), "PNG")) {
            std::fprintf(stderr, "grab-screen: cannot save %s\n", qPrintable(FileName(options, n)));
            return 1;
        }
        if (!options.probe && !options.boundsColour)
            continue;
        QString line = QStringLiteral("%1\t%2").arg(n).arg(elapsedMs, 0, 'f', 1);
        if (options.probe) {
            const QPoint at = *options.probe - origin;
            // Without a box the size is known only once the grab is made, so the probe is checked
            // here too; pixel() needs a position inside the image.
            if (!image.rect().contains(at)) {
                std::fprintf(stderr, "grab-screen: the probe lies outside the screen\n");
                return 2;
            }
            line += QLatin1Char('\t') + ColourText(image.pixel(at));
        }
        if (options.boundsColour)
            line += QLatin1Char('\t') + BoundsText(image, *options.boundsColour, origin);
        std::printf("%s\n", qPrintable(line));
        // Lets a script reading through a pipe see each line as its grab is made.
        std::fflush(stdout);
    }
    return 0;
}
