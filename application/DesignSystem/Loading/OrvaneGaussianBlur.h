#pragma once

class QImage;

// Blurs a premultiplied ARGB image in place with a separable Gaussian of standard deviation
// `sigma` pixels; pixels beyond the edges count as transparent.
namespace OrvaneGaussianBlur {

void blur(QImage& image, double sigma);

} // namespace OrvaneGaussianBlur
