/*
 * Draws a tile's word category as a coloured chip, both in the rows of the drop-down and in the
 * closed box, through one shared paint function. Each item keeps its category as an integer in its
 * user data, and that integer, not the row number or the text, ties the item to its category.
 * Setting a category from code moves the selection without reporting a pick, while a choice by the
 * user is reported. Item texts are filled in once the items exist, and again when the language or
 * the parent changes.
 */
#include "presentation/tile_edit/category_choice.h"

#include "domain/colors/category_colors.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/tile_palettes.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kChipRadius = 8;
constexpr int kChipPadding = 12;

// Paints a category's name in bold on a rounded chip of its colours.
void paintChip(QPainter &painter, const QRectF &box, WordCategory category, const QString &name, bool rtl)
{
    const CategoryColorSet set = CategoryColors::forCategory(category);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, kChipRadius, kChipRadius);
    painter.fillPath(path, toQColor(set.background));
    painter.setPen(QPen(toQColor(set.border), 1));
    painter.drawPath(path);
    painter.setPen(toQColor(set.text));
    painter.setFont(appFont(16, 700));
    const QRectF text = box.adjusted(kChipPadding, 0, -kChipPadding, 0);
    // Absolute: the painter would mirror a plain alignment again in a right-to-left application.
    painter.drawText(text,
                     Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, int(text.width())));
    painter.restore();
}

class CategoryChipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The tint goes down before the chip, so it shows in the margin that the chip leaves free
        // inside the row.
        if (option.state & QStyle::State_MouseOver || option.state & QStyle::State_Selected) {
            QColor hover = option.palette.color(QPalette::Highlight);
            hover.setAlpha(40);
            painter->fillRect(option.rect, hover);
        }
        const auto category = static_cast<WordCategory>(index.data(Qt::UserRole).toInt());
        paintChip(*painter, QRectF(option.rect).adjusted(6, 4, -6, -4), category, index.data().toString(),
                  option.direction == Qt::RightToLeft);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row of 44 leaves a chip 36 high, since paint() takes 4 off at the top and at the
        // bottom.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 2 * kChipPadding, 44};
    }
};

bool offered(WordCategory category)
{
    return std::ranges::find(CategoryChoice::kCategories, category) != CategoryChoice::kCategories.end();
}

} // namespace

CategoryChoice::CategoryChoice(WordCategory category, QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("tile-edit-category"));
    setMinimumHeight(48);
    // A combo box does not take ownership of its delegate, so the delegate is made a child of this
    // box to be deleted with it.
    setItemDelegate(new CategoryChipDelegate(this));
    // The items start without text because retranslate() writes the names; they must exist before
    // setCategory() can find one by its data.
    for (WordCategory each : kCategories)
        addItem(QString(), int(each));
    retranslate();
    setCategory(category);
    // Qt sends activated for a user's choice, even of the current item, but not for
    // setCurrentIndex(), so setCategory() never comes back as a pick.
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit picked(static_cast<WordCategory>(itemData(index).toInt())); });
}

void CategoryChoice::setCategory(WordCategory category)
{
    // The fallback is always one of the six, so findData() below finds an item and shown() has
    // valid data to read.
    const WordCategory show = offered(category) ? category : WordCategory::noun;
    const int index = findData(int(show));
    if (index != currentIndex())
        setCurrentIndex(index);
    update();
}

WordCategory CategoryChoice::shown() const
{
    return static_cast<WordCategory>(currentData().toInt());
}

void CategoryChoice::retranslate()
{
    for (int i = 0; i < count(); ++i)
        setItemText(i, categoryDisplayName(this, static_cast<WordCategory>(itemData(i).toInt())));
}

void CategoryChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Half a pixel inwards on each side puts the one-pixel border on whole pixels and keeps it
    // from being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintChip(painter, box, shown(), currentText(), rtl);
    // The drop arrow at the end, in the chip's text colour.
    const CategoryColorSet set = CategoryColors::forCategory(shown());
    const double size = 6;
    // x is the middle of the arrow: with box.right() at 199.5 it is 181.5, and the arrow spans
    // 175.5 to 187.5, which keeps the chip padding free.
    const double x = rtl ? box.left() + kChipPadding + size : box.right() - kChipPadding - size;
    const double y = box.center().y();
    QPainterPath arrow;
    arrow.moveTo(x - size, y - size / 2);
    arrow.lineTo(x + size, y - size / 2);
    arrow.lineTo(x, y + size / 2);
    arrow.closeSubpath();
    painter.fillPath(arrow, toQColor(set.text));
    if (hasFocus()) {
        painter.setPen(QPen(toQColor(colors(this).primary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kChipRadius, kChipRadius);
    }
}

void CategoryChoice::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    // The names are looked up through this widget, so a new parent can change them just as a new
    // language can.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

} // namespace kivoru
