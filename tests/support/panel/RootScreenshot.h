#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// The whole screen as the X server shows it now: the root window's image, with every window
// on it as the window manager and any compositor left it. Null on a platform other than xcb.
inline QImage rootScreenshot()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto free = [](void* pointer) { std::free(pointer); };
    std::unique_ptr<xcb_get_image_reply_t, decltype(free)> reply(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr),
        free);
    // A 24-bit root keeps each pixel in 32 bits, blue first: Qt's RGB32 on little-endian.
    if (!reply || reply->depth != 24) {
        return {};
    }
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    const auto* data = xcb_get_image_data(reply.get());
    if (xcb_get_image_data_length(reply.get()) < width * height * 4) {
        return {};
    }
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), data + static_cast<std::ptrdiff_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    }
    return image;
}
