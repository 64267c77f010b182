/*
 * Blurs a rectangle of an image by unpacking it into floats, running a one-dimensional Gaussian
 * along the rows and then along the columns, and packing the result back. Two passes give the same
 * blur as a square kernel for far less work: at sigma 2 each pixel costs at most 13 + 13 taps
 * instead of 169. Working on premultiplied channels keeps transparent pixels from bleeding colour
 * into their neighbours.
 */
#include "DesignSystem/Loading/OrvaneGaussianBlur.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

std::vector<float> kernelFor(double sigma)
{
    // Beyond three standard deviations the weights are negligible. Sigma 2 gives radius 6 and 13
    // weights, the middle one at index 6.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double weight = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[static_cast<std::size_t>(i + radius)] = static_cast<float>(weight);
        sum += weight;
    }
    // The weights are scaled to add up to 1, so an evenly coloured region keeps its brightness.
    for (float& weight : kernel) {
        weight = static_cast<float>(weight / sum);
    }
    return kernel;
}

// One pass along rows (`horizontal`) or columns, from `source` into `target`, four channels a pixel.
void pass(const std::vector<float>& source, std::vector<float>& target, int width, int height,
          const std::vector<float>& kernel, bool horizontal)
{
    const int radius = static_cast<int>(kernel.size() / 2);
    const int length = horizontal ? width : height;
    // Distance in floats between neighbouring taps: one pixel along a row, one whole row down a
    // column.
    const std::ptrdiff_t step = horizontal ? 4 : static_cast<std::ptrdiff_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int position = horizontal ? x : y;
            // Only the taps that fall inside the area.
            const int first = std::max(-radius, -position);
            // Skipped taps are not made up for by raising the others, which is what fades the
            // edges as if transparent pixels lay outside. With radius 6 and position 1, the taps
            // run from -1.
            const int last = std::min(radius, length - 1 - position);
            const float* pixel = &source[(static_cast<std::size_t>(y) * width + x) * 4] + first * step;
            float sums[4] = {0, 0, 0, 0};
            for (int k = first; k <= last; ++k, pixel += step) {
                const float weight = kernel[static_cast<std::size_t>(k + radius)];
                sums[0] += weight * pixel[0];
                sums[1] += weight * pixel[1];
                sums[2] += weight * pixel[2];
                sums[3] += weight * pixel[3];
            }
            float* out = &target[(static_cast<std::size_t>(y) * width + x) * 4];
            out[0] = sums[0];
            out[1] = sums[1];
            out[2] = sums[2];
            out[3] = sums[3];
        }
    }
}

} // namespace

void OrvaneGaussianBlur::blur(QImage& image, double sigma, const QRect& wanted)
{
    // Clipping to the image keeps the scan line access below within bounds.
    const QRect area = wanted.intersected(image.rect());
    if (sigma <= 0 || area.isEmpty()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const int width = area.width();
    const int height = area.height();
    // The buffers keep their memory between calls on a thread. Old contents do no harm, since
    // every float is overwritten before it is read.
    thread_local std::vector<float> channels;
    thread_local std::vector<float> scratch;
    channels.resize(static_cast<std::size_t>(width) * height * 4);
    scratch.resize(channels.size());
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(area.top() + y)) + area.left();
        for (int x = 0; x < width; ++x) {
            float* pixel = &channels[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<float>(qAlpha(line[x]));
            pixel[1] = static_cast<float>(qRed(line[x]));
            pixel[2] = static_cast<float>(qGreen(line[x]));
            pixel[3] = static_cast<float>(qBlue(line[x]));
        }
    }
    const std::vector<float> kernel = kernelFor(sigma);
    // A pass reads neighbours of pixels it has already written, so it cannot work in place; the
    // second pass brings the result back into `channels`.
    pass(channels, scratch, width, height, kernel, true);
    pass(scratch, channels, width, height, kernel, false);
    // Adding a half before truncating rounds to nearest: 127.6 becomes 128, and 255 stays 255.
    const auto channel = [](float value) { return static_cast<int>(std::clamp(value, 0.0f, 255.0f) + 0.5f); };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(area.top() + y)) + area.left();
        for (int x = 0; x < width; ++x) {
            const float* pixel = &channels[(static_cast<std::size_t>(y) * width + x) * 4];
            const int alpha = channel(pixel[0]);
            // Premultiplied colour never exceeds its alpha.
            line[x] = qRgba(std::min(channel(pixel[1]), alpha), std::min(channel(pixel[2]), alpha),
                            std::min(channel(pixel[3]), alpha), alpha);
        }
    }
}
