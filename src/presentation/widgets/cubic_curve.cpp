#include "presentation/widgets/cubic_curve.h"

#include <cmath>

namespace kivoru {

double CubicCurve::evaluate(double p1, double p2, double s)
{
    const double r = 1 - s;
    return 3 * p1 * r * r * s + 3 * p2 * r * s * s + s * s * s;
}

double CubicCurve::transform(double t) const
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // x(s) rises monotonically for control points inside 0..1, so bisection finds the s
    // whose x is t.
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        const double x = evaluate(m_a, m_c, mid);
        if (std::abs(x - t) < 1e-9)
            return evaluate(m_b, m_d, mid);
        (x < t ? lo : hi) = mid;
    }
    return evaluate(m_b, m_d, (lo + hi) / 2);
}

} // namespace kivoru
