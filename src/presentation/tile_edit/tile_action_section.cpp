/*
 * Lets the user choose a tile's action and the target it needs: a board, an app or a web address.
 * The state lives with the host: the section reads it through state(), writes a changed copy
 * through setState(), and showState() brings the widgets into line with it. Taps start coroutines
 * that await the dialogs passed in and check that the host is still open before they write.
 * build() makes the widgets anew for a language change and then shows the host's state again.
 */
#include "presentation/tile_edit/tile_action_section.h"

#include "platform/owned_task.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/action_picker_dialog.h"
#include "presentation/tile_edit/tile_action_labels.h"
#include "presentation/widgets/centred_icon_button.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/language_rebuild.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>

namespace kivoru {

namespace {

constexpr int kNameLimit = 18;

// The action button: the action's icon, its text on one line (cut with an ellipsis when it
// does not fit) and an expand arrow, in a bordered box.
class ActionButton : public QPushButton {
public:
    explicit ActionButton(QWidget *parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("tile-action-button"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Only the icon depends on the action; the words are set separately through setText(). The
    // icon is painted by hand, so the repaint has to be requested here.
    void setAction(TileAction action)
    {
        m_action = action;
        update();
    }

    // Fixed hints keep the button's size independent of its text: a long board name is cut in
    // paintEvent() instead of widening the section.
    QSize sizeHint() const override { return {220, 52}; }
    QSize minimumSizeHint() const override { return {120, 52}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = colors(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the 1 px pen, so that the border is not clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(toQColor(palette.border), 1));
        painter.setBrush(toQColor(isDown() ? withAlpha(palette.primary, 30) : palette.surface));
        painter.drawRoundedRect(box, 12, 12);
        const int iconSize = 24;
        const int y = (height() - iconSize) / 2;
        const QRect icon(rtl ? width() - 14 - iconSize : 14, y, iconSize, iconSize);
        const QRect arrow(rtl ? 10 : width() - 10 - iconSize, y, iconSize, iconSize);
        tileActionIcon(m_action, toQColor(palette.primary), iconSize).paint(&painter, icon);
        homeToolIcon(QStringLiteral("expand_more"), toQColor(palette.textSecondary), iconSize).paint(&painter, arrow);
        // Room taken on the icon's side, 14 + 24 + 10 = 48, and on the arrow's side, 10 + 24 + 6 =
        // 40. A button 220 px wide leaves 132 px for the words. Right to left the sides swap, and
        // the words begin at x = 40.
        const int start = 14 + iconSize + 10;
        const int end = 10 + iconSize + 6;
        const QRectF words(rtl ? end : start, 0, width() - start - end, height());
        painter.setPen(toQColor(palette.textPrimary));
        painter.setFont(appFont(16, 500));
        // The side is already worked out from the direction; without AlignAbsolute, Qt would
        // mirror AlignRight back to the left for right-to-left text.
        QTextOption option(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(
            words, QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, static_cast<int>(words.width())),
            option);
    }

private:
    TileAction m_action = TileAction::addWord;
};

// What a picker run needs, held by value. The coroutines take it by value too, so it is copied
// into their frames and stays valid while a dialog is open. The widget is the exception: QPointer
// turns null when it is destroyed, which is checked before a dialog is opened on it.
struct ActionRun {
    QPointer<QWidget> context;
    TileActionHost host;
    TileActionDialogs dialogs;
    QString boardId;
    std::optional<QString> workspace;
};

// loadDynamicRow is not counted here, so its board picker is opened with the navigation options
// off.
bool opensABoard(TileAction action)
{
    return action == TileAction::navigate || action == TileAction::navigateAndReturn;
}

// A dismissed picker gives no value and leaves the state as it was. The state is read again after
// the wait, so changes made meanwhile are not overwritten by an older copy.
QCoro::Task<> pickAppFor(ActionRun run)
{
    if (!run.context || !run.dialogs.pickApp)
        co_return;
    QCoro::Task<std::optional<PickedAppTarget>> picking = run.dialogs.pickApp(run.context);
    const std::optional<PickedAppTarget> picked = co_await picking;
    if (!picked || !run.host.isOpen())
        co_return;
    run.host.setState(run.host.state().withPickedApp(picked->target, picked->label));
}

// The selection is written through the callback while the picker is open, not when it closes. The
// wait only serves to find out afterwards whether the tile has a board at all.
QCoro::Task<> showBoardPickerFor(ActionRun run, TileAction previous)
{
    if (!run.context || !run.dialogs.pickBoard)
        co_return;
    const TileEditState state = run.host.state();
    BoardPickerInputs inputs{.boardId = run.boardId,
                             .workspace = run.workspace,
                             .selectedBoardId = state.navigationBoardId,
                             .speakOnNavigate = state.speakOnNavigate,
                             .returnAfterTap = state.returnAfterTap,
                             .showNavigationOptions = opensABoard(state.tileAction)};
    // The callback gets its own copy of the host, so it does not depend on this coroutine's frame.
    const TileActionHost host = run.host;
    QCoro::Task<> picking =
        run.dialogs.pickBoard(run.context, std::move(inputs), [host](const BoardPickerSelection &selection) {
            if (host.isOpen())
                host.setState(host.state().withBoardSelection(selection.boardId, selection.boardName,
                                                              selection.returnAfterTap, selection.speakOnNavigate));
        });
    co_await picking;
    // Still no board after closing means nothing was chosen, now or earlier. A tile switched from
    // addWord to navigate then hands addWord to the undo; a tile that already had a board keeps
    // it.
    if (run.host.isOpen() && !run.host.state().navigationBoardId)
        run.host.setState(run.host.state().withBoardChoiceUndone(previous));
}

// Runs the whole choice in order: pick the action, store it, then ask for the target it needs.
// Dismissing the action picker changes nothing.
QCoro::Task<> openActionPickerFor(ActionRun run)
{
    if (!run.context || !run.dialogs.pickAction)
        co_return;
    const TileEditState before = run.host.state();
    const TileAction previous = before.tileAction;
    // The name is passed on only when the present action goes to a board; for other actions the
    // dialog gets none.
    const std::optional<QString> boardName = opensABoard(previous) ? before.navigationBoardName : std::nullopt;
    QCoro::Task<std::optional<TileAction>> choosing = run.dialogs.pickAction(run.context, previous, boardName);
    const std::optional<TileAction> chosen = co_await choosing;
    if (!chosen || !run.host.isOpen())
        co_return;
    // Choosing the same action again does nothing, unless it needs a board: then the board picker
    // opens again, so that the board can be changed.
    if (*chosen == previous && !needsBoardTarget(*chosen))
        co_return;
    // Stored before the target pickers open, because showBoardPickerFor() reads the action from
    // the state to decide on its navigation options.
    run.host.setState(run.host.state().withChosenAction(*chosen));
    // The app picker follows by itself only while no app is set. Dismissing it keeps openApp as
    // the action, and the app can be chosen later with the section's own button.
    if (*chosen == TileAction::openApp && !run.host.state().appTarget) {
        QCoro::Task<> picking = pickAppFor(run);
        co_await picking;
        if (!run.host.isOpen())
            co_return;
    }
    if (needsBoardTarget(*chosen)) {
        QCoro::Task<> picking = showBoardPickerFor(run, previous);
        co_await picking;
    } else {
        // An action without a board must not keep the target of an earlier one. openApp passes
        // through here as well, after its picker.
        run.host.setState(run.host.state().withoutBoardTarget());
    }
}

} // namespace

// The board picker's function keeps a pointer to `container`, and copies of these functions are
// held by the section and its runs, so the container has to outlive them all.
TileActionDialogs programTileActionDialogs(ProviderContainer &container)
{
    return {
        .pickAction =
            [](QWidget *context, TileAction current, std::optional<QString> boardName) {
                return ActionPickerDialog::show(context, current, std::move(boardName));
            },
        .pickApp = [](QWidget *context) { return AppPickerSheet::show(context); },
        .pickBoard =
            [container = &container](QWidget *context, BoardPickerInputs inputs,
                                     std::function<void(const BoardPickerSelection &)> onChanged) {
                return BoardPickerDialog::show(context, *container, std::move(inputs), std::move(onChanged));
            },
    };
}

// Length is counted in UTF-16 units. A name of 18 is returned whole; one of 25 becomes its first
// 18 followed by three dots.
QString shortBoardName(const QString &name)
{
    if (name.size() <= kNameLimit)
        return name;
    return name.left(kNameLimit) + QStringLiteral("...");
}

// Names the board once one is known: loadDynamicRow gets the "show in row" text, the other board
// actions "go to board". Without a board name the action's plain label is used.
QString _actionDisplayLabel(const AppLocalizations &texts, const TileEditState &state)
{
    if (needsBoardTarget(state.tileAction) && state.navigationBoardName) {
        const QString name = shortBoardName(*state.navigationBoardName);
        if (state.tileAction == TileAction::loadDynamicRow)
            return texts.tileEditShowInRow(name);
        return texts.tileEditGoToBoard(name);
    }
    return tileActionLabel(texts, state.tileAction);
}

// Prefers the app's label, then the raw target when the label is missing or empty. With no target
// it shows the prompt to choose an app.
QString _appTargetLabel(const AppLocalizations &texts, const TileEditState &state)
{
    if (state.appTarget && !state.appTarget->isEmpty())
        return state.appLabel && !state.appLabel->isEmpty() ? *state.appLabel : *state.appTarget;
    return texts.tileEditChooseAppTitle();
}

TileActionSection::TileActionSection(TileActionHost host, TileActionDialogs dialogs, QString boardId,
                                     std::optional<QString> workspace, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), m_dialogs(std::move(dialogs)), m_boardId(std::move(boardId)),
      m_workspace(std::move(workspace))
{
    setObjectName(QStringLiteral("tile-action-section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Must exist before the first build(), which ends by calling markBuilt() on it.
    m_language = new LanguageRebuild(this, [this] { build(); });
    build();
}

// Replaces each widget and the member pointers to them, so pointers taken from an earlier build
// must not be kept.
void TileActionSection::build()
{
    deleteLayoutItems(layout());
    // The cast holds because the constructor installs a QVBoxLayout before the first call.
    auto *column = static_cast<QVBoxLayout *>(layout());
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    QLabel *heading = wrappedLabel(texts.tileEditTileFunction(), {15, 600, palette.textSecondary}, this);
    heading->setObjectName(QStringLiteral("tile-action-heading"));
    column->addWidget(heading);
    auto *button = new ActionButton(this);
    m_button = button;
    connect(m_button, &QPushButton::clicked, this, [this] { startOwned(_openActionPicker(), this); });
    column->addWidget(m_button);

    m_note = wrappedLabel(QString(), {13, 400, palette.textSecondary}, this);
    m_note->setObjectName(QStringLiteral("tile-action-note"));
    column->addWidget(m_note);

    m_app = new CentredIconButton(this);
    m_app->setObjectName(QStringLiteral("tile-action-app"));
    AppStyle::setButtonVariant(m_app, ButtonVariant::outlined);
    m_app->setIconSize(QSize(20, 20));
    m_app->setIcon(homeToolIcon(QStringLiteral("apps"), toQColor(palette.primary), 20));
    connect(m_app, &QPushButton::clicked, this, [this] { startOwned(_pickApp(), this); });
    column->addWidget(m_app);

    // A web address reads left to right in every interface language.
    m_websiteBox = new QWidget(this);
    m_websiteBox->setLayoutDirection(Qt::LeftToRight);
    auto *website = new QVBoxLayout(m_websiteBox);
    website->setContentsMargins(0, 0, 0, 0);
    website->setSpacing(4);
    QLabel *label = wrappedLabel(texts.tileEditWebsiteAddress(), {13, 500, palette.textSecondary}, m_websiteBox);
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft);
    website->addWidget(label);
    m_website = new QLineEdit(m_websiteBox);
    m_website->setObjectName(QStringLiteral("tile-action-website"));
    m_website->setLayoutDirection(Qt::LeftToRight);
    m_website->setPlaceholderText(texts.tileEditWebsiteExample(QStringLiteral("www.example.com")));
    m_website->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_website->addAction(homeToolIcon(QStringLiteral("language"), toQColor(palette.textSecondary), 20),
                         QLineEdit::LeadingPosition);
    // textEdited fires for the user's typing but not for setText(), so showState() filling the
    // field does not write back to the host.
    connect(m_website, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_host.isOpen())
            return;
        TileEditState next = m_host.state();
        next.websiteText = text;
        m_host.setState(std::move(next));
    });
    website->addWidget(m_website);
    column->addWidget(m_websiteBox);
    m_language->markBuilt();
    // The new widgets are still empty or unset; this gives them the action, texts and visibility
    // of the present state.
    showState(m_host.state());
}

// Expects the widgets of build() to exist. It may be called repeatedly, as it only moves the
// widgets to the given state and changes nothing in the host.
void TileActionSection::showState(const TileEditState &state)
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const QString label = _actionDisplayLabel(texts, state);
    if (label != m_button->text()) {
        m_button->setText(label);
        m_button->setAccessibleName(label);
    }
    // m_button is declared more generally, but build() puts nothing other than an ActionButton
    // there.
    static_cast<ActionButton *>(m_button)->setAction(state.tileAction);
    const TileAction action = state.tileAction;
    m_note->setVisible(action == TileAction::openCamera || action == TileAction::goToHomeScreen);
    if (action == TileAction::openCamera)
        m_note->setText(texts.tileEditCameraNote());
    else if (action == TileAction::goToHomeScreen)
        m_note->setText(texts.tileEditHomeScreenNote());
    // Comes after the note's text and visibility are set, since the height depends on both.
    fitNote();
    m_app->setVisible(action == TileAction::openApp);
    m_app->setText(_appTargetLabel(texts, state));
    m_websiteBox->setVisible(action == TileAction::openUrl);
    // Setting equal text would still move the cursor to the end, which would disturb typing in the
    // middle of an address when the edit comes back through the host's state.
    if (m_website->text() != state.websiteText)
        m_website->setText(state.websiteText);
}

void TileActionSection::fitNote()
{
    // A wrapped label placed with an alignment gets no height for its width from the layout.
    if (m_note && m_note->isVisibleTo(this) && width() > 0)
        m_note->setMinimumHeight(m_note->heightForWidth(contentsRect().width()));
}

// A new width wraps the note differently, so its height has to be worked out again.
void TileActionSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitNote();
}

// Not a coroutine itself: it copies the members into an ActionRun at once and returns the helper's
// task, which from then on works without the section's fields. The two methods below do the same.
QCoro::Task<> TileActionSection::_openActionPicker()
{
    return openActionPickerFor(ActionRun{this, m_host, m_dialogs, m_boardId, m_workspace});
}

// `previous` is the action that the helper falls back to when the picker closes with no board set.
QCoro::Task<> TileActionSection::_showBoardPickerModal(TileAction previous)
{
    return showBoardPickerFor(ActionRun{this, m_host, m_dialogs, m_boardId, m_workspace}, previous);
}

QCoro::Task<> TileActionSection::_pickApp()
{
    return pickAppFor(ActionRun{this, m_host, m_dialogs, m_boardId, m_workspace});
}

} // namespace kivoru
