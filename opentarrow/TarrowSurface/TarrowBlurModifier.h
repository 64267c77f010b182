#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// Blurs content by `intensity` points, the standard deviation of a Gaussian. The blur is not
// opaque: transparency around the content spreads into it and the content spreads past its edges,
// so the blurred image is larger than the source by `spread` on every side.
struct TarrowBlurModifier {
    double intensity = 0;

    // Whether it changes an image at the given device pixel ratio: a deviation below about 0.6
    // pixels does not.
    bool blurs(double devicePixelRatio = 1) const;
    // How far the blur reaches past the content's edges, in points: three standard deviations,
    // rounded up to whole pixels at the given device pixel ratio.
    double spread(double devicePixelRatio = 1) const;
    // The source blurred, grown by `spread` at its device pixel ratio on every side and premultiplied. The radius is
    // scaled by the source's device pixel ratio. An intensity of zero or less returns the source
    // as it is, with no margin.
    QImage applied(const QImage& source) const;
    // The same, drawn in `storage`, which it grows as needed: the image is valid while the
    // storage is neither changed nor freed. Frames of an animation that keep their storage
    // reuse memory already mapped instead of faulting in fresh pages every frame. Where only the
    // pixels of the result inside `needed` (in its pixels, the margin included) are shown, those
    // are as above and the others may be left blurred in part; a null rectangle needs them all.
    QImage applied(const QImage& source, std::vector<std::uint32_t>& storage, const QRect& needed = QRect()) const;
    // Blurs `image` where it stands, a premultiplied image whose content already lies `spread`
    // (at its device pixel ratio) inside its edges, transparent around it: what `applied` does
    // once it has copied the source into such an image. `needed` as there.
    void blurInPlace(QImage& image, const QRect& needed = QRect()) const;

    // A premultiplied image of the given size drawn in `storage`, grown to hold it.
    static QImage imageIn(std::vector<std::uint32_t>& storage, int width, int height);

    bool operator==(const TarrowBlurModifier&) const = default;
};
