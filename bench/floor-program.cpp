// The floor the application's start is measured against: the least a Qt Widgets program of its
// kind does. It shows a frameless 220 × 36 window at start, holds a tray icon and reads the
// clipboard each time it changes, and nothing else.
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.resize(220, 36);
    window.show();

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
    return application.exec();
}
