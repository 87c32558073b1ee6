#include "presentation/widgets/easing.h"

#include "presentation/widgets/cubic_curve.h"

namespace kivoru {

namespace {

// QEasingCurve takes a plain function, so each curve has its own.
qreal easeOutAt(qreal t)
{
    return CubicCurve::easeOut.transform(t);
}
qreal easeInOutAt(qreal t)
{
    return CubicCurve::easeInOut.transform(t);
}
qreal easeOutCubicAt(qreal t)
{
    return CubicCurve::easeOutCubic.transform(t);
}

} // namespace

QEasingCurve easingCurve(Easing easing)
{
    QEasingCurve curve;
    switch (easing) {
    case Easing::easeOut:
        curve.setCustomType(easeOutAt);
        break;
    case Easing::easeInOut:
        curve.setCustomType(easeInOutAt);
        break;
    case Easing::easeOutCubic:
        curve.setCustomType(easeOutCubicAt);
        break;
    }
    return curve;
}

} // namespace kivoru
