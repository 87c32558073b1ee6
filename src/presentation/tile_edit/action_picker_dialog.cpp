#include "presentation/tile_edit/action_picker_dialog.h"

#include "data/services/system_actions_service.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/tile_action_labels.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/wrap_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivoru {

namespace {

constexpr int kCardIconSize = 32;
constexpr int kChipIconSize = 20;
constexpr int kDialogInset = 20;

QLabel *inkLabel(const QString &text, QFont font, Argb ink, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // A style sheet, as the dialog's style sheet would win over the palette.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(toQColor(ink).name(QColor::HexArgb)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *iconLabel(TileAction action, Argb ink, int size, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    QPixmap picture = tileActionIcon(action, toQColor(ink), size).pixmap(size, size);
    // The back arrow points to the reading start.
    if (action == TileAction::goBack && parent->layoutDirection() == Qt::RightToLeft)
        picture = QPixmap::fromImage(picture.toImage().mirrored(true, false));
    icon->setPixmap(picture);
    icon->setFixedSize(size, size);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

} // namespace

TileActionChoice::TileActionChoice(TileAction action, bool featured, bool marked, QWidget *parent)
    : QAbstractButton(parent), m_action(action), m_featured(featured), m_marked(marked)
{
    setObjectName(featured ? QStringLiteral("action-card") : QStringLiteral("action-chip"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(featured ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TileActionChoice::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = m_marked ? 2.0 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const double radius = m_featured ? 14.0 : box.height() / 2;
    QColor fill = toQColor(m_marked ? withAlpha(palette.primary, 28) : palette.surface);
    if (isDown())
        fill = toQColor(withAlpha(palette.primary, 48));
    painter.setBrush(fill);
    painter.setPen(QPen(toQColor(m_marked ? palette.primary : palette.border), border));
    painter.drawRoundedRect(box, radius, radius);
}

ActionPickerDialog::ActionPickerDialog(TileAction currentAction, std::optional<QString> currentBoardName,
                                       QWidget *parent)
    : ActionPickerDialog(currentAction, std::move(currentBoardName), currentTargetPlatform(), parent)
{
}

ActionPickerDialog::ActionPickerDialog(TileAction currentAction, std::optional<QString> currentBoardName,
                                       TargetPlatform platform, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("action-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = contentScrollArea(buildContent(currentAction, currentBoardName, platform), this);
    scroll->setMaximumHeight(kMaxHeight - 2 * kDialogInset);
    // The cards stand on the dialog's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    column->addWidget(scroll);
}

std::vector<TileActionGroup> ActionPickerDialog::_actionGroups(const AppLocalizations &texts, TargetPlatform platform)
{
    std::vector<TileActionGroup> groups{
        {texts.tileEditGroupReadingLine(),
         {TileAction::playReadingLine, TileAction::deleteLastWord, TileAction::clearReadingLine}},
        {texts.tileEditGroupNavigation(),
         {TileAction::goHome, TileAction::goBack, TileAction::openKeyboard, TileAction::loadDynamicRow}},
        {texts.tileEditGroupGames(),
         {TileAction::confetti, TileAction::diceRoll, TileAction::coinToss, TileAction::spinAndShake,
          TileAction::fireworks, TileAction::bubblePop, TileAction::emojiRain, TileAction::drumroll,
          TileAction::scratchCard, TileAction::revealTimer}},
        {texts.tileEditGroupSystem(), {}},
    };
    for (const TileAction action :
         {TileAction::openCamera, TileAction::openApp, TileAction::openUrl, TileAction::goToHomeScreen})
        if (isTileActionSupported(action, platform))
            groups.back().actions.push_back(action);
    return groups;
}

QStringList ActionPickerDialog::groupTitles() const
{
    QStringList titles;
    for (const QLabel *title : m_groupTitles)
        titles.append(title->text());
    return titles;
}

TileActionChoice *ActionPickerDialog::addCard(TileAction action, const QString &description, const QString &badge,
                                              TileAction current)
{
    const AppPalette &palette = colors(this);
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool marked = action == current;
    auto *card = new TileActionChoice(action, true, marked);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    const Argb ink = marked ? palette.primary : palette.textPrimary;
    row->addWidget(iconLabel(action, ink, kCardIconSize, card), 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel *title = inkLabel(tileActionLabel(texts, action), appFont(17, 600), ink, card);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    if (!badge.isEmpty()) {
        QLabel *pill = inkLabel(badge, appFont(12, 600), palette.onPrimary, card);
        pill->setObjectName(QStringLiteral("action-badge"));
        pill->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background-color: %2; border-radius: 8px; padding: 1px 8px; }")
                .arg(toQColor(palette.onPrimary).name(QColor::HexArgb),
                     toQColor(palette.primary).name(QColor::HexArgb)));
        titleRow->addWidget(pill, 0, Qt::AlignVCenter);
    }
    words->addLayout(titleRow);
    QLabel *text = inkLabel(description, appFont(14, 400), palette.textSecondary, card);
    text->setObjectName(QStringLiteral("action-description"));
    text->setWordWrap(true);
    words->addWidget(text);
    row->addLayout(words, 1);
    connect(card, &QAbstractButton::clicked, this, [this, action] { emit chosen(action); });
    m_choices.push_back(card);
    if (action == TileAction::navigate)
        m_navigateDescription = text;
    return card;
}

QWidget *ActionPickerDialog::buildContent(TileAction currentAction, const std::optional<QString> &currentBoardName,
                                          TargetPlatform platform)
{
    const AppPalette &palette = colors(this);
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *title =
        inkLabel(texts.tileEditTileFunction(), appFont(themeOf(this).dialogTitle), palette.textPrimary, content);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    if (currentAction == TileAction::addLetter || currentAction == TileAction::backspace) {
        auto *noticeRow = new QHBoxLayout;
        noticeRow->setSpacing(8);
        noticeRow->addWidget(iconLabel(currentAction, palette.textSecondary, kChipIconSize, content));
        m_notice = inkLabel(texts.tileEditKeyboardOnlyAction(tileActionLabel(texts, currentAction)), appFont(15, 500),
                            palette.textSecondary, content);
        m_notice->setObjectName(QStringLiteral("action-notice"));
        m_notice->setWordWrap(true);
        noticeRow->addWidget(m_notice, 1);
        column->addLayout(noticeRow);
    }

    column->addWidget(
        addCard(TileAction::addWord, texts.tileEditAddWordDescription(), texts.appearanceDefault(), currentAction));
    const QString navigateText = currentAction == TileAction::navigate && currentBoardName
                                     ? texts.tileEditGoToBoard(*currentBoardName)
                                     : texts.tileEditNavigateDescription();
    column->addWidget(addCard(TileAction::navigate, navigateText, QString(), currentAction));

    for (const TileActionGroup &group : _actionGroups(texts, platform)) {
        auto *divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        divider->setStyleSheet(
            QStringLiteral("QFrame { background-color: %1; border: none; }").arg(toQColor(palette.divider).name()));
        column->addWidget(divider);
        QLabel *heading = inkLabel(group.title, appFont(15, 600), palette.textSecondary, content);
        heading->setObjectName(QStringLiteral("action-group"));
        m_groupTitles.push_back(heading);
        column->addWidget(heading);
        auto *chips = new QWidget(content);
        auto *wrap = new WrapLayout(chips, 8, 8);
        wrap->setLinesAtStart(true);
        for (const TileAction action : group.actions) {
            const bool marked = action == currentAction;
            auto *chip = new TileActionChoice(action, false, marked, chips);
            auto *row = new QHBoxLayout(chip);
            row->setContentsMargins(12, 6, 14, 6);
            row->setSpacing(6);
            const Argb ink = marked ? palette.primary : palette.textPrimary;
            row->addWidget(iconLabel(action, ink, kChipIconSize, chip));
            row->addWidget(inkLabel(tileActionLabel(texts, action), appFont(14, marked ? 600 : 500), ink, chip));
            chip->setFixedSize(row->sizeHint());
            connect(chip, &QAbstractButton::clicked, this, [this, action] { emit chosen(action); });
            wrap->addWidget(chip);
            m_choices.push_back(chip);
        }
        column->addWidget(chips);
    }
    return content;
}

QCoro::Task<std::optional<TileAction>> ActionPickerDialog::show(QWidget *context, TileAction currentAction,
                                                                std::optional<QString> currentBoardName)
{
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *dialog = new ActionPickerDialog(currentAction, std::move(currentBoardName), context);
    QObject::connect(dialog, &ActionPickerDialog::chosen, dialog,
                     [barrier](TileAction action) { finishDialog(barrier, static_cast<int>(action)); });
    *barrier = DialogBarrier::open(context, dialog,
                                   {.maxWidth = kMaxWidth,
                                    .inset = kDialogInset,
                                    .radius = themeOf(context).dialog.cornerRadius,
                                    .dismissible = true,
                                    .atBottom = false});
    const QVariant value = co_await dialogResult(barrier);
    if (!value.isValid())
        co_return std::nullopt;
    co_return static_cast<TileAction>(value.toInt());
}

} // namespace kivoru
