/*
 * Computes the shapes of a loading style at a given time and hands them to the painter. The
 * constructor runs a short-lived `Frame`, whose `build` picks one builder per style; the builders
 * make elements with the small factories, then place them with `offset`, `rotate` and `scale`.
 * Nothing is carried from one frame to the next, so any time can be asked for in any order. Each
 * builder runs on a single frequency, and `period` repeats that number, so the two must be changed
 * together.
 */
#include "DesignSystem/Loading/OrvaneLoadingAnimation.h"

#include "DesignSystem/Loading/OrvaneLoadingPainter.h"
#include "TarrowKit/TarrowPainting.h"

#include <QFont>

#include <cmath>
#include <numbers>

namespace {

using Element = OrvaneLoadingElement;
using Shape = OrvaneLoadingElement::ShapeKind;
using Paint = OrvaneLoadingElement::Paint;
using Stroke = OrvaneLoadingElement::Stroke;
using Glow = OrvaneLoadingElement::Glow;

constexpr double pi = std::numbers::pi;

// x minus its integer part taken towards zero.
double frac(double x)
{
    return x - std::trunc(x);
}

// Fully transparent, used as a gradient stop where paint should fade out.
const QColor clear = QColor(0, 0, 0, 0);

// Start and end are unit points of the shape's own frame, so the same gradient fits any size.
Paint linear(QPointF start, QPointF end, std::vector<QColor> colors)
{
    return Paint{.kind = Paint::Kind::linear, .colors = std::move(colors), .start = start, .end = end};
}

Paint angular(std::vector<QColor> colors)
{
    return Paint{.kind = Paint::Kind::angular, .colors = std::move(colors)};
}

// The centre travels in `start`, and `end` stays unused; unlike the centre, the radii are in
// points and do not follow the shape's size.
Paint radial(QPointF centre, double startRadius, double endRadius, std::vector<QColor> colors)
{
    return Paint{.kind = Paint::Kind::radial,
                 .colors = std::move(colors),
                 .start = centre,
                 .startRadius = startRadius,
                 .endRadius = endRadius};
}

// Unit points with y growing downwards, so the top is 0 and the bottom 1.
const QPointF leading(0, 0.5);
const QPointF trailing(1, 0.5);
const QPointF top(0.5, 0);
const QPointF bottom(0.5, 1);
const QPointF topLeading(0, 0);
const QPointF bottomTrailing(1, 1);

Element star(double size, int weight, Paint paint)
{
    return Element{
        .shape = Shape::sparkle, .size = QSizeF(size, size), .symbolWeight = weight, .paint = std::move(paint)};
}

Element dot(double diameter, Paint paint)
{
    return Element{.shape = Shape::circle, .size = QSizeF(diameter, diameter), .paint = std::move(paint)};
}

// Having a stroke is what makes this an outline rather than a filled dot. `from` and `to` keep
// only part of the circle, as fractions of a clockwise turn.
Element ring(double diameter, double width, Paint paint, bool roundCaps = false, double from = 0, double to = 1)
{
    return Element{.shape = Shape::circle,
                   .size = QSizeF(diameter, diameter),
                   .paint = std::move(paint),
                   .stroke = Stroke{.width = width, .roundCaps = roundCaps, .trimFrom = from, .trimTo = to}};
}

Element capsule(double width, double height, Paint paint)
{
    return Element{.shape = Shape::capsule, .size = QSizeF(width, height), .paint = std::move(paint)};
}

// Modifiers in the order they are listed: each maps the result of the ones before it.
Element& offset(Element& element, double x, double y)
{
    // In Qt the left factor of a product is applied first, so multiplying on the right adds this
    // step after the earlier ones. The element itself is changed; the returned reference only
    // allows chaining.
    element.transform = element.transform * QTransform::fromTranslate(x, y);
    return element;
}

Element& rotate(Element& element, double degrees)
{
    // The turn is about the frame's centre and clockwise for positive angles. Offset then rotate
    // therefore makes an orbit: (0, -6.5) turned by 90 lands on (6.5, 0). Rotate then offset tilts
    // the shape where it is and moves it afterwards.
    element.transform = element.transform * QTransform().rotate(degrees);
    return element;
}

Element& scale(Element& element, double factor)
{
    // Scaling is about the frame's centre too, so an element that was offset first also moves
    // towards or away from the centre.
    element.transform = element.transform * QTransform::fromScale(factor, factor);
    return element;
}

// Places the elements of a row side by side, `spacing` apart, the row centred on the frame.
void layOutRow(std::vector<Element>& row, double spacing)
{
    // Three dots of 3.2 with spacing 2.2 take 4.4 + 9.6 = 14, so the row starts at -7 and the
    // centres fall on -5.4, 0 and 5.4.
    double width = spacing * static_cast<double>(row.size() - 1);
    for (const Element& element : row) {
        width += element.size.width();
    }
    double x = -width / 2;
    for (Element& element : row) {
        // The horizontal shift comes after the modifiers already set, so vertical offsets made by
        // the builders are kept. Widths come from `size`, without regard to any scale.
        offset(element, x + element.size.width() / 2, 0);
        x += element.size.width() + spacing;
    }
}

// Holds the time and palette while one frame is built. The palette is only referred to, so it must
// outlive this object; the constructor below uses a temporary that is gone once the elements
// exist.
class Frame {
public:
    Frame(double time, const OrvaneLoadingPalette& palette) : t(time), p(palette) {}

    // A sine moved into the range 0 to 1. With phase 0 it starts at 0.5 and peaks a quarter of a
    // cycle later; a phase of pi gives the mirror image, 1 minus the value.
    double pulse(double frequency, double phase) const { return 0.5 + 0.5 * std::sin(2 * pi * frequency * t + phase); }
    // Degrees for `rotate`, running from 0 up to 360 and starting again, `frequency` times a
    // second.
    double turn(double frequency) const { return 360 * frac(frequency * t); }

    std::vector<Element> build(OrvaneLoadingStyle style) const
    {
        switch (style) {
        case OrvaneLoadingStyle::glint: return glint();
        case OrvaneLoadingStyle::travelingGlint: return travelingGlint();
        case OrvaneLoadingStyle::orbit: return orbit();
        case OrvaneLoadingStyle::comet: return comet();
        case OrvaneLoadingStyle::twinOrbit: return twinOrbit();
        case OrvaneLoadingStyle::wave: return wave();
        case OrvaneLoadingStyle::equalizer: return equalizer();
        case OrvaneLoadingStyle::breathingOrb: return breathingOrb();
        case OrvaneLoadingStyle::diamond: return diamond();
        case OrvaneLoadingStyle::signal: return signal();
        case OrvaneLoadingStyle::starComet: return starComet();
        case OrvaneLoadingStyle::constellation: return constellation();
        case OrvaneLoadingStyle::nova: return nova();
        case OrvaneLoadingStyle::starOrbit: return starOrbit();
        case OrvaneLoadingStyle::shootingStar: return shootingStar();
        case OrvaneLoadingStyle::starlightWave: return starlightWave();
        case OrvaneLoadingStyle::aurora: return aurora();
        case OrvaneLoadingStyle::prismOrbit: return prismOrbit();
        case OrvaneLoadingStyle::spectrumComet: return spectrumComet();
        case OrvaneLoadingStyle::cosmicPulse: return cosmicPulse();
        }
        // Reached only by a value outside the enumeration, which gives an empty frame.
        return {};
    }

private:
    std::vector<Element> glint() const
    {
        const double g = pulse(0.72, 0);
        // Half a cycle away from `g`, so the small star grows while the big one shrinks.
        const double h = pulse(0.72, pi);
        Element big = star(13, QFont::Medium, Paint::solid(p.base));
        scale(big, 0.86 + 0.14 * g);
        big.opacity = 0.58 + 0.42 * g;
        Element small = star(5.5, QFont::DemiBold, Paint::solid(p.luminous));
        // The scale follows the offset, so the small star also drifts: its centre moves between
        // about (3.9, -3.7) at 0.68 and (5.8, -5.4) at full size.
        scale(offset(small, 5.8, -5.4), 0.68 + 0.32 * h);
        return {big, small};
    }

    std::vector<Element> travelingGlint() const
    {
        const double phase = frac(0.62 * t);
        Element glyph{.shape = Shape::sparkles,
                      .size = QSizeF(13, 13),
                      .symbolWeight = QFont::Medium,
                      .paint = Paint::solid(withOpacity(p.deep, 0.38))};
        // The band of light is 9 wide and travels from -15 to 15, while the glyph reaches about
        // 6.5 to each side. At both ends the band lies wholly outside the glyph, so its jump back
        // is not seen.
        glyph.overlay = Element::MaskedOverlay{
            .paint = linear(leading, trailing, {clear, p.deep, p.base, p.luminous, p.coolNeighbor, clear}),
            .size = QSizeF(9, 13),
            .offset = QPointF(30 * phase - 15, 0),
        };
        return {glyph};
    }

    std::vector<Element> orbit() const
    {
        const double a = turn(0.72);
        Element track = ring(13, 1, Paint::solid(withOpacity(p.coolNeighbor, 0.22)));
        Element satellite = dot(3.2, Paint::solid(p.base));
        satellite.glow = Glow{withOpacity(p.base, 0.72), 2};
        // The offset is half the track's diameter of 13, which keeps the satellite on the track.
        rotate(offset(satellite, 0, -6.5), a);
        return {track, satellite, dot(2.5, Paint::solid(p.luminous))};
    }

    std::vector<Element> comet() const
    {
        // The kept part is 0.62 - 0.05 = 0.57 of the circle, about 205 degrees.
        Element arc = ring(14, 1.7, angular({clear, withOpacity(p.deep, 0.34), p.base, p.coolNeighbor, p.luminous}),
                           true, 0.05, 0.62);
        rotate(arc, turn(0.88));
        return {arc, dot(3, Paint::solid(withOpacity(p.base, 0.34)))};
    }

    std::vector<Element> twinOrbit() const
    {
        const double a = turn(0.64);
        std::vector<Element> dots;
        for (int i = 0; i < 2; ++i) {
            Element body = dot(i == 0 ? 3.4 : 2.6, Paint::solid(i == 0 ? p.warmNeighbor : p.coolNeighbor));
            // The 180 degrees between the two dots keep them on opposite sides of the centre.
            rotate(offset(body, 0, -6), 180.0 * i + a);
            dots.push_back(body);
        }
        return dots;
    }

    std::vector<Element> wave() const
    {
        const QColor colors[] = {p.deep, p.luminous, p.coolNeighbor};
        std::vector<Element> row;
        for (int i = 0; i < 3; ++i) {
            // Each dot lags the one to its left by 1.15 radians, about 0.19 seconds at this
            // frequency, so the wave runs to the right.
            const double w = pulse(0.95, -1.15 * i);
            Element body = dot(3.2, Paint::solid(colors[i]));
            // Moves between -2.4 and 2.4. As y grows downwards, a dot is most opaque at its lowest
            // point.
            offset(body, 0, 4.8 * w - 2.4);
            body.opacity = 0.45 + 0.55 * w;
            row.push_back(body);
        }
        layOutRow(row, 2.2);
        return row;
    }

    std::vector<Element> equalizer() const
    {
        const QColor colors[] = {p.deep, p.base, p.luminous, p.coolNeighbor};
        std::vector<Element> row;
        for (int i = 0; i < 4; ++i) {
            const double b = pulse(1.02, 1.37 * i);
            // Heights run from 4 to 13, and since shapes are centred the bars grow up and down
            // alike.
            row.push_back(capsule(2.1, 4 + 9 * b, Paint::solid(colors[i])));
        }
        layOutRow(row, 2);
        return row;
    }

    std::vector<Element> breathingOrb() const
    {
        const double g = pulse(0.6, 0);
        Element halo = dot(17, Paint::solid(withOpacity(p.base, 0.16 + 0.18 * g)));
        halo.blurRadius = 2.6;
        scale(halo, 0.82 + 0.18 * g);
        // The gradient starts at the top-left corner of the orb's frame instead of its middle,
        // which puts the brightest colour to one side like a highlight.
        Element orb = dot(7.5, radial(topLeading, 0, 7, {p.luminous, p.base, withOpacity(p.deep, 0.62)}));
        scale(orb, 0.82 + 0.18 * g);
        return {halo, orb};
    }

    std::vector<Element> diamond() const
    {
        const double phase = frac(0.68 * t);
        const double g = pulse(0.68, 0);
        Element square{.shape = Shape::roundedSquare,
                       .size = QSizeF(9, 9),
                       .cornerRadius = 2.3,
                       .paint = Paint::solid(p.base),
                       .stroke = Stroke{.width = 1.5}};
        // A square looks the same after a quarter turn, so going from 45 to 135 degrees and
        // starting over shows no jump.
        scale(rotate(square, 45 + 90 * phase), 0.78 + 0.24 * g);
        return {square, dot(2.5, Paint::solid(p.luminous))};
    }

    std::vector<Element> signal() const
    {
        std::vector<Element> elements;
        for (int i = 0; i < 3; ++i) {
            // The three rings are a third of a cycle apart. At time 0 their diameters are 4, 8.3
            // and 12.7 with opacities 1, 0.67 and 0.33; a ring has faded out by the time it
            // reaches 17 and starts again.
            const double phase = frac(frac(0.52 * t) + i / 3.0);
            elements.push_back(ring(4 + 13 * phase, 1.2, Paint::solid(withOpacity(p.base, 1 - phase))));
        }
        elements.push_back(dot(3, Paint::solid(p.luminous)));
        return elements;
    }

    std::vector<Element> starComet() const
    {
        const double a = turn(0.62);
        Element arc =
            ring(16, 1.25, angular({clear, withOpacity(p.base, 0.22), withOpacity(p.base, 0.92)}), true, 0.08, 0.42);
        rotate(arc, a);
        Element head = star(4.8, QFont::Bold, Paint::solid(p.base));
        // The offset of 8 is the arc's radius, and both turn by the same angle, so star and arc
        // move as one.
        rotate(offset(head, 0, -8), a);
        head.glow = Glow{withOpacity(p.base, 0.75), 1.8};
        return {star(7.5, QFont::DemiBold, Paint::solid(p.luminous)), arc, head};
    }

    std::vector<Element> constellation() const
    {
        // Frame coordinates (origin top-left of the 20 × 20 frame) made relative to its centre.
        Element line{.shape = Shape::polyline,
                     .points = {QPointF(-6, 4), QPointF(0, -3), QPointF(6, 2)},
                     .paint = Paint::solid(withOpacity(p.deep, 0.42)),
                     .stroke = Stroke{.width = 0.8, .roundCaps = true}};
        std::vector<Element> elements{line};
        const double phases[] = {0, 2.05, 4.1};
        // The same points as the line's corners above; they must be changed together or the stars
        // leave the line.
        const QPointF offsets[] = {QPointF(-6, 4), QPointF(0, -3), QPointF(6, 2)};
        for (int k = 0; k < 3; ++k) {
            const double w = pulse(0.52, phases[k]);
            // The star grows through its size, not through `scale`, which would also pull it off
            // its corner. The colour switches at once when the pulse passes 0.62.
            Element twinkle =
                star(4.5 + 2.5 * w, QFont::DemiBold, Paint::solid(w > 0.62 ? p.luminous : p.coolNeighbor));
            offset(twinkle, offsets[k].x(), offsets[k].y());
            twinkle.opacity = 0.42 + 0.58 * w;
            elements.push_back(twinkle);
        }
        return elements;
    }

    std::vector<Element> nova() const
    {
        const double g = pulse(0.56, 0);
        Element halo = dot(18, Paint::solid(withOpacity(p.base, 0.10 + 0.16 * g)));
        halo.blurRadius = 2.8;
        scale(halo, 0.72 + 0.28 * g);
        Element body =
            star(13.5, QFont::Medium, linear(topLeading, bottomTrailing, {p.luminous, p.base, p.coolNeighbor}));
        scale(body, 0.74 + 0.26 * g);
        // The ring widens from 8 to 18 as it fades to nothing, then comes back the same way,
        // because `g` swings instead of restarting.
        return {halo, body, ring(8 + 10 * g, 0.8, Paint::solid(withOpacity(p.coolNeighbor, 0.52 * (1 - g))))};
    }

    std::vector<Element> starOrbit() const
    {
        const double a = turn(0.74);
        const double g = pulse(0.74, 0);
        Element satellite = star(5, QFont::Bold, Paint::solid(p.base));
        // Placed at half the ring's diameter of 14, so the satellite follows the ring.
        rotate(offset(satellite, 0, -7), a);
        Element centre = star(8.5, QFont::DemiBold, Paint::solid(p.luminous));
        scale(centre, 0.84 + 0.16 * g);
        return {ring(14, 0.8, Paint::solid(withOpacity(p.base, 0.15))), satellite, centre};
    }

    std::vector<Element> shootingStar() const
    {
        const double phase = frac(0.54 * t);
        // Eases the flight in and out: a phase of 0.25 gives 0.156, 0.5 gives 0.5.
        const double e = phase * phase * (3 - 2 * phase);
        // Zero at both ends of the cycle, which hides the jump from the end of the path back to
        // its start.
        const double o = std::sin(pi * phase);
        Element streak =
            capsule(11, 1.3, linear(leading, trailing, {clear, withOpacity(p.base, 0.2), withOpacity(p.base, 0.75)}));
        // Tilted first, then moved, so the streak keeps its angle along the path from (-5, 4) to
        // (5, -4).
        offset(rotate(streak, -36), 10 * e - 5, 4 - 8 * e);
        streak.opacity = o;
        Element head = star(7, QFont::Bold, Paint::solid(p.luminous));
        head.glow = Glow{withOpacity(p.base, 0.8), 2};
        scale(offset(head, 12 * e - 4, 5 - 10 * e), 0.72 + 0.28 * o);
        head.opacity = o;
        return {streak, head};
    }

    std::vector<Element> starlightWave() const
    {
        Element backdrop = capsule(16, 6, Paint::solid(withOpacity(p.base, 0.14)));
        backdrop.blurRadius = 2.8;
        const double cycle = 1.05 * t;
        std::vector<Element> row;
        for (int i = 0; i < 3; ++i) {
            // Each star shows the colour its left neighbour had a third of a cycle earlier. Adding
            // 1 keeps the argument positive, as `frac` would leave a negative one negative: 0.1 -
            // 0.667 + 1 gives 0.433.
            const QColor color = p.starlightColor(frac(frac(cycle) - i / 3.0 + 1));
            const double w = 0.5 + 0.5 * std::sin(2 * pi * cycle - i * 2 * pi / 3);
            Element body = star(4.7 + 1.1 * w, QFont::DemiBold, Paint::solid(color));
            offset(body, 0, 2.9 * w - 1.45);
            body.opacity = 0.78 + 0.22 * w;
            body.glow = Glow{withOpacity(color, 0.24 + 0.36 * w), 1.2};
            row.push_back(body);
        }
        layOutRow(row, 1.9);
        // Added after the layout so that it takes no room in the row, and at the front so that it
        // is drawn behind the stars.
        row.insert(row.begin(), backdrop);
        return row;
    }

    std::vector<Element> aurora() const
    {
        const double x = frac(0.38 * t);
        Element band = capsule(18, 4.5,
                               linear(leading, trailing,
                                      {clear, withOpacity(p.deep, 0.42), withOpacity(p.base, 0.86),
                                       withOpacity(p.luminous, 0.78), withOpacity(p.coolNeighbor, 0.5), clear}));
        band.blurRadius = 2.1;
        // The band rocks between -26 and -10 degrees.
        rotate(band, 8 * std::sin(2 * pi * x) - 18);
        band.opacity = 0.5;
        std::vector<Element> elements{band};
        const QColor colors[] = {p.deep, p.luminous, p.coolNeighbor};
        for (int i = 0; i < 3; ++i) {
            const double xi = frac(x + i / 3.0);
            // Zero where a star's path starts and ends, so it is invisible when it jumps from the
            // right side back to the left.
            const double b = std::sin(pi * xi);
            Element drifting = star(4.5 + 3 * b, QFont::DemiBold, Paint::solid(colors[i]));
            offset(drifting, 14 * xi - 7, 3.5 * std::sin(2 * pi * xi + i));
            drifting.opacity = b;
            elements.push_back(drifting);
        }
        return elements;
    }

    std::vector<Element> prismOrbit() const
    {
        const double a = turn(0.58);
        Element track = ring(
            15, 1, angular({withOpacity(p.deep, 0.18), p.base, p.luminous, p.coolNeighbor, withOpacity(p.deep, 0.18)}));
        track.opacity = 0.24;
        std::vector<Element> elements{track};
        const QColor colors[] = {p.deep, p.luminous, p.coolNeighbor};
        for (int i = 0; i < 3; ++i) {
            Element body = star(i == 1 ? 5.5 : 4.2, QFont::Bold, Paint::solid(colors[i]));
            // Three stars 120 degrees apart, at half the track's diameter of 15. Their colours
            // differ, so the picture repeats only after a full turn.
            rotate(offset(body, 0, -7.5), 120.0 * i + a);
            body.glow = Glow{withOpacity(p.base, 0.48), 1.2};
            elements.push_back(body);
        }
        return elements;
    }

    std::vector<Element> spectrumComet() const
    {
        const double a = turn(0.72);
        Element arc = ring(
            15, 1.65, angular({clear, withOpacity(p.deep, 0.3), withOpacity(p.base, 0.7), p.coolNeighbor, p.luminous}),
            true, 0.02, 0.54);
        rotate(arc, a);
        Element head = star(5.2, QFont::Bold, Paint::solid(p.luminous));
        // Head and arc share the radius 7.5 and the angle, so the distance between them stays the
        // same.
        rotate(offset(head, 0, -7.5), a);
        head.glow = Glow{withOpacity(p.base, 0.68), 1.6};
        return {arc, head};
    }

    std::vector<Element> cosmicPulse() const
    {
        const double a = pulse(0.48, 0);
        const double b = pulse(0.48, pi);
        // The last stop is clear and lies at radius 10, the edge of the dot, so the glow ends
        // softly without a blur.
        Element glow = dot(
            20, radial(QPointF(0.5, 0.5), 0, 10, {withOpacity(p.coolNeighbor, 0.3), withOpacity(p.base, 0.12), clear}));
        scale(glow, 0.7 + 0.3 * a);
        Element body = star(10.5, QFont::Medium, linear(top, bottom, {p.luminous, p.base, p.coolNeighbor}));
        scale(body, 0.82 + 0.18 * a);
        Element warm = star(4.8, QFont::Bold, Paint::solid(p.warmNeighbor));
        // The two small stars pulse in opposition, and being offset before they are scaled, they
        // swing outwards as they grow: this one from (4.32, -3.6) to (6.36, -5.3).
        scale(offset(warm, 6, -5), 0.72 + 0.34 * b);
        Element cool = star(3.8, QFont::Bold, Paint::solid(p.coolNeighbor));
        scale(offset(cool, -6, 5), 0.65 + 0.4 * a);
        return {glow, body, warm, cool};
    }

    double t;
    const OrvaneLoadingPalette& p;
};

} // namespace

OrvaneLoadingAnimation::OrvaneLoadingAnimation(OrvaneLoadingStyle style, double time,
                                               const OrvaneLoadingPalette& palette)
    : elements_(Frame(time, palette).build(style))
{
}

void OrvaneLoadingAnimation::paint(QPainter& painter, const QRectF& box) const
{
    // Only the centre of the box is used; a larger or smaller box does not scale the drawing.
    OrvaneLoadingPainter::paint(painter, elements_, box.center());
}

// Each value is one over the frequency in the style's builder: 0.72 cycles a second repeat after
// about 1.39 seconds. A loop cut at another length would show a jump.
double OrvaneLoadingAnimation::period(OrvaneLoadingStyle style)
{
    switch (style) {
    case OrvaneLoadingStyle::glint: return 1 / 0.72;
    case OrvaneLoadingStyle::travelingGlint: return 1 / 0.62;
    case OrvaneLoadingStyle::orbit: return 1 / 0.72;
    case OrvaneLoadingStyle::comet: return 1 / 0.88;
    case OrvaneLoadingStyle::twinOrbit: return 1 / 0.64;
    case OrvaneLoadingStyle::wave: return 1 / 0.95;
    case OrvaneLoadingStyle::equalizer: return 1 / 1.02;
    case OrvaneLoadingStyle::breathingOrb: return 1 / 0.6;
    case OrvaneLoadingStyle::diamond: return 1 / 0.68;
    case OrvaneLoadingStyle::signal: return 1 / 0.52;
    case OrvaneLoadingStyle::starComet: return 1 / 0.62;
    case OrvaneLoadingStyle::constellation: return 1 / 0.52;
    case OrvaneLoadingStyle::nova: return 1 / 0.56;
    case OrvaneLoadingStyle::starOrbit: return 1 / 0.74;
    case OrvaneLoadingStyle::shootingStar: return 1 / 0.54;
    case OrvaneLoadingStyle::starlightWave: return 1 / 1.05;
    case OrvaneLoadingStyle::aurora: return 1 / 0.38;
    case OrvaneLoadingStyle::prismOrbit: return 1 / 0.58;
    case OrvaneLoadingStyle::spectrumComet: return 1 / 0.72;
    case OrvaneLoadingStyle::cosmicPulse: return 1 / 0.48;
    }
    return 1;
}
