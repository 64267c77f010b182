// Bounding and re-encoding a 24-megapixel photograph (6000 × 4000 JPEG): the JPEG
// reader decodes straight to a reduced size, so neither the time nor the memory should
// grow with the full picture. Also what it costs to check that a small PNG or JPEG
// decodes before it passes through, and to refuse hostile images (a HEIC grid composing
// far more than its header claims, a GIF on a huge logical screen, text declared as a
// GIF, a BMP of 638 bytes claiming 4,980,768 × 24 pixels). Reports the process's peak resident memory as well: run one benchmark at a time
// (--benchmark_filter) to read a figure of its own.

#include "Services/ImagePayloadPreparationError.h"
#include "Services/ImagePayloadPreprocessor.h"

#include "../tests/application/Services/ImageFixtures.h"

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

void BM_PassThroughCheckedByDecoding(benchmark::State& state)
{
    const bool png = state.range(0) == 1;
    const std::string bytes = [png] {
        const std::string jpeg = photographJpeg(1568, 1045);
        if (!png) {
            return jpeg;
        }
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImage::fromData(QByteArray::fromStdString(jpeg)).save(&buffer, "png");
        return encoded.toStdString();
    }();
    const ImagePayloadPreprocessor preprocessor = ImagePayloadPreprocessor::standard();
    for (auto _ : state) {
        const PreparedImagePayload payload = preprocessor.prepare(bytes, png ? "image/png" : "image/jpeg");
        benchmark::DoNotOptimize(payload.data.data());
    }
    state.SetLabel(png ? "1568x1045 PNG" : "1568x1045 JPEG");
    state.counters["inputMB"] = double(bytes.size()) / 1'048'576.0;
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
}

std::string hostileImage(int kind)
{
    switch (kind) {
    case 0: { // a HEIC grid of one 32 × 24 tile that composes 26992 × 28001
        std::string heic(reinterpret_cast<const char*>(opaqueHeic), sizeof opaqueHeic);
        heic.replace(heic.find("idat") + 8, 4, "\x69\x70\x6d\x61");
        return heic;
    }
    case 1: // a 1 × 1 GIF frame on an 11000 × 11000 logical screen
        return std::string("GIF89a\xf8\x2a\xf8\x2a\x80\0\0\xff\0\0\0\0\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                           35);
    case 2: // text declared as a GIF
        return "Dear all,\nthe minutes of Tuesday's meeting are attached. Best regards, Anna\n";
    default: { // a BMP of 638 bytes claiming 4,980,768 × 24 pixels at 24 bits, its pixels cut short
        const auto littleEndian = [](std::uint64_t value, int bytes) {
            std::string text;
            for (int index = 0; index < bytes; ++index) {
                text.push_back(char(value >> (8 * index)));
            }
            return text;
        };
        return "BM" + littleEndian(638, 4) + littleEndian(0, 4) + littleEndian(54, 4) + littleEndian(40, 4)
               + littleEndian(4'980'768, 4) + littleEndian(24, 4) + littleEndian(1, 2) + littleEndian(24, 2)
               + littleEndian(0, 8) + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(0, 8)
               + std::string(584, '\0');
    }
    }
}

void BM_RefuseHostileImage(benchmark::State& state)
{
    const std::string bytes = hostileImage(int(state.range(0)));
    const char* declaredType = state.range(0) == 0 ? "image/heic" : state.range(0) == 3 ? "image/bmp" : "image/gif";
    const ImagePayloadPreprocessor preprocessor = ImagePayloadPreprocessor::standard();
    std::string outcome;
    for (auto _ : state) {
        try {
            const PreparedImagePayload payload = preprocessor.prepare(bytes, declaredType);
            outcome = "prepared " + std::to_string(payload.data.size()) + " bytes of " + payload.typeIdentifier;
        } catch (const ImagePayloadPreparationError& error) {
            outcome = error.description();
        }
    }
    const char* names[] = {"HEIC grid 26992x28001", "GIF screen 11000x11000", "text declared as GIF",
                           "BMP of 638 bytes claiming 4980768x24"};
    state.SetLabel(std::string(names[state.range(0)]) + ": " + outcome);
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
}

} // namespace

BENCHMARK(BM_Bound24MegapixelJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassThroughCheckedByDecoding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseHostileImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
