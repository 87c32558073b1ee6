#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kivoru {

// What a settings row holds at its end: a switch stays beside the label at every width, any
// other control moves below the label when the row is narrow.
enum class SettingsRowControl { other, toggleSwitch };

// A labelled settings row: the label (with, when the row can be reset, a reset button right
// after it that is disabled while the setting holds its default) and a control. From
// kOneLineWidth wide, the label stands at the start and the control at the end of one line;
// narrower, the control goes on a line of its own below the label, except a switch. At least
// 48 high, 12 above and below, with a divider line along its bottom.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOneLineWidth = 500;

    struct Geometry {
        QRect label;
        QRect reset;
        QRect control;
        int height = 0;
    };

    SettingsRow(const QString &label, QWidget *control, SettingsRowControl kind, bool resettable, bool isDefault,
                QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setDefault(bool isDefault);
    bool isDefault() const { return m_isDefault; }
    QLabel *label() const { return m_label; }
    QWidget *control() const { return m_control; }
    // None when the row cannot be reset.
    QToolButton *resetButton() const { return m_reset; }
    // Where the parts go at `width`, in left-to-right terms.
    Geometry geometryFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void resetRequested();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void restyle();
    int labelNaturalWidth() const;

    QLabel *m_label;
    QWidget *m_control;
    SettingsRowControl m_kind;
    QToolButton *m_reset = nullptr;
    bool m_isDefault;
};

} // namespace kivoru
