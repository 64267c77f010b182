/*
 * Makes Qt's xcb platform paint without MIT-SHM, unless the variable is already set.
 */
#include "linux/X11PaintTransfer.h"

#include <QByteArray>
#include <QtGlobal>

void sendPaintsWithoutSharedMemory()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}
