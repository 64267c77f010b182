#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPainter;

// How a host names and marks itself in the panel shell. Equal when name and tagline are: two
// brandings that differ only in their marks are the same branding.
struct TarrowHostBranding {
    // Builds the host's mark at a size in points in a colour. Main thread only.
    using Mark = std::function<std::unique_ptr<QWidget>(double size, const QColor& color)>;

    std::string hostName = "Tarrow";
    std::optional<std::string> hostTagline;
    Mark mark;

    static const TarrowHostBranding& default_()
    {
        static const TarrowHostBranding value{};
        return value;
    }

    // The host's mark (the stroke width unused), or the shell's own TarrowMarkView.
    std::unique_ptr<QWidget> markView(double size, double strokeWidth, const QColor& color) const;
    // The mark centred on `frame`: the shell's own in a `size` square, the host's at the size its
    // view asks for, which may be wider than the frame.
    void paintMark(QPainter& painter, const QRectF& frame, double size, double strokeWidth, const QColor& color) const;
    // The mark drawn at two pixels per point as a mask icon for the tray, which colours it; none
    // when it draws nothing.
    std::optional<QIcon> menuBarTemplateImage(double size) const;

    bool operator==(const TarrowHostBranding& other) const
    {
        return hostName == other.hostName && hostTagline == other.hostTagline;
    }
};
