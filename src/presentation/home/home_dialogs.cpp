/*
 * Builds modal dialogs as coroutines: each lays out a content widget, hands it to
 * DialogBarrier::open and suspends on dialogResult until a value comes back. Button and Enter
 * handlers end the wait through finishDialog, and the resulting QVariant is turned into the typed
 * answer. The handlers are connected before the barrier exists, so they share a heap-held QPointer
 * that is filled when the barrier opens. An invalid QVariant stands for a dialog that ended
 * without an answer.
 */
#include "presentation/home/home_dialogs.h"

#include "domain/script_detector.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace kivoru {

namespace {

DialogBarrier::Options options(const QWidget *context)
{
    return {.maxWidth = 460, .inset = 24, .radius = themeOf(context).dialog.cornerRadius};
}

} // namespace

// Keeps three outcomes apart: true and false come from the two buttons, while an invalid result
// becomes an empty optional, so a caller can tell dismissal from a pressed cancel button. The
// dialog struct is taken by value, so the coroutine owns its texts.
QCoro::Task<std::optional<bool>> askQuestion(QWidget *context, QuestionDialog dialog)
{
    const AppTheme theme = themeOf(context);
    // Two layers are needed here. The shared_ptr gives the handlers and this coroutine one common
    // slot, still empty while the buttons are wired, and the QPointer inside becomes null if the
    // barrier is deleted.
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *content = new QWidget(context);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *title = wrappedLabel(dialog.title, theme.dialogTitle, content);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addSpacing(16);
    if (!dialog.warning.isEmpty()) {
        QLabel *warning = wrappedLabel(dialog.warning, {22, 800, {}}, content);
        warning->setObjectName(QStringLiteral("warning"));
        warning->setAlignment(Qt::AlignCenter);
        warning->setStyleSheet(QStringLiteral("QLabel { color: #D32F2F; }"));
        column->addWidget(warning);
        column->addSpacing(16);
    }
    QLabel *text = wrappedLabel(dialog.text, theme.dialogContent, content);
    text->setObjectName(QStringLiteral("text"));
    // The body text is centred only beneath a warning, to line up with it; a plain question keeps
    // the label's own alignment.
    if (!dialog.warning.isEmpty())
        text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(24);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton *cancel = namedButton(ButtonVariant::text, QStringLiteral("cancel"), dialog.cancel, content);
    QObject::connect(cancel, &QPushButton::clicked, content, [barrier] { finishDialog(barrier, false); });
    QPushButton *confirm = namedButton(ButtonVariant::filled, QStringLiteral("confirm"), dialog.confirm, content);
    // An invalid colour leaves the filled variant's look untouched. A valid one is written as
    // #rrggbb without alpha: kDeleteConfirmColor becomes "#ef5350".
    if (dialog.confirmColor.isValid())
        confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }")
                                   .arg(dialog.confirmColor.name(QColor::HexRgb)));
    QObject::connect(confirm, &QPushButton::clicked, content, [barrier] { finishDialog(barrier, true); });
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    *barrier = DialogBarrier::open(context, content, options(context));
    // Only the returned value is used after this wait. The context and the content widget may be
    // gone by the time the coroutine resumes, so don't touch them below.
    const QVariant value = co_await dialogResult(barrier);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toBool();
}

// The strings are copied into the coroutine, but `texts` is a reference; it is read only while the
// dialog is being built, before the wait.
QCoro::Task<std::optional<QString>> askName(QWidget *context, QString title, QString current, QString hint,
                                            const AppLocalizations &texts)
{
    const AppTheme theme = themeOf(context);
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *content = new QWidget(context);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *heading = wrappedLabel(title, theme.dialogTitle, content);
    heading->setObjectName(QStringLiteral("title"));
    column->addWidget(heading);
    column->addSpacing(16);
    auto *field = new QLineEdit(current, content);
    field->setObjectName(QStringLiteral("name"));
    field->setPlaceholderText(hint);
    // Called once by hand for the preset text, because the field gets that text before textChanged
    // is connected; later edits arrive through the signal.
    const auto followScript = [field](const QString &text) { field->setLayoutDirection(scriptDirectionOf(text)); };
    followScript(current);
    QObject::connect(field, &QLineEdit::textChanged, field, followScript);
    column->addWidget(field);
    column->addSpacing(24);
    QPushButton *save =
        addDialogActions(column, content, barrier, texts.commonCancel(), QStringLiteral("save"), texts.commonSave());
    // Reads the field at the moment of saving, for the button and Enter alike. The text goes out
    // as typed: nothing here trims it or refuses an empty name, so callers must handle both.
    const auto saveText = [barrier, field] { finishDialog(barrier, field->text()); };
    QObject::connect(save, &QPushButton::clicked, content, saveText);
    QObject::connect(field, &QLineEdit::returnPressed, content, saveText);
    *barrier = DialogBarrier::open(context, content, options(context));
    // Focus is requested only after the content has been put into the barrier, so typing can start
    // at once.
    field->setFocus();
    const QVariant value = co_await dialogResult(barrier);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<std::optional<QString>> askBoardName(QWidget *context, QString current, AppLanguage language)
{
    const AppLocalizations &texts = l10nFor(language);
    QCoro::Task<std::optional<QString>> asking =
        askName(context, texts.homeRename(), std::move(current), texts.homeBoardNameHint(), texts);
    co_return co_await asking;
}

// Unlike the other dialogs this one folds every ending without acceptance into false, so the
// caller cannot tell cancelling from dismissing.
QCoro::Task<bool> askDeveloperPassword(QWidget *context, std::function<bool(const QString &)> accepts,
                                       AppLanguage language)
{
    const AppTheme theme = themeOf(context);
    const AppLocalizations &texts = l10nFor(language);
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *content = new QWidget(context);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(wrappedLabel(texts.devModeTitle(), theme.dialogTitle, content));
    column->addSpacing(16);
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("password"));
    field->setPlaceholderText(texts.commonPasswordLabel());
    field->setEchoMode(QLineEdit::Password);
    // Fixed left to right whatever the interface language, in contrast to the name field, which
    // follows its text.
    field->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(field);
    // Starts without text and is filled by the first refusal; later typing does not clear it.
    auto *error = new QLabel(content);
    error->setObjectName(QStringLiteral("error"));
    error->setStyleSheet(QStringLiteral("QLabel { color: #D32F2F; }"));
    column->addWidget(error);
    column->addSpacing(16);
    const QString wrong = texts.devWrongPassword();
    // An empty `accepts` refuses every text, since calling an empty std::function would throw. A
    // refusal leaves both the barrier and the typed text as they are, so the user can correct it
    // and try again. The lambda is copied into both connections below, and `accepts` with it:
    // state it holds by value, such as a try counter, would not be shared between the button and
    // Enter.
    const auto check = [barrier, accepts, error, wrong](const QString &typed) {
        if (accepts && accepts(typed))
            finishDialog(barrier, true);
        else
            error->setText(wrong);
    };
    QPushButton *ok =
        addDialogActions(column, content, barrier, texts.commonCancel(), QStringLiteral("ok"), texts.commonOk(), false);
    QObject::connect(ok, &QPushButton::clicked, content, [check, field] { check(field->text()); });
    QObject::connect(field, &QLineEdit::returnPressed, content, [check, field] { check(field->text()); });
    *barrier = DialogBarrier::open(context, content, options(context));
    field->setFocus();
    const QVariant value = co_await dialogResult(barrier);
    // The validity test comes first so that a dialog closed without an answer counts as not
    // accepted.
    co_return value.isValid() && value.toBool();
}

} // namespace kivoru
