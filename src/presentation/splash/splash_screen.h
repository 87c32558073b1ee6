#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace kivoru {

class ProviderContainer;

// The page of "/": the product name pulsing on the warm background while the start-up
// sequence runs. The sequence starts the first time the page is shown and ends by leaving
// the page; its background checks outlive the page.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1500;
    static constexpr double kMinScale = 0.9;
    static constexpr double kMaxScale = 1.1;

    // The container must outlive the sequence (the application's does).
    explicit SplashScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~SplashScreen() override;

    // The product name in the spelling of the page's language, and its font.
    QString productName() const;
    QFont productFont() const;
    // The scale of the product name now, between kMinScale and kMaxScale.
    double scale() const { return m_scale; }
    bool isPulsing() const;
    bool hasStartedSequence() const { return m_started; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void startSequence();

    ProviderContainer &m_container;
    QVariantAnimation *m_pulse;
    double m_scale = kMinScale;
    bool m_started = false;
};

} // namespace kivoru
