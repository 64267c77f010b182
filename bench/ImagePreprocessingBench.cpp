// Bounding and re-encoding a 24-megapixel photograph (6000 × 4000 JPEG): the JPEG
// reader decodes straight to a reduced size, so neither the time nor the memory should
// grow with the full picture. Reports the process's peak resident memory as well.

#include "Services/ImagePayloadPreprocessor.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace {

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Smooth gradients with a little grain, so the JPEG is about as large as a camera's.
std::string photographJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(24u));
            line[x] = qRgb((x * 255 / width + grain) & 0xff, (y * 255 / height + grain) & 0xff,
                           ((x + y) * 127 / (width + height) + 64 + grain) & 0xff);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes.toStdString();
}

void BM_Bound24MegapixelJpeg(benchmark::State& state)
{
    static const std::string jpeg = photographJpeg(6000, 4000);
    const ImagePayloadPreprocessor preprocessor = ImagePayloadPreprocessor::standard();
    const double peakBefore = peakResidentMegabytes();
    std::size_t outputBytes = 0;
    for (auto _ : state) {
        const PreparedImagePayload payload = preprocessor.prepare(jpeg, "image/jpeg");
        outputBytes = payload.data.size();
        benchmark::DoNotOptimize(payload.data.data());
    }
    const double peakAfter = peakResidentMegabytes();
    state.counters["inputMB"] = double(jpeg.size()) / 1'048'576.0;
    state.counters["outputKB"] = double(outputBytes) / 1024.0;
    state.counters["peakRSS_MB"] = peakAfter;
    state.counters["peakGrowthMB"] = peakAfter - peakBefore;
}

} // namespace

BENCHMARK(BM_Bound24MegapixelJpeg)->Unit(benchmark::kMillisecond);
