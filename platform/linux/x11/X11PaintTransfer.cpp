#include "linux/x11/X11PaintTransfer.h"

#include <QApplication>
#include <QBackingStore>
#include <QByteArray>
#include <QWidget>
#include <QtGlobal>

namespace {

// Qt keeps the setter of a widget's backing store to itself; naming a private member in an
// explicit instantiation is allowed, and the friend function hands the member out.
using BackingStoreSetter = void (QWidget::*)(QBackingStore*);

BackingStoreSetter backingStoreSetter();

template <BackingStoreSetter Setter>
struct BackingStoreSetterAccess {
    friend BackingStoreSetter backingStoreSetter() { return Setter; }
};

template struct BackingStoreSetterAccess<&QWidget::setBackingStore>;

} // namespace

void sendPaintsWithoutSharedMemory()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}

void releasePaintTransferBuffers()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QWindow* window = widget->windowHandle();
        if (window == nullptr || widget->backingStore() == nullptr) {
            continue;
        }
        (widget->*backingStoreSetter())(new QBackingStore(window));
        if (widget->isVisible()) {
            widget->update();
        }
    }
}
