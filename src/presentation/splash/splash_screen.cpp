/*
 * Paints the product name, pulsing in size, while the startup sequence runs. An endless animation
 * changes the scale and asks for a repaint, and paintEvent draws the name at that scale. The first
 * show event starts the sequence, which gets the router and a check that tells whether this page
 * is still on its stack.
 */
#include "presentation/splash/splash_screen.h"

#include "presentation/theme/app_style.h"

#include "core/theme/app_palette.h"
#include "core/theme/argb.h"
#include "platform/owned_task.h"
#include "presentation/router/router.h"
#include "presentation/splash/startup_sequence.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/cubic_curve.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int productNameSize = 64;
constexpr CubicCurve pulseCurve{0.42, 0.0, 0.58, 1.0};

} // namespace

SplashScreen::SplashScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SplashScreen"));
    loadAppFonts();
    // Forwards and back again, each way on the eased curve.
    m_pulse->setDuration(2 * kPulseMs);
    m_pulse->setKeyValueAt(0.0, 0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setKeyValueAt(1.0, 0.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The animation runs linearly from 0 to 1 and back; the easing is applied here, before the
        // value is mapped onto the scale range.
        const double t = std::clamp(value.toDouble(), 0.0, 1.0);
        m_scale = kMinScale + (kMaxScale - kMinScale) * pulseCurve.transform(t);
        update();
    });
    m_pulse->start();
}

SplashScreen::~SplashScreen()
{
    m_pulse->stop();
}

bool SplashScreen::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

QString SplashScreen::productName() const
{
    return l10nFor(brandLanguageOf(this)).brandName();
}

QFont SplashScreen::productFont() const
{
    QFont font;
    // The brand's title face; the shipped Hebrew face is the last fallback.
    font.setFamilies(titleFontFamilies(brandLanguageOf(this)) << QStringLiteral("Noto Sans Hebrew"));
    font.setPixelSize(productNameSize);
    font.setWeight(QFont::Normal);
    return font;
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, but the sequence must start once. It waits for the first
    // show because Router::of needs the page to be inside the router's view.
    if (!m_started) {
        m_started = true;
        startSequence();
    }
}

void SplashScreen::startSequence()
{
    StartupOptions options;
    Router *router = Router::of(this);
    options.router = router;
    const QPointer<SplashScreen> self(this);
    const QPointer<Router> guardedRouter(router);
    options.mounted = [self, guardedRouter] {
        if (!self || !guardedRouter)
            return false;
        // A live pointer is not enough: a page that was popped or replaced exists until its
        // deferred deletion, but is no longer among the router's pages.
        const std::vector<QWidget *> pages = guardedRouter->pages();
        return std::find(pages.begin(), pages.end(), self.data()) != pages.end();
    };
    // Not awaited: the page keeps pulsing while the sequence runs. The sequence outlives the
    // page; once the page has gone it only leaves out its last navigation.
    startOwned(runStartupSequence(m_container, std::move(options)), this);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(kLightPalette.background));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(productFont());
    painter.setPen(toQColor(kLightPalette.primary));
    // With the origin at the centre, the scaling grows and shrinks the name in place.
    painter.translate(rect().center());
    painter.scale(m_scale, m_scale);
    // Centred on the new origin and twice the widget's size: 800 by 600 gives a box from -800 to
    // 800 across, leaving room for the name when it is scaled down.
    const QRect box(-width(), -height(), 2 * width(), 2 * height());
    painter.drawText(box, Qt::AlignCenter, productName());
}

void SplashScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The name and its font are looked up on each paint, so a repaint is enough to follow the new
    // language.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        update();
}

} // namespace kivoru
