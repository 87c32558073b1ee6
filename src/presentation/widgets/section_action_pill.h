#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QString>

#include <optional>

namespace kivoru {

// The small pill-shaped button of the home screen's section headers, outlined in the
// palette's primary colour and filled while active. The icon-only form is a 40 by 40 box
// whose label serves as accessibility label and, without an own tooltip, as tooltip. A tap
// anywhere on it is its clicked() signal.
class SectionActionPill : public QAbstractButton {
    Q_OBJECT
public:
    struct Params {
        QIcon icon;
        QString label;
        bool iconOnly = false;
        bool active = false;
        std::optional<QString> tooltip;
    };

    explicit SectionActionPill(Params params, QWidget *parent = nullptr);

    bool isIconOnly() const { return m_params.iconOnly; }
    bool isActive() const { return m_params.active; }
    void setActive(bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params m_params;
};

} // namespace kivoru
