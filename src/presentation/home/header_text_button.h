#pragma once

#include <QAbstractButton>

namespace kivoru {

// A button of the home header: the icon and, unless icon-only, the label after it with a gap,
// on no frame; a rounded highlight while hovered, pressed or focused, like the lock button.
// Icon-only, the label is its tooltip.
class HeaderTextButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 42;
    static constexpr int kLabelSize = 28;
    static constexpr int kGap = 8;
    static constexpr int kPadding = 12;

    explicit HeaderTextButton(QWidget *parent = nullptr);

    bool isIconOnly() const { return m_iconOnly; }
    void setIconOnly(bool iconOnly);
    // Where the icon and the label are drawn; the label's box is empty when icon-only.
    QRect iconRect() const;
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QFont labelFont() const;
    int labelWidth() const;

    bool m_iconOnly = false;
    bool m_hovered = false;
};

} // namespace kivoru
