// The longest the event loop waits while the Wayland clipboard reads a large copy its owner
// writes in one call: the clipboard as the program makes it (the monitor's choice of types,
// the default read limits), a timer asking for a turn every millisecond, and the longest gap
// between two of its turns from the announcement until the read has settled; apart from it,
// the gap that ends with the reader holding its copy of the bytes (every reader of a read gets
// a copy of the whole text), and the owner's own wait in its write. Runs in a
// Wayland session with data control (tests/support/with-wayland-session.sh sway):
//
//   WaylandReadStall WAYLAND_CLIPBOARD_SOURCE [MEBIBYTES (64)] [RUNS (5)]
#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "linux/BootTimeClock.h"
#include "linux/wayland/WaylandConnection.h"
#include "linux/wayland/WaylandDataControlClipboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: WaylandReadStall WAYLAND_CLIPBOARD_SOURCE [MEBIBYTES] [RUNS]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const long long bytes = (argc > 2 ? std::atoll(argv[2]) : 64) * 1024 * 1024;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    auto connection = WaylandConnection::connectToSession();
    BootTimeClock clock;
    auto clipboard = connection ? WaylandDataControlClipboard::create(*connection, clock) : nullptr;
    if (!clipboard) {
        std::fprintf(stderr, "WaylandReadStall: no Wayland session with data control\n");
        return 1;
    }
    clipboard->setTypesReadOnAnnouncement(&PasteboardDoubleCopyMonitor::typesReadOnAnnouncement);

    for (int run = 1; run <= runs; ++run) {
        const auto count = clipboard->changeCount() + 1;
        QProcess owner;
        owner.start(source, {"text/plain;charset=utf-8=@bytes:" + QString::number(bytes)});
        while (clipboard->changeCount() < count) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        QElapsedTimer sinceTurn;
        QElapsedTimer reading;
        sinceTurn.start();
        reading.start();
        qint64 longest = 0;
        bool read = false;
        qint64 size = -1;
        qint64 handOver = 0;
        QTimer turns;
        turns.setTimerType(Qt::PreciseTimer);
        // The turn that ends with the reader holding its copy is counted apart.
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (!read) {
                longest = std::max(longest, sinceTurn.restart());
            }
        });
        turns.start(1);
        QTimer::singleShot(0, [&] {
            [](WaylandDataControlClipboard& clipboard, std::int64_t count, bool& read, qint64& size, qint64& handOver,
               const QElapsedTimer& sinceTurn) -> QCoro::Task<> {
                const auto text = co_await clipboard.publishedData(count, "text/plain;charset=utf-8");
                handOver = sinceTurn.elapsed();
                size = text ? static_cast<qint64>(text->size()) : -1;
                read = true;
            }(*clipboard, count, read, size, handOver, sinceTurn);
        });
        while (!read) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        turns.stop();
        const auto readTime = reading.elapsed();
        // The owner's own wait in its one write: how soon it could make its next copy.
        owner.waitForReadyRead(1000);
        const auto printed = owner.readAllStandardOutput();
        const auto wrote = printed.indexOf("wrote ");
        const auto ownerWait = wrote < 0 ? QByteArray("?") : printed.mid(wrote).split('\n').front();
        std::printf("run %d: %lld bytes read in %lld ms; the event loop waited at most %lld ms while reading, "
                    "%lld ms as the reader took its copy; the owner: %s\n",
                    run, size, static_cast<long long>(readTime), static_cast<long long>(longest),
                    static_cast<long long>(handOver), ownerWait.constData());
        std::fflush(stdout);
        clipboard->releaseContents(count);
        owner.kill();
        owner.waitForFinished();
    }
    return 0;
}
