/*
 * Paints a rounded box's shadow by drawing the shape in black, blurring only its alpha and tinting
 * the result. paint() does the slow work once and keeps the image; later calls with the same size,
 * corner radius and device pixel ratio just draw it at the wanted place. The blur runs in device
 * pixels, while margin and offset stay in logical ones.
 */
#include "presentation/widgets/box_shadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kivoru {

namespace {

// A blur of 0 gives sigma 0 and a sharp edge; without that case the added 0.5 would still soften
// it. A radius of 24 gives about 14.36.
double sigmaOf(double blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

// One horizontal or vertical pass of a box blur of the alpha channel.
void boxBlur(std::vector<float> &src, std::vector<float> &dst, int width, int height, int radius, bool horizontal)
{
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const float scale = 1.0f / float(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> float & {
            return horizontal ? src[std::size_t(line) * width + i] : src[std::size_t(i) * width + line];
        };
        const auto out = [&](int i) -> float & {
            return horizontal ? dst[std::size_t(line) * width + i] : dst[std::size_t(i) * width + line];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            out(i) = sum * scale;
            const int add = i + radius + 1;
            const int drop = i - radius;
            // Slides the window by one pixel, so the cost does not grow with the radius: with
            // radius 2, pixel 5 takes the mean of 3 to 7, then 8 comes in and 3 goes out. Places
            // beyond the line count as 0.
            sum += (add < length ? at(add) : 0.0f) - (drop >= 0 ? at(drop) : 0.0f);
        }
    }
}

// Three box blurs of matched sizes come close to a Gaussian of the given sigma.
std::array<int, 3> boxRadii(double sigma)
{
    // Widths must be odd to have a centre pixel. For sigma 2 the ideal is about 4.12, so lower is
    // 3 and upper 5; m rounds 1.5 to 2, giving widths 3, 3, 5 and radii 1, 1, 2.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[std::size_t(i)] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

} // namespace

double BoxShadow::extent() const
{
    return 3 * sigmaOf(m_blur) + std::max(std::abs(m_offset.x()), std::abs(m_offset.y()));
}

void BoxShadow::paint(QPainter &painter, const QRectF &box, double radius)
{
    if (!isVisible() || box.isEmpty())
        return;
    const double sigma = sigmaOf(m_blur);
    // Three sigmas hold nearly all of a Gaussian; a blur radius of 24 gives a margin of 44.
    const double margin = std::ceil(3 * sigma);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Colour, blur and offset are not compared, as they are given only at construction.
    if (m_cache.isNull() || m_cachedSize != box.size() || m_cachedRadius != radius || m_cachedRatio != ratio) {
        const QSize pixels((box.size() + QSizeF(2 * margin, 2 * margin)).toSize() * ratio);
        QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(margin, margin), box.size()), radius, radius);
            p.fillPath(path, Qt::black);
        }
        const int w = shape.width();
        const int h = shape.height();
        std::vector<float> a(std::size_t(w) * h);
        std::vector<float> b(a.size());
        for (int y = 0; y < h; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
            for (int x = 0; x < w; ++x)
                a[std::size_t(y) * w + x] = float(qAlpha(line[x]));
        }
        // Each round goes from a to b and back, so the result is in a, as is the unblurred alpha
        // when sigma is 0.
        if (sigma > 0) {
            for (int r : boxRadii(sigma * ratio)) {
                boxBlur(a, b, w, h, r, true);
                boxBlur(b, a, w, h, r, false);
            }
        }
        m_cache = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        const QColor c = m_color;
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_cache.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int alpha = std::clamp(int(std::lround(a[std::size_t(y) * w + x] * c.alphaF())), 0, 255);
                line[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), alpha));
            }
        }
        // Without the ratio, drawImage() would take device pixels for logical ones and enlarge the
        // shadow on a dense screen.
        m_cache.setDevicePixelRatio(ratio);
        m_cachedSize = box.size();
        m_cachedRadius = radius;
        m_cachedRatio = ratio;
    }
    painter.drawImage(box.topLeft() + m_offset - QPointF(margin, margin), m_cache);
}

} // namespace kivoru
