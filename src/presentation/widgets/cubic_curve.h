#pragma once

namespace kivoru {

// An easing curve given by a cubic Bézier through (0, 0) and (1, 1) with the control points
// (a, b) and (c, d), as the toolkit curves of the look are defined.
class CubicCurve {
public:
    constexpr CubicCurve(double a, double b, double c, double d) : m_a(a), m_b(b), m_c(c), m_d(d) {}

    // The curve's value at t in 0..1; exactly 0 at 0 and exactly 1 at 1.
    double transform(double t) const;

    static const CubicCurve easeOut;
    static const CubicCurve easeInOut;
    static const CubicCurve easeOutCubic;
    static const CubicCurve easeInCubic;
    // Overshoots 1 briefly before settling.
    static const CubicCurve easeOutBack;

private:
    static double evaluate(double p1, double p2, double s);

    double m_a;
    double m_b;
    double m_c;
    double m_d;
};

inline constexpr CubicCurve CubicCurve::easeOut{0.0, 0.0, 0.58, 1.0};
inline constexpr CubicCurve CubicCurve::easeInOut{0.42, 0.0, 0.58, 1.0};
inline constexpr CubicCurve CubicCurve::easeOutCubic{0.215, 0.61, 0.355, 1.0};
inline constexpr CubicCurve CubicCurve::easeInCubic{0.55, 0.055, 0.675, 0.19};
inline constexpr CubicCurve CubicCurve::easeOutBack{0.175, 0.885, 0.32, 1.275};

} // namespace kivoru
