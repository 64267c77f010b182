#include "TarrowSurface/TarrowBlurModifier.h"

#include <QPainter>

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

// One box blur along a line of premultiplied pixels `step` apart; pixels beyond the line's ends
// count as transparent.
void blurLine(std::uint32_t* line, int length, std::ptrdiff_t step, int radius, std::vector<std::uint32_t>& scratch)
{
    if (radius <= 0) {
        return;
    }
    scratch.resize(static_cast<std::size_t>(length));
    for (int index = 0; index < length; ++index) {
        scratch[static_cast<std::size_t>(index)] = line[index * step];
    }
    const auto channel = [](std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); };
    const int width = 2 * radius + 1;
    std::array<int, 4> sums{};
    const auto add = [&](int index, int sign) {
        if (index < 0 || index >= length) {
            return;
        }
        const std::uint32_t pixel = scratch[static_cast<std::size_t>(index)];
        for (int component = 0; component < 4; ++component) {
            sums[static_cast<std::size_t>(component)] += sign * channel(pixel, component * 8);
        }
    };
    for (int index = -radius; index < radius; ++index) {
        add(index, 1);
    }
    for (int index = 0; index < length; ++index) {
        add(index + radius, 1);
        std::uint32_t pixel = 0;
        for (int component = 0; component < 4; ++component) {
            const int average = (sums[static_cast<std::size_t>(component)] + width / 2) / width;
            pixel |= static_cast<std::uint32_t>(average) << (component * 8);
        }
        line[index * step] = pixel;
        add(index - radius, -1);
    }
}

int spreadInPixels(double intensity, double devicePixelRatio)
{
    return intensity > 0 ? static_cast<int>(std::ceil(3 * intensity * devicePixelRatio)) : 0;
}

} // namespace

double TarrowBlurModifier::spread(double devicePixelRatio) const
{
    return spreadInPixels(intensity, devicePixelRatio) / devicePixelRatio;
}

QImage TarrowBlurModifier::applied(const QImage& source) const
{
    if (intensity <= 0 || source.isNull()) {
        return source;
    }
    const double ratio = source.devicePixelRatio();
    const int margin = spreadInPixels(intensity, ratio);
    QImage image(source.width() + 2 * margin, source.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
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
        for (int row = 0; row < height; ++row) {
            blurLine(pixels + row * stride, width, 1, radius, scratch);
        }
        for (int column = 0; column < width; ++column) {
            blurLine(pixels + column, height, stride, radius, scratch);
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}
