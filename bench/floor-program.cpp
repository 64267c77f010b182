// The floor the application's start is measured against: the least a Qt Widgets program of its
// kind does. It shows a frameless 220 × 36 window at start, holds a tray icon and reads the
// clipboard each time it changes, and nothing else. It traces its start as the program does
// (ORVANE_STARTUP_TRACE), with the same names for the steps the two share.
#include "Support/StartupTrace.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include <optional>

int main(int argc, char** argv)
{
    StartupTrace::mark("main");
    std::optional<QApplication> application;
    {
        const StartupTrace::Step step("qt application");
        application.emplace(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);

    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(220, 36);
    {
        const StartupTrace::Step step("panel show");
        window.show();
    }

    QPixmap mark(32, 32);
    mark.fill(Qt::transparent);
    {
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(4, 4, 24, 24));
    }
    QSystemTrayIcon tray{QIcon(mark)};
    tray.show();

    qsizetype copied = 0;
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [&copied] {
        if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
            copied += data->text().size();
        }
    });
    StartupTrace::mark("event loop");
    return QApplication::exec();
}
