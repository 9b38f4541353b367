// Says how much a picture shows: its size, how many colours it holds and
// how much of it is its commonest colour, so that a check can tell a
// screenshot of a page that drew nothing from one that drew something.
//
//   image-colours FILE.png

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

constexpr const char* kUsage =
    "usage: image-colours FILE.png\n"
    "\n"
    "Writes one 'image' row, tab separated, its columns named by the '#image'\n"
    "header: width and height in pixels, colours (the distinct colours of its\n"
    "pixels, alpha not counted) and commonest_share (the share of its pixels\n"
    "that have the commonest colour, 0 to 1, to 4 decimals).\n"
    "Exit status: 0, 1 when the file cannot be read as a picture, 2 on a usage\n"
    "error.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "image-colours: cannot read %s as a picture\n", argv[1]);
        return 1;
    }
    std::unordered_map<QRgb, long> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[row[x] | 0xFF000000u];
    }
    long commonest = 0;
    for (const auto& [colour, count] : counts)
        commonest = std::max(commonest, count);
    const double pixels = static_cast<double>(image.width()) * image.height();
    std::printf("#image\twidth\theight\tcolours\tcommonest_share\n");
    std::printf("image\t%d\t%d\t%zu\t%.4f\n", image.width(), image.height(), counts.size(),
                pixels > 0 ? static_cast<double>(commonest) / pixels : 1.0);
    return 0;
}
