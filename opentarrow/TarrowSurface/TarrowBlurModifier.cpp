#include "TarrowSurface/TarrowBlurModifier.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int boxPasses = 3;

// Widths of three box blurs whose succession approximates a Gaussian of the given standard
// deviation (the variance of a box of width w is (w² - 1) / 12; the widths are odd so that each
// box stays centred).
std::array<int, boxPasses> boxRadii(double sigma)
{
    const double idealWidth = std::sqrt(12 * sigma * sigma / boxPasses + 1);
    int lower = static_cast<int>(std::floor(idealWidth));
    if (lower % 2 == 0) {
        --lower;
    }
    const double lowerCount = (12 * sigma * sigma - boxPasses * lower * lower - 4 * boxPasses * lower - 3 * boxPasses)
        / (-4.0 * lower - 4);
    const int passesAtLower = static_cast<int>(std::lround(lowerCount));
    std::array<int, boxPasses> radii{};
    for (int pass = 0; pass < boxPasses; ++pass) {
        const int width = pass < passesAtLower ? lower : lower + 2;
        radii[pass] = (width - 1) / 2;
    }
    return radii;
}

// The rounded average of a box's channel sums, by table: a division per channel and pixel
// would cost more than the rest of the blur.
class BoxAverages {
public:
    explicit BoxAverages(int width) : averages_(static_cast<std::size_t>(255 * width + 1))
    {
        for (std::size_t sum = 0; sum < averages_.size(); ++sum) {
            averages_[sum] = static_cast<std::uint8_t>((static_cast<int>(sum) + width / 2) / width);
        }
    }
    std::uint32_t operator()(int sum) const { return averages_[static_cast<std::size_t>(sum)]; }

private:
    std::vector<std::uint8_t> averages_;
};

// One box blur along a line of premultiplied pixels `step` apart; pixels beyond the line's ends
// count as transparent.
void blurLine(std::uint32_t* line, int length, std::ptrdiff_t step, int radius, const BoxAverages& average,
              std::vector<std::uint32_t>& scratch)
{
    scratch.resize(static_cast<std::size_t>(length));
    for (int index = 0; index < length; ++index) {
        scratch[static_cast<std::size_t>(index)] = line[index * step];
    }
    const std::uint32_t* source = scratch.data();
    int sum0 = 0;
    int sum1 = 0;
    int sum2 = 0;
    int sum3 = 0;
    const auto add = [&](std::uint32_t pixel, int sign) {
        sum0 += sign * static_cast<int>(pixel & 0xff);
        sum1 += sign * static_cast<int>((pixel >> 8) & 0xff);
        sum2 += sign * static_cast<int>((pixel >> 16) & 0xff);
        sum3 += sign * static_cast<int>(pixel >> 24);
    };
    for (int index = 0; index < std::min(radius, length); ++index) {
        add(source[index], 1);
    }
    for (int index = 0; index < length; ++index) {
        if (index + radius < length) {
            add(source[index + radius], 1);
        }
        line[index * step] = average(sum0) | average(sum1) << 8 | average(sum2) << 16 | average(sum3) << 24;
        if (index - radius >= 0) {
            add(source[index - radius], -1);
        }
    }
}

int spreadInPixels(double intensity, double devicePixelRatio)
{
    return intensity > 0 ? static_cast<int>(std::ceil(3 * intensity * devicePixelRatio)) : 0;
}

} // namespace

bool TarrowBlurModifier::blurs(double devicePixelRatio) const
{
    return intensity > 0 && std::ranges::any_of(boxRadii(intensity * devicePixelRatio), [](int radius) { return radius > 0; });
}

double TarrowBlurModifier::spread(double devicePixelRatio) const
{
    return spreadInPixels(intensity, devicePixelRatio) / devicePixelRatio;
}

QImage TarrowBlurModifier::applied(const QImage& source) const
{
    if (intensity <= 0 || source.isNull()) {
        return source;
    }
    std::vector<std::uint32_t> storage;
    return applied(source, storage).copy();
}

QImage TarrowBlurModifier::applied(const QImage& source, std::vector<std::uint32_t>& storage) const
{
    if (intensity <= 0 || source.isNull()) {
        return source;
    }
    const double ratio = source.devicePixelRatio();
    const int margin = spreadInPixels(intensity, ratio);
    QImage image = imageIn(storage, source.width() + 2 * margin, source.height() + 2 * margin);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QImage unscaled = source;
        unscaled.setDevicePixelRatio(1);
        painter.drawImage(margin, margin, unscaled);
    }

    const int width = image.width();
    const int height = image.height();
    const auto stride = static_cast<std::ptrdiff_t>(image.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    std::vector<std::uint32_t> scratch;
    for (const int radius : boxRadii(intensity * ratio)) {
        if (radius <= 0) {
            continue;
        }
        const BoxAverages average(2 * radius + 1);
        for (int row = 0; row < height; ++row) {
            blurLine(pixels + row * stride, width, 1, radius, average, scratch);
        }
        for (int column = 0; column < width; ++column) {
            blurLine(pixels + column, height, stride, radius, average, scratch);
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage TarrowBlurModifier::imageIn(std::vector<std::uint32_t>& storage, int width, int height)
{
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (storage.size() < pixels) {
        storage.resize(pixels);
    }
    return QImage(reinterpret_cast<uchar*>(storage.data()), width, height, width * 4,
                  QImage::Format_ARGB32_Premultiplied);
}
