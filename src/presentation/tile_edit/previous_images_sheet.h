#pragma once

// The sheet of the uploaded pictures that tiles already use: its title and a grid of square
// previews, four to a row, 8 px apart, each cropped to fill (a placeholder when its file cannot
// be read). The preview of the tile's own picture is outlined thicker in the primary colour. A
// tap on a preview picks its path.

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace kivoru {

class PreviousImagePreview : public QAbstractButton {
    Q_OBJECT
public:
    PreviousImagePreview(QString path, bool current, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    bool isCurrent() const { return m_current; }
    // Whether the file could be read (else the placeholder shows).
    bool isReadable() const { return !m_image.isNull(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    bool m_current;
    QImage m_image;
};

class PreviousImagesSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kGap = 8;

    PreviousImagesSheet(const std::vector<QString> &paths, const QString &currentPath, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    const std::vector<PreviousImagePreview *> &previews() const { return m_previews; }

signals:
    void picked(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_title;
    std::vector<PreviousImagePreview *> m_previews;
};

} // namespace kivoru
