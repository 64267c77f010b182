#pragma once

class QImage;
class QRect;

// Blurs `area` of a premultiplied ARGB image in place with a separable Gaussian of standard
// deviation `sigma` pixels; pixels beyond the area count as transparent.
namespace OrvaneGaussianBlur {

void blur(QImage& image, double sigma, const QRect& area);

} // namespace OrvaneGaussianBlur
