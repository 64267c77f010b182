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
    const double lowerCount =
        (12 * sigma * sigma - boxPasses * lower * lower - 4 * boxPasses * lower - 3 * boxPasses) / (-4.0 * lower - 4);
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

// One box blur along a row of premultiplied pixels; pixels beyond the row's ends count as
// transparent.
void blurRow(std::uint32_t* line, int length, int radius, const BoxAverages& average,
             std::vector<std::uint32_t>& scratch)
{
    scratch.assign(line, line + length);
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
        line[index] = average(sum0) | average(sum1) << 8 | average(sum2) << 16 | average(sum3) << 24;
        if (index - radius >= 0) {
            add(source[index - radius], -1);
        }
    }
}

// The same box blur down every column at once, walking the rows in memory order: a column at a
// time would fetch a cache line for every pixel. Each column keeps its running channel sums;
// the original rows still to leave the box wait in `kept`, a ring of radius + 1 rows.
void blurColumns(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride, int radius,
                 const BoxAverages& average, std::vector<int>& sums, std::vector<std::uint32_t>& kept)
{
    const auto columns = static_cast<std::size_t>(width);
    sums.assign(4 * columns, 0);
    kept.resize(static_cast<std::size_t>(radius + 1) * columns);
    const auto add = [&](const std::uint32_t* row, int sign) {
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint32_t pixel = row[x];
            sums[4 * x] += sign * static_cast<int>(pixel & 0xff);
            sums[4 * x + 1] += sign * static_cast<int>((pixel >> 8) & 0xff);
            sums[4 * x + 2] += sign * static_cast<int>((pixel >> 16) & 0xff);
            sums[4 * x + 3] += sign * static_cast<int>(pixel >> 24);
        }
    };
    const auto keptRow = [&](int y) { return kept.data() + static_cast<std::size_t>(y % (radius + 1)) * columns; };
    for (int y = 0; y < std::min(radius, height); ++y) {
        add(pixels + y * stride, 1);
    }
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) {
            add(pixels + (y + radius) * stride, 1);
        }
        std::uint32_t* row = pixels + y * stride;
        std::copy(row, row + width, keptRow(y));
        for (std::size_t x = 0; x < columns; ++x) {
            row[x] = average(sums[4 * x]) | average(sums[4 * x + 1]) << 8 | average(sums[4 * x + 2]) << 16
                     | average(sums[4 * x + 3]) << 24;
        }
        if (y - radius >= 0) {
            add(keptRow(y - radius), -1);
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
    return intensity > 0
           && std::ranges::any_of(boxRadii(intensity * devicePixelRatio), [](int radius) { return radius > 0; });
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

QImage TarrowBlurModifier::applied(const QImage& source, std::vector<std::uint32_t>& storage, const QRect& needed) const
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
    image.setDevicePixelRatio(ratio);
    blurInPlace(image, needed);
    return image;
}

void TarrowBlurModifier::blurInPlace(QImage& image, const QRect& needed) const
{
    if (intensity <= 0 || image.isNull()) {
        return;
    }
    // Each pass takes in its radius of the pixels around: the needed pixels come out exact from
    // the area the radii of all passes reach beyond them, blurred as if nothing lay outside it.
    const std::array<int, boxPasses> radii = boxRadii(intensity * image.devicePixelRatio());
    int reach = 0;
    for (const int radius : radii) {
        reach += std::max(radius, 0);
    }
    const QRect whole = image.rect();
    const QRect area = needed.isNull() ? whole : needed.adjusted(-reach, -reach, reach, reach).intersected(whole);
    if (area.isEmpty()) {
        return;
    }
    const auto stride = static_cast<std::ptrdiff_t>(image.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits()) + area.top() * stride + area.left();
    std::vector<std::uint32_t> scratch;
    std::vector<int> sums;
    for (const int radius : radii) {
        if (radius <= 0) {
            continue;
        }
        const BoxAverages average(2 * radius + 1);
        for (int row = 0; row < area.height(); ++row) {
            blurRow(pixels + row * stride, area.width(), radius, average, scratch);
        }
        blurColumns(pixels, area.width(), area.height(), stride, radius, average, sums, scratch);
    }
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
