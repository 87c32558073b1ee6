#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace kivoru {

class PinDotRow;

// One digit key of the pad: a rounded square with the digit and an ink ripple.
class DigitButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 84;

    DigitButton(QString digit, QWidget *parent);
    const QString &digit() const { return m_digit; }
    QSize sizeHint() const override { return {kSide, kSide}; }

signals:
    // The key was tapped.
    void digitTapped(const QString &digit);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_digit;
    QPointF m_rippleCentre;
    QVariantAnimation *m_ripple;
};

// The pad's one action key (backspace): an icon on a transparent square. A tap is its
// clicked() signal.
class ActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ActionButton(QWidget *parent);
    QSize sizeHint() const override { return {DigitButton::kSide, DigitButton::kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The on-screen keypad for the four-digit edit-lock code: four dots over a keypad that is
// always laid out left to right. It hands the four digits to its owner (completed) and clears
// itself; the owner reports an error by giving it a new error text, which clears the dots and shakes
// them. A pad made with an error text shows it without shaking. An owner that needs a pad
// with no digits makes a new one.
class PinPad : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 4;
    static constexpr int kShakeMs = 350;
    static constexpr int kKeypadWidth = 300;

    explicit PinPad(std::optional<QString> errorText = std::nullopt, QWidget *parent = nullptr);

    void setErrorText(std::optional<QString> errorText);
    const std::optional<QString> &errorText() const { return m_errorText; }

    // What is on screen, for tests and accessibility.
    int filledDots() const { return int(m_entered.size()); }
    bool isShaking() const;
    double shakeOffset() const;
    DigitButton *digitKey(int digit) const { return m_digitKeys[std::size_t(digit)]; }
    ActionButton *backspaceKey() const { return m_backspace; }
    QWidget *dotRow() const;
    QWidget *keypad() const { return m_keypad; }

    // The sideways offset of the dots at the eased shake value t in 0..1.
    static double shakeOffsetAt(double t);
    static double _sineWave(double t);
    static double _fastSin(double x);

signals:
    // The fourth digit was entered; the pad has cleared itself. The owner may replace or
    // delete the pad from the slot.
    void completed(const QString &code);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _onDigit(const QString &digit);
    void _onBackspace();
    void _buildDots();
    void _buildKeypad();
    void complete();
    void refreshDots();
    void applyErrorLabel();

    std::optional<QString> m_errorText;
    QString m_entered;
    bool m_completionPending = false;
    PinDotRow *m_dots = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_errorGap = nullptr;
    QWidget *m_keypad = nullptr;
    std::array<DigitButton *, 10> m_digitKeys{};
    ActionButton *m_backspace = nullptr;
    QVariantAnimation *_shakeController = nullptr;
};

} // namespace kivoru
