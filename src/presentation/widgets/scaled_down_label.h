#pragma once

#include <QWidget>

namespace kivoru {

// One line of text in its font, drawn at the start edge; when the room is narrower than the text,
// the whole text is scaled down to fit (never up), so a long name in a narrow window stays whole.
class ScaledDownLabel : public QWidget {
    Q_OBJECT
public:
    explicit ScaledDownLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The text's width and height at full size.
    QSizeF naturalSize() const;
    // The factor the text is drawn at now: 1 when it fits.
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
};

} // namespace kivoru
