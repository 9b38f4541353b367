// Finds where a picture, or a box of it, shows in a screenshot pixel for
// pixel: how the tests tell that a window on one display shows what it shows
// on another, wherever the window stands.
//
//   find-image SCREEN.png PART.png [X Y WIDTH HEIGHT]

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: find-image SCREEN.png PART.png [X Y WIDTH HEIGHT]\n"
    "\n"
    "Looks for PART.png, or its box at X, Y of WIDTH x HEIGHT pixels, in\n"
    "SCREEN.png, every pixel's colour equal (alpha is not compared). Prints the\n"
    "top left corner of the first place found (topmost, then leftmost) as 'X Y'\n"
    "in pixels of SCREEN.png.\n"
    "Exit status: 0 when found, 1 when not found or a file could not be read,\n"
    "2 on a usage error.\n";

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<int> Number(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 1 << 20)
        return std::nullopt;
    return static_cast<int>(value);
}

// Whether `part`'s box shows in `screen` with its top left corner at (x, y).
bool ShowsAt(const QImage& screen, const QImage& part, const Box& box, int x, int y)
{
    for (int row = 0; row < box.height; ++row) {
        const auto* shown = reinterpret_cast<const QRgb*>(screen.constScanLine(y + row)) + x;
        const auto* wanted = reinterpret_cast<const QRgb*>(part.constScanLine(box.y + row)) + box.x;
        for (int column = 0; column < box.width; ++column) {
            if (qRgb(qRed(shown[column]), qGreen(shown[column]), qBlue(shown[column])) !=
                qRgb(qRed(wanted[column]), qGreen(wanted[column]), qBlue(wanted[column])))
                return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 7) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QImage screen = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage part = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull() || part.isNull()) {
        std::fprintf(stderr, "find-image: cannot read %s\n", screen.isNull() ? argv[1] : argv[2]);
        return 1;
    }
    Box box{0, 0, part.width(), part.height()};
    if (argc == 7) {
        const auto x = Number(argv[3]), y = Number(argv[4]), width = Number(argv[5]), height = Number(argv[6]);
        if (!x || !y || !width || !height || *width == 0 || *height == 0 || *x + *width > part.width() ||
            *y + *height > part.height()) {
            std::fprintf(stderr, "find-image: the box is not inside %s\n%s", argv[2], kUsage);
            return 2;
        }
        box = {*x, *y, *width, *height};
    }
    for (int y = 0; y + box.height <= screen.height(); ++y) {
        for (int x = 0; x + box.width <= screen.width(); ++x) {
            if (ShowsAt(screen, part, box, x, y)) {
                std::printf("%d %d\n", x, y);
                return 0;
            }
        }
    }
    return 1;
}
