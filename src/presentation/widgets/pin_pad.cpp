/*
 * Takes a four-digit code from on-screen keys and hands it to the owner. Each key tap changes the
 * entered digits, and refreshDots turns those digits and the error text into dot colours, which
 * the dot row fades to. The fourth digit sets a pending flag and queues complete(), which clears
 * the pad before it emits the code. A new error text drops both the digits and the pending code
 * and starts the shake, which moves only the dot row.
 */
#include "presentation/widgets/pin_pad.h"

#include "core/theme/app_theme.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/cubic_curve.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace kivoru {

namespace {

constexpr int kDotSize = 22;
// Kept on both sides of a dot, so neighbours stand 16 apart and one slot is 22 + 16 = 38 wide.
constexpr int kDotGap = 8;
constexpr double kDotBorder = 2.5;
constexpr int kDotFadeMs = 120;
constexpr int kKeyRadius = 16;
constexpr double kKeyBorder = 1.5;
constexpr int kRowGap = 12;
constexpr double kShakeAmplitude = 8;

// Linear blend of all four channels, alpha included: t = 0 gives a and t = 1 gives b. t must stay
// within 0 to 1 to keep the channels in range.
QColor mix(const QColor &a, const QColor &b, double t)
{
    const auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

} // namespace

// The four dots; moved sideways by the shake without touching the keys.
class PinDotRow : public QWidget {
public:
    explicit PinDotRow(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(kDotSize);
        setMinimumWidth(PinPad::kLength * (kDotSize + 2 * kDotGap));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The row only shows state, so mouse events pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        for (Dot &dot : m_dots) {
            dot.fade = new QVariantAnimation(this);
            dot.fade->setStartValue(0.0);
            dot.fade->setEndValue(1.0);
            dot.fade->setDuration(kDotFadeMs);
            connect(dot.fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
        }
    }

    // Sets each dot's border and fill colour; a change fades over 120 ms.
    void setTargets(const std::array<std::pair<QColor, QColor>, PinPad::kLength> &targets, bool animate)
    {
        for (std::size_t i = 0; i < m_dots.size(); ++i) {
            Dot &dot = m_dots[i];
            const auto &[border, fill] = targets[i];
            // An unchanged dot is left alone, so a refresh does not restart a fade that is still
            // running.
            if (dot.initialised && dot.border == border && dot.fill == fill)
                continue;
            // Read before the new targets are stored and before the fade stops, because the
            // current colour depends on both. A fade interrupted halfway thus goes on from the
            // colour on screen. The first call has no earlier colour and starts at the target.
            dot.fromBorder = dot.initialised ? dot.currentBorder() : border;
            dot.fromFill = dot.initialised ? dot.currentFill() : fill;
            dot.border = border;
            dot.fill = fill;
            dot.initialised = true;
            dot.fade->stop();
            if (animate)
                dot.fade->start();
            else
                dot.fromBorder = border, dot.fromFill = fill;
        }
        update();
    }

    void setOffset(double offset)
    {
        m_offset = offset;
        update();
    }
    double offset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int slot = kDotSize + 2 * kDotGap;
        // Centres the four slots and adds the shake. At width 300 the row starts at (300 - 152) /
        // 2 = 74, so the leftmost dot begins at 82.
        const double left = (width() - PinPad::kLength * slot) / 2.0 + m_offset;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < PinPad::kLength; ++i) {
            const Dot &dot = m_dots[std::size_t(i)];
            // The first digit's dot is rightmost in a right-to-left layout: i = 0 goes to position
            // 3.
            const int position = rtl ? PinPad::kLength - 1 - i : i;
            const QRectF box(left + position * slot + kDotGap, 0, kDotSize, kDotSize);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot.currentFill());
            painter.drawEllipse(box);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(dot.currentBorder(), kDotBorder));
            // A pen straddles its path, so the outline moves in by half its width to stay inside
            // the 22-wide box.
            const double half = kDotBorder / 2;
            painter.drawEllipse(box.adjusted(half, half, -half, -half));
        }
    }

private:
    struct Dot {
        QColor fromBorder;
        QColor fromFill;
        QColor border;
        QColor fill;
        QVariantAnimation *fade = nullptr;
        bool initialised = false;

        // A stopped fade counts as finished, so a dot set without animation shows its target
        // colours at once.
        double progress() const
        {
            return fade->state() == QAbstractAnimation::Running ? fade->currentValue().toDouble() : 1.0;
        }
        QColor currentBorder() const { return mix(fromBorder, border, progress()); }
        QColor currentFill() const { return mix(fromFill, fill, progress()); }
    };

    std::array<Dot, PinPad::kLength> m_dots;
    double m_offset = 0;
};

// ---- Keys ----

DigitButton::DigitButton(QString digit, QWidget *parent)
    : QAbstractButton(parent), m_digit(std::move(digit)), m_ripple(new QVariantAnimation(this))
{
    // The face is painted from m_digit; the button text gives accessibility tools a name for the
    // key.
    setText(m_digit);
    setFixedSize(kSide, kSide);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    m_ripple->setStartValue(0.0);
    m_ripple->setEndValue(1.0);
    m_ripple->setDuration(300);
    connect(m_ripple, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::released, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] { emit digitTapped(m_digit); });
}

void DigitButton::mousePressEvent(QMouseEvent *event)
{
    // Stored before the animation starts, as paintEvent draws the circle around this point.
    m_rippleCentre = event->position();
    // start() does nothing on a running animation, so it is stopped first to let a quick second
    // tap ripple from the beginning.
    m_ripple->stop();
    m_ripple->start();
    QAbstractButton::mousePressEvent(event);
}

void DigitButton::paintEvent(QPaintEvent *)
{
    const AppPalette &p = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = kKeyBorder / 2;
    const QRectF outer(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, kKeyRadius, kKeyRadius);
    painter.fillPath(shape, toQColor(p.surfaceRaised));

    // The ink: a circle spreading from the press, fading once the key is let go.
    const bool running = m_ripple->state() == QAbstractAnimation::Running;
    // A held key keeps its ink after the 300 ms ripple has ended, with progress taken as 1.
    if (isDown() || running) {
        const double progress = running ? m_ripple->currentValue().toDouble() : 1.0;
        // The key's diagonal, about 119 for a side of 84, so the full circle covers the key from
        // any press point.
        const double reach = std::hypot(width(), height());
        QColor ink = toQColor(p.textPrimary);
        // Steady at 0.12 while held. Once released it falls with the time left: halfway through
        // the ripple it is 0.06.
        ink.setAlphaF(float(isDown() ? 0.12 : 0.12 * (1 - progress)));
        painter.save();
        // Keeps the circle inside the rounded corners; restore() lifts the clip before the border
        // is drawn.
        painter.setClipPath(shape);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // The factor 1.5 brings the circle to full size after two thirds of the ripple, 200 ms,
        // while the fade uses the whole time.
        const double radius = reach * CubicCurve::easeOut.transform(std::min(1.0, progress * 1.5));
        painter.drawEllipse(m_rippleCentre, radius, radius);
        painter.restore();
    }

    painter.setPen(QPen(toQColor(p.border), kKeyBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outer.adjusted(half, half, -half, -half), kKeyRadius - half, kKeyRadius - half);
    painter.setFont(appFont({36, 600, {}}));
    painter.setPen(toQColor(p.textPrimary));
    painter.drawText(outer, Qt::AlignCenter, m_digit);
}

ActionButton::ActionButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(DigitButton::kSide, DigitButton::kSide);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This key has no ripple: the ink is there while it is held and gone on release.
    if (isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kKeyRadius, kKeyRadius);
        QColor ink = toQColor(colors(this).textPrimary);
        ink.setAlphaF(0.12f);
        painter.fillPath(shape, ink);
    }
    const QRectF icon((width() - 32) / 2.0, (height() - 32) / 2.0, 32, 32);
    paintAppIcon(painter, AppIcon::backspaceOutlined, icon, toQColor(colors(this).textSecondary));
}

// ---- Pad ----

PinPad::PinPad(std::optional<QString> errorText, QWidget *parent) : QWidget(parent), m_errorText(std::move(errorText))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Keeps the pad from being squeezed below what its contents need, also when the error label
    // appears.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    // The dot row must exist before the shake is connected and before refreshDots() runs at the
    // end. The error text was stored directly, not through setErrorText(), so a first error does
    // not shake.
    _buildDots();
    column->addWidget(m_dots);

    m_errorGap = new QWidget(this);
    m_errorGap->setFixedHeight(kRowGap);
    column->addWidget(m_errorGap);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(appFont({18, 600, {}}));
    column->addWidget(m_errorLabel);

    column->addSpacing(24);
    _buildKeypad();
    column->addWidget(m_keypad, 0, Qt::AlignHCenter);

    _shakeController = new QVariantAnimation(this);
    _shakeController->setStartValue(0.0);
    _shakeController->setEndValue(1.0);
    _shakeController->setDuration(kShakeMs);
    connect(_shakeController, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The eased value slows towards the end, so the swings come fast first and then lengthen
        // as they die down.
        m_dots->setOffset(shakeOffsetAt(CubicCurve::easeOut.transform(value.toDouble())));
    });
    connect(_shakeController, &QVariantAnimation::finished, this, [this] { m_dots->setOffset(0); });

    applyErrorLabel();
    refreshDots();
}

void PinPad::_buildDots()
{
    m_dots = new PinDotRow(this);
}

void PinPad::_buildKeypad()
{
    // Digits keep the telephone order whatever the reading direction: "1" top left,
    // backspace bottom right.
    m_keypad = new QWidget(this);
    m_keypad->setLayoutDirection(Qt::LeftToRight);
    const int side = DigitButton::kSide;
    m_keypad->setFixedSize(kKeypadWidth, 4 * side + 3 * kRowGap);
    // Distance between the left edges of two columns: (300 - 252) / 2 + 84 = 108. The third column
    // starts at 216 and ends at 300, flush with the keypad.
    const int step = (kKeypadWidth - 3 * side) / 2 + side;
    const auto addKey = [this](int digit, QPoint position) {
        auto *key = new DigitButton(QString::number(digit), m_keypad);
        key->move(position);
        connect(key, &DigitButton::digitTapped, this, &PinPad::_onDigit);
        m_digitKeys[std::size_t(digit)] = key;
    };
    // Counting from digit - 1 gives column and row: 5 gives 4 % 3 = 1 and 4 / 3 = 1, so it sits at
    // (108, 96).
    for (int digit = 1; digit <= 9; ++digit)
        addKey(digit, QPoint(((digit - 1) % 3) * step, ((digit - 1) / 3) * (side + kRowGap)));
    const int lastRow = 3 * (side + kRowGap);
    addKey(0, QPoint(step, lastRow));
    m_backspace = new ActionButton(m_keypad);
    connect(m_backspace, &ActionButton::clicked, this, &PinPad::_onBackspace);
    m_backspace->move(2 * step, lastRow);
    // The key shows only an icon, so it needs a name set for accessibility tools.
    m_backspace->setAccessibleName(QStringLiteral("\u232B"));
}

// Defined here because the conversion to QWidget needs the full PinDotRow type, which the header
// only declares.
QWidget *PinPad::dotRow() const
{
    return m_dots;
}

bool PinPad::isShaking() const
{
    return _shakeController->state() == QAbstractAnimation::Running;
}

double PinPad::shakeOffset() const
{
    return m_dots->offset();
}

// Approximates the sine with the first three terms of its series, after folding x into the range
// from -pi to pi. For x = 5, r is about -1.283 and the result about -0.96.
double PinPad::_fastSin(double x)
{
    constexpr double twoPi = 6.2831853;
    constexpr double pi = 3.14159265;
    double r = std::fmod(x, twoPi);
    // fmod keeps the sign of x, so a negative remainder is moved up by one turn first.
    if (r < 0)
        r += twoPi;
    if (r > pi)
        r -= twoPi;
    const double r3 = r * r * r;
    return r - r3 / 6 + r3 * r * r / 120;
}

// Two and a half full waves as t goes from 0 to 1.
double PinPad::_sineWave(double t)
{
    return _fastSin(t * 2 * 3.14159265 * 2.5);
}

// A wave whose height shrinks in step with t. At t = 0.1 the wave is near its first peak, so the
// offset is about 0.9 * 8 = 7.2 pixels.
double PinPad::shakeOffsetAt(double t)
{
    // Both ends are exactly 0, so the dots start and finish in their resting place.
    if (t == 0 || t == 1)
        return 0;
    return (1 - t) * kShakeAmplitude * _sineWave(t);
}

void PinPad::_onDigit(const QString &digit)
{
    // Also ignores taps between the fourth digit and complete(), while the full code is still
    // held.
    if (m_entered.size() >= kLength)
        return;
    m_entered += digit;
    refreshDots();
    if (m_entered.size() < kLength)
        return;
    // The owner hears of the code only once the fourth dot has been drawn filled.
    m_completionPending = true;
    if (m_dots->isVisible())
        m_dots->repaint();
    // Runs from the event loop, after this tap has been handled. With the pad as context, the call
    // is dropped if the pad is deleted first.
    QTimer::singleShot(0, this, [this] { complete(); });
}

void PinPad::complete()
{
    // setErrorText() may have cancelled the code after this call was queued; the flag is how it
    // finds out.
    if (!m_completionPending)
        return;
    m_completionPending = false;
    // Copied first, because the digits are cleared before the owner gets the code.
    const QString code = m_entered;
    m_entered.clear();
    refreshDots();
    // The owner may replace or close the pad here, so nothing touches it afterwards.
    emit completed(code);
}

void PinPad::_onBackspace()
{
    // Once the fourth digit is in, the code is on its way and can no longer be shortened.
    if (m_entered.isEmpty() || m_completionPending)
        return;
    m_entered.chop(1);
    refreshDots();
}

void PinPad::setErrorText(std::optional<QString> errorText)
{
    // The same text given again neither shakes nor clears the digits. To shake twice with one
    // text, the owner passes none in between.
    const bool isNew = errorText && errorText != m_errorText;
    m_errorText = std::move(errorText);
    if (isNew) {
        m_entered.clear();
        // Stops a queued complete() from sending digits that have just been cleared.
        m_completionPending = false;
        _shakeController->stop();
        _shakeController->start();
    }
    applyErrorLabel();
    refreshDots();
}

void PinPad::applyErrorLabel()
{
    const bool shown = m_errorText.has_value();
    // The gap is hidden with the label, so a pad without an error leaves no space for either.
    m_errorGap->setVisible(shown);
    m_errorLabel->setVisible(shown);
    m_errorLabel->setText(m_errorText.value_or(QString()));
    QPalette pal = m_errorLabel->palette();
    pal.setColor(QPalette::WindowText, toQColor(colors(this).error));
    m_errorLabel->setPalette(pal);
}

void PinPad::refreshDots()
{
    const AppPalette &p = colors(this);
    std::array<std::pair<QColor, QColor>, kLength> targets;
    for (int i = 0; i < kLength; ++i) {
        const bool filled = i < m_entered.size();
        // An error outranks the digit count: every dot takes the error colour until the owner
        // clears the text, but only entered digits are filled.
        const QColor colour = toQColor(m_errorText ? p.error : filled ? p.primary : p.border);
        QColor clear = colour;
        // An empty dot's fill is its own border colour at zero alpha, not plain transparent black,
        // so a fade does not pass through a dark tint.
        clear.setAlpha(0);
        targets[std::size_t(i)] = {colour, filled ? colour : clear};
    }
    // Fades only on screen; a hidden pad takes its colours at once.
    m_dots->setTargets(targets, isVisible());
}

void PinPad::showEvent(QShowEvent *event)
{
    // The colours may have changed while the pad was hidden, so they are looked up again.
    applyErrorLabel();
    refreshDots();
    QWidget::showEvent(event);
}

void PinPad::changeEvent(QEvent *event)
{
    // Colours follow the look of the window the pad is placed in.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange) {
        applyErrorLabel();
        refreshDots();
    }
    QWidget::changeEvent(event);
}

} // namespace kivoru
