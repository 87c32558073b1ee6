/*
 * Lets the user pick an app to open, either from a fixed list of names with their URL schemes or
 * by typing an address, and hands the choice back to a coroutine. A row and a typed address end in
 * the same picked signal, but only the typed one is checked first, by customAppTarget. The static
 * show method opens the sheet, waits for it to close and returns the target, or nothing when no
 * choice was made.
 */
#include "presentation/tile_edit/app_picker_sheet.h"

#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace kivoru {

// The rows of the sheet appear in this order. The list is built on the first call and then shared,
// so the returned reference stays valid.
const std::vector<CuratedIosApp> &curatedIosApps()
{
    static const std::vector<CuratedIosApp> apps{
        {QStringLiteral("YouTube"), QStringLiteral("youtube://")},
        {QStringLiteral("WhatsApp"), QStringLiteral("whatsapp://")},
        {QStringLiteral("Mail"), QStringLiteral("message://")},
        {QStringLiteral("Safari"), QStringLiteral("https://duckduckgo.com")},
        {QStringLiteral("Maps"), QStringLiteral("maps://")},
        {QStringLiteral("Spotify"), QStringLiteral("spotify://")},
        {QStringLiteral("Netflix"), QStringLiteral("nflx://")},
        {QStringLiteral("Photos"), QStringLiteral("photos-redirect://")},
        {QStringLiteral("Music"), QStringLiteral("music://")},
        {QStringLiteral("Notes"), QStringLiteral("mobilenotes://")},
        {QStringLiteral("FaceTime"), QStringLiteral("facetime://")},
        {QStringLiteral("Messages"), QStringLiteral("sms:")},
        {QStringLiteral("Chrome"), QStringLiteral("googlechrome://")},
        {QStringLiteral("Zoom"), QStringLiteral("zoomus://")},
        {QStringLiteral("Google"), QStringLiteral("google://")},
    };
    return apps;
}

// Refuses empty text, surrounding spaces, addresses that do not parse and four schemes by name. A
// target without a scheme passes, since its empty scheme matches none of the four; customAppTarget
// adds that condition for typed text.
bool isAcceptableAppTarget(const QString &target)
{
    if (target.isEmpty() || target != target.trimmed())
        return false;
    // Strict mode rejects a malformed address, where the default mode would try to correct it.
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme != QLatin1String("file") && scheme != QLatin1String("javascript") &&
           scheme != QLatin1String("data") && scheme != QLatin1String("vbscript");
}

std::optional<QString> customAppTarget(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (!isAcceptableAppTarget(trimmed) || QUrl(trimmed).scheme().isEmpty())
        return std::nullopt;
    return trimmed;
}

AppPickerSheet::AppPickerSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-picker"));
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *title = wrappedLabel(texts.tileEditChooseAppTitle(), themeOf(this).dialogTitle, this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    const QIcon appsIcon = homeToolIcon(QStringLiteral("apps"), toQColor(palette.textSecondary), 24);
    for (const CuratedIosApp &app : curatedIosApps()) {
        QPushButton *row = namedButton(ButtonVariant::text, QStringLiteral("app-row"), app.name, list);
        row->setIcon(appsIcon);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; }"));
        const PickedAppTarget picked{app.scheme, app.name};
        // The captured value has the same name as the signal and hides it, so the signal needs the
        // explicit this.
        connect(row, &QPushButton::clicked, this, [this, picked] { emit this->picked(picked); });
        rows->addWidget(row);
        m_rows.push_back(row);
    }
    auto *divider = new QFrame(list);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("QFrame { background-color: %1; border: none; }").arg(toQColor(palette.divider).name()));
    rows->addSpacing(8);
    rows->addWidget(divider);
    rows->addSpacing(8);

    // An address reads left to right in every interface language.
    auto *custom = new QWidget(list);
    custom->setLayoutDirection(Qt::LeftToRight);
    auto *customRow = new QHBoxLayout(custom);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(8);
    auto *field = new QWidget(custom);
    auto *fieldColumn = new QVBoxLayout(field);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(4);
    QLabel *label = wrappedLabel(texts.tileEditCustomAppAddress(), {14, 500, palette.textSecondary}, field);
    // The surrounding row is forced left to right, so the label gets the sheet's own direction
    // back for its text. AlignAbsolute keeps it on the left above the field, where AlignLeft alone
    // would be mirrored in a right-to-left language.
    label->setLayoutDirection(layoutDirection());
    label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    fieldColumn->addWidget(label);
    m_custom = new QLineEdit(field);
    m_custom->setObjectName(QStringLiteral("app-custom"));
    m_custom->setLayoutDirection(Qt::LeftToRight);
    m_custom->setPlaceholderText(texts.tileEditWebsiteExample(QStringLiteral("myapp://")));
    // Asks an on-screen keyboard not to capitalise or complete words, which would alter an
    // address.
    m_custom->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    fieldColumn->addWidget(m_custom);
    customRow->addWidget(field, 1);
    m_use = namedButton(ButtonVariant::filled, QStringLiteral("app-use"), texts.tileEditUseAddress(), custom);
    customRow->addWidget(m_use, 0, Qt::AlignBottom);
    // The button and the Enter key take the same path, so both go through the same check.
    connect(m_use, &QPushButton::clicked, this, &AppPickerSheet::useCustomAddress);
    connect(m_custom, &QLineEdit::returnPressed, this, &AppPickerSheet::useCustomAddress);
    rows->addWidget(custom);
    rows->addStretch(1);
    column->addWidget(contentScrollArea(list, this), 1);
}

void AppPickerSheet::useCustomAddress()
{
    if (const std::optional<QString> target = customAppTarget(m_custom->text())) {
        // A typed address has no name of its own, so it serves as both target and name.
        emit picked(PickedAppTarget{*target, *target});
        return;
    }
    // No signal is sent for a refused address, so the sheet stays open with the text for
    // correcting.
    SnackBar::show(this, l10nOr(this, AppLanguage::he).tileEditInvalidWebsite());
}

QCoro::Task<std::optional<PickedAppTarget>> AppPickerSheet::show(QWidget *context)
{
    // The handler has to be connected before openSheet returns the barrier, so both share a holder
    // that is filled in afterwards. The choice is shared too, so the coroutine can still read it
    // once the sheet is gone.
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto chosen = std::make_shared<std::optional<PickedAppTarget>>();
    auto *sheet = new AppPickerSheet(context);
    QObject::connect(sheet, &AppPickerSheet::picked, sheet, [barrier, chosen](const PickedAppTarget &app) {
        *chosen = app;
        // Comes after the choice is stored, because finishing the dialog lets the waiting
        // coroutine go on and read it.
        finishDialog(barrier, true);
    });
    *barrier = DialogBarrier::openSheet(context, sheet);
    const QVariant value = co_await dialogResult(barrier);
    // An invalid result means the sheet closed without a pick.
    if (!value.isValid())
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace kivoru
