#include "presentation/home/collection_color_choices.h"

#include "presentation/home/collection_geometry.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/wrap_layout.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace kivoru {

CollectionColorSwatch::CollectionColorSwatch(int colorIndex, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_index(colorIndex), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(48, 48);
    setCheckable(true);
    setChecked(selected);
}

void CollectionColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, collectionColors()[m_index].color);
    if (!m_selected)
        return;
    QPainterPath check;
    check.moveTo(14, 25);
    check.lineTo(21, 32);
    check.lineTo(35, 17);
    painter.setPen(QPen(toQColor(colors(this).onPrimary), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
}

CollectionColorChoices::CollectionColorChoices(std::optional<QString> selected, bool allowNone, AppLanguage language,
                                               QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &texts = l10nFor(language);
    auto *layout = new WrapLayout(this, 8, 8);
    if (allowNone) {
        auto *none = new QPushButton(texts.collectionNoBorder(), this);
        none->setCheckable(true);
        none->setChecked(!selected.has_value());
        AppStyle::setButtonVariant(none, ButtonVariant::outlined);
        connect(none, &QPushButton::clicked, this, [this] { emit colorChosen(std::nullopt); });
        layout->addWidget(none);
        m_none = none;
    }
    const int chosen = selectedCollectionColor(selected);
    const std::vector<CollectionColor> &palette = collectionColors();
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        auto *swatch = new CollectionColorSwatch(i, i == chosen, this);
        swatch->setToolTip(palette[i].name(texts));
        swatch->setAccessibleName(palette[i].name(texts));
        const QString hex = palette[i].hex;
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] { emit colorChosen(hex); });
        layout->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
}

} // namespace kivoru
