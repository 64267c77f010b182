#include "linux/qt/QtPlainTextPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool QtPlainTextPasteboard::writePlainText(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData; // the clipboard owns it from here on, also after a refusal
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return clipboard->mimeData(QClipboard::Clipboard) == data;
}
