#pragma once

#include "core/theme/argb.h"

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kivoru {

// A titled section of a tile editor panel, stretched to the panel's width: from the second
// section on (index above 0) a 1 px divider in the palette's border colour and a gap of 12
// first; then the title (18 px, semi-bold, the primary text colour), a gap of 8 and the
// section's controls.
class TileEditSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDividerGap = 12;
    static constexpr int kTitleGap = 8;
    static constexpr int kTitleSize = 18;

    TileEditSection(int index, const QString &title, QWidget *parent = nullptr);

    // The fill of a tile editor box: in high contrast the palette's divider colour at alpha
    // 90, otherwise the palette's border colour.
    static Argb fill(const QWidget *context);

    int index() const { return m_index; }
    bool hasDivider() const { return m_divider != nullptr; }
    QLabel *titleLabel() const { return m_title; }
    void setTitle(const QString &title);
    // Adds a control below the title and any controls added before it.
    void addChild(QWidget *child);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    int m_index;
    QWidget *m_divider = nullptr;
    QLabel *m_title;
    QVBoxLayout *m_body;
};

} // namespace kivoru
