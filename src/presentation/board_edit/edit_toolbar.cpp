/*
 * Holds three alternative button rows in one widget, shows one of them, and turns clicks in the
 * shown row into a single commandTriggered signal. The constructor builds all three rows once;
 * from then on setInputs is the entry point, which stores the inputs, derives the form, surface
 * colour and height floor from them, and then pushes visibility, colours and texts into the
 * buttons. Painting, size hints and the command queries read those stored results and compute none
 * of them anew. Some commands have a separate button in two rows, so a change to one usually has
 * to be made to its twin as well.
 */
#include "presentation/board_edit/edit_toolbar.h"

#include "presentation/board_edit/board_edit_look.h"
#include "presentation/board_edit/edit_toolbar_buttons.h"
#include "presentation/board_edit/selection_toolbar.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "presentation/widgets/reading_line_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kToolbarWordOnlyHeight = 76;
constexpr int kToolbarDefaultHeight = 120;
constexpr int kToolbarSideInset = 12;
constexpr int kToolbarTopInset = 8;
constexpr int kToolbarGap = 8;
// Undo and redo stand a little apart from the commands after them.
constexpr int kToolbarAfterRedoExtra = 8;
constexpr int kToolbarHighlightAlpha = 30;
constexpr double kToolbarDarkLighten = 0.08;
constexpr double kToolbarLightDarken = 0.05;
constexpr Argb kToolbarWhite = 0xFFFFFFFF;
constexpr Argb kToolbarBlack = 0xFF000000;

// Margins are zero because the toolbar's outer layout already supplies the insets. Callers cast
// layout() straight to QHBoxLayout, so the layout type created here must not change without them.
QWidget *toolbarRowHost(QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kToolbarGap);
    return host;
}

} // namespace

EditToolbarForm editToolbarFormFor(bool isProtected, bool multiSelect)
{
    if (isProtected)
        return EditToolbarForm::protectedBoard;
    return multiSelect ? EditToolbarForm::selection : EditToolbarForm::normal;
}

int editToolbarMinimumHeight(bool phone, ReadingLineDisplayMode mode)
{
    // Zero switches the floor off: the size hints take the larger of this and the layout's own
    // height, so a phone toolbar is as tall as its content needs.
    if (phone)
        return 0;
    return mode == ReadingLineDisplayMode::wordOnly ? kToolbarWordOnlyHeight : kToolbarDefaultHeight;
}

bool editToolbarOnDark(Argb background, bool highContrast)
{
    return highContrast || !isLightLuminance(relativeLuminance(background));
}

// Each case returns early, so high contrast ignores the board's colour altogether, and the dark
// test below can pass false for it. For example, a pure black board moves 8 % toward white, about
// 20 of 255 per channel, while a white one drops 5 % to about 242.
Argb editToolbarSurfaceColor(Argb background, bool highContrast)
{
    if (highContrast)
        return AppPalette::highContrast.surfaceRaised;
    if (editToolbarOnDark(background, false))
        return lerpArgb(background, kToolbarWhite, kToolbarDarkLighten);
    return lerpArgb(background, kToolbarBlack, kToolbarLightDarken);
}

EditToolbar::EditToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editToolbar"));
    // A fixed vertical policy makes the parent layout use the height from sizeHint, which is how
    // the height floor takes effect.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *surface = new QVBoxLayout(this);
    surface->setContentsMargins(kToolbarSideInset, kToolbarTopInset, kToolbarSideInset, kToolbarTopInset);
    surface->setSpacing(0);
    makeNormalForm();
    makeProtectedForm();
    makeSelectionForm();
    // Hidden rows take no space in the layout, so only the shown form counts. Vertical centring
    // keeps a row at its own height: in a 120 px toolbar the insets leave 104 px, and a 60 px
    // protected row gets 22 px above and below. The cast gives the list one element type.
    for (QWidget *form : {m_normal, m_protected, static_cast<QWidget *>(m_selection)})
        surface->addWidget(form, 0, Qt::AlignVCenter);
    // Runs last because setInputs dereferences buttons of all three forms. It applies the default
    // inputs, so the toolbar starts in the normal form with undo and redo disabled.
    setInputs(m_in);
}

EditorToolbarButton *EditToolbar::commandButton(EditToolbarCommand command, ToolbarSymbol symbol, QWidget *parent)
{
    auto *button = new EditorToolbarButton(symbol, parent);
    connectCommand(button, command);
    return button;
}

void EditToolbar::connectCommand(QAbstractButton *button, EditToolbarCommand command)
{
    // The command is captured by value and the toolbar is the context object, so the connection
    // ends with whichever of the button and the toolbar goes first.
    connect(button, &QAbstractButton::clicked, this, [this, command] { emit commandTriggered(command); });
}

// The commands sit in a host inside the scroller, while the settings buttons are added to the
// outer row beside it. That is why they stay in place when the strip scrolls.
void EditToolbar::makeNormalForm()
{
    m_normal = toolbarRowHost(this);
    m_normal->setObjectName(QStringLiteral("editToolbarNormal"));
    auto *row = static_cast<QHBoxLayout *>(m_normal->layout());

    QWidget *commands = toolbarRowHost(nullptr);
    auto *strip = static_cast<QHBoxLayout *>(commands->layout());
    m_undo = new ToolbarIconButton(ToolbarSymbol::undoArrow, commands);
    m_undo->setObjectName(QStringLiteral("editToolbarUndo"));
    connectCommand(m_undo, EditToolbarCommand::undo);
    m_redo = new ToolbarIconButton(ToolbarSymbol::redoArrow, commands);
    m_redo->setObjectName(QStringLiteral("editToolbarRedo"));
    connectCommand(m_redo, EditToolbarCommand::redo);
    m_ai = new AiToolbarButton(commands);
    m_ai->setObjectName(QStringLiteral("editToolbarAi"));
    connectCommand(m_ai, EditToolbarCommand::aiAssistant);
    m_organize = commandButton(EditToolbarCommand::organize, ToolbarSymbol::magicWand, commands);
    m_organize->setObjectName(QStringLiteral("editToolbarOrganize"));
    m_print = commandButton(EditToolbarCommand::print, ToolbarSymbol::document, commands);
    m_multiAdd = commandButton(EditToolbarCommand::multiAdd, ToolbarSymbol::addToCollection, commands);
    m_dynamicRow = commandButton(EditToolbarCommand::dynamicRow, ToolbarSymbol::tableRows, commands);
    m_preview = commandButton(EditToolbarCommand::preview, ToolbarSymbol::play, commands);
    strip->addWidget(m_undo);
    strip->addWidget(m_redo);
    // Comes on top of the row's normal gap of 8, which leaves 16 px between redo and the assistant
    // button.
    strip->addSpacing(kToolbarAfterRedoExtra);
    for (QWidget *button :
         std::initializer_list<QWidget *>{m_ai, m_organize, m_print, m_multiAdd, m_dynamicRow, m_preview})
        strip->addWidget(button);
    // Takes up the spare width when the strip is wider than its buttons, so they stay packed at
    // the leading edge instead of spreading out.
    strip->addStretch(1);
    m_strip = new HorizontalOverflowScroller(HorizontalOverflowScroller::kDefaultFadeWidth, m_normal);
    m_strip->setContent(commands);
    // As the only stretching item, the strip takes all remaining width and pushes the settings
    // button to the end of the row.
    row->addWidget(m_strip, 1);

    // Board settings exists twice, labelled and icon-only. Both send the same command, and
    // setInputs shows the one that suits the phone flag.
    m_settings = commandButton(EditToolbarCommand::boardSettings, ToolbarSymbol::gear, m_normal);
    m_settings->setObjectName(QStringLiteral("editToolbarSettings"));
    m_settingsIcon = new ToolbarIconButton(ToolbarSymbol::gear, m_normal);
    m_settingsIcon->setObjectName(QStringLiteral("editToolbarSettingsIcon"));
    connectCommand(m_settingsIcon, EditToolbarCommand::boardSettings);
    row->addWidget(m_settings);
    row->addWidget(m_settingsIcon);
}

// A widget can stand in only one parent, so this row has its own dynamic row, print and preview
// buttons. Looks, texts and preview visibility must be set on both sets.
void EditToolbar::makeProtectedForm()
{
    m_protected = toolbarRowHost(this);
    m_protected->setObjectName(QStringLiteral("editToolbarProtected"));
    auto *row = static_cast<QHBoxLayout *>(m_protected->layout());
    m_protectedDynamicRow = commandButton(EditToolbarCommand::dynamicRow, ToolbarSymbol::tableRows, m_protected);
    m_protectedPrint = commandButton(EditToolbarCommand::print, ToolbarSymbol::document, m_protected);
    m_protectedPreview = commandButton(EditToolbarCommand::preview, ToolbarSymbol::play, m_protected);
    row->addWidget(m_protectedDynamicRow);
    row->addWidget(m_protectedPrint);
    row->addWidget(m_protectedPreview);
    row->addStretch(1);
}

// The selection toolbar has its own signals; each is translated to a command here so that
// listeners need only commandTriggered.
void EditToolbar::makeSelectionForm()
{
    m_selection = new SelectionToolbar(this);
    connect(m_selection, &SelectionToolbar::cancelRequested, this,
            [this] { emit commandTriggered(EditToolbarCommand::cancelSelection); });
    connect(m_selection, &SelectionToolbar::selectAllToggleRequested, this,
            [this] { emit commandTriggered(EditToolbarCommand::toggleSelectAll); });
    connect(m_selection, &SelectionToolbar::batchEditRequested, this,
            [this] { emit commandTriggered(EditToolbarCommand::batchEdit); });
    connect(m_selection, &SelectionToolbar::deleteRequested, this,
            [this] { emit commandTriggered(EditToolbarCommand::deleteSelection); });
}

// Replaces all inputs at once; nothing carries over from the previous call except the buttons'
// running animations. Derived values are computed first because the visibility, size and paint
// code below depends on them.
void EditToolbar::setInputs(const EditToolbarInputs &inputs)
{
    m_in = inputs;
    m_form = editToolbarFormFor(m_in.isProtected, m_in.multiSelect);
    m_surface = editToolbarSurfaceColor(m_in.boardBackground, m_in.highContrast);
    m_minimumHeight = editToolbarMinimumHeight(m_in.phone, m_in.readingLineDisplayMode);
    // The form has one value, so exactly one row is made visible. This precedes the enabling below
    // because an icon button fades only if it is visible at that moment and otherwise jumps to its
    // new opacity.
    m_normal->setVisible(m_form == EditToolbarForm::normal);
    m_protected->setVisible(m_form == EditToolbarForm::protectedBoard);
    m_selection->setVisible(m_form == EditToolbarForm::selection);

    m_undo->setEnabled(m_in.canUndo);
    m_redo->setEnabled(m_in.canRedo);
    // Both preview buttons are set whatever form is shown: a button in a hidden row keeps its own
    // flag and is right when that row appears.
    m_preview->setVisible(m_in.preview);
    m_protectedPreview->setVisible(m_in.preview);
    m_settings->setVisible(!m_in.phone);
    m_settingsIcon->setVisible(m_in.phone);
    applyLook();
    retranslate();
    // The strip's height follows its buttons, which its own layout does not pass on.
    m_strip->updateGeometry();
    // The height floor is a plain member that Qt does not watch, so the parent layout has to be
    // told that the size hints may have changed.
    updateGeometry();
    update();
}

// Updates the buttons of all forms, hidden ones included, so a row that appears later already has
// the right palette and size.
void EditToolbar::applyLook()
{
    const AppPalette &palette = m_in.highContrast ? AppPalette::highContrast : AppPalette::light;
    const bool phone = m_in.phone;
    m_undo->setLook(palette, phone);
    m_redo->setLook(palette, phone);
    m_settingsIcon->setLook(palette, phone);
    // Called without colours, setLook also clears any override from before. The dynamic row
    // buttons are missing from this list because they are handled separately below.
    for (EditorToolbarButton *button : {static_cast<EditorToolbarButton *>(m_ai), m_organize, m_print, m_multiAdd,
                                        m_preview, m_settings, m_protectedPrint, m_protectedPreview})
        button->setLook(palette, phone);
    // "Dynamic row" stands out in the primary colour while the row is on.
    for (EditorToolbarButton *button : {m_dynamicRow, m_protectedDynamicRow}) {
        if (m_in.dynamicRowEnabled)
            button->setLook(palette, phone, palette.primary, withAlpha(palette.primary, kToolbarHighlightAlpha));
        else
            button->setLook(palette, phone);
    }

    SelectionToolbarInputs selection;
    selection.count = m_in.selectionCount;
    selection.allSelected = m_in.allSelected;
    // Uses the same dark test as the surface colour, so the text contrasts with what lies behind
    // it: white on dark boards and in high contrast, the palette's text colour on light ones.
    selection.foreground =
        editToolbarOnDark(m_in.boardBackground, m_in.highContrast) ? kToolbarWhite : palette.textPrimary;
    selection.palette = palette;
    selection.phone = phone;
    m_selection->setInputs(selection);
}

// Called from setInputs and on a language change, so it must work without new inputs. The settings
// icon draws no text and gets its wording as accessible name and tooltip instead.
void EditToolbar::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_ai->setText(texts.editToolbarAiAssistant());
    m_organize->setText(texts.editToolbarOrganize());
    m_print->setText(texts.editToolbarPrint());
    m_protectedPrint->setText(texts.editToolbarPrint());
    m_multiAdd->setText(texts.editToolbarMultiAdd());
    m_dynamicRow->setText(texts.boardDynamicRowLabel());
    m_protectedDynamicRow->setText(texts.boardDynamicRowLabel());
    m_preview->setText(texts.boardEditPreview());
    m_protectedPreview->setText(texts.boardEditPreview());
    m_settings->setText(texts.homeMenuBoardSettings());
    m_settingsIcon->setAccessibleName(texts.homeMenuBoardSettings());
    m_settingsIcon->setToolTip(texts.homeMenuBoardSettings());
    // Label widths depend on the text, so layouts must measure again. The search goes to any depth
    // and matches subclasses, which includes the assistant button.
    for (QWidget *button : findChildren<EditorToolbarButton *>())
        button->updateGeometry();
}

// Must mirror the order in which the rows are built and the preview visibility set in setInputs.
// The normal form gives nine commands with preview and eight without. Shown does not mean enabled:
// undo is listed even when there is nothing to undo.
std::vector<EditToolbarCommand> EditToolbar::shownCommands() const
{
    using C = EditToolbarCommand;
    std::vector<C> commands;
    switch (m_form) {
    case EditToolbarForm::normal:
        commands = {C::undo, C::redo, C::aiAssistant, C::organize, C::print, C::multiAdd, C::dynamicRow};
        if (m_in.preview)
            commands.push_back(C::preview);
        commands.push_back(C::boardSettings);
        break;
    case EditToolbarForm::protectedBoard:
        // Dynamic row comes before print here, the reverse of the normal form, matching the order
        // in which the protected row adds its buttons.
        commands = {C::dynamicRow, C::print};
        if (m_in.preview)
            commands.push_back(C::preview);
        break;
    case EditToolbarForm::selection:
        commands = {C::cancelSelection, C::toggleSelectAll, C::batchEdit, C::deleteSelection};
        break;
    }
    return commands;
}

// Checks the shown commands first, because the buttons of hidden forms still exist. Asking for
// undo on a protected board gives null, although m_undo is a valid pointer.
QAbstractButton *EditToolbar::button(EditToolbarCommand command) const
{
    const std::vector<EditToolbarCommand> shown = shownCommands();
    if (std::find(shown.begin(), shown.end(), command) == shown.end())
        return nullptr;
    using C = EditToolbarCommand;
    // Picks between the twins of the two rows. In the selection form those commands have already
    // been turned away above, so false can only mean the normal form here.
    const bool guarded = m_form == EditToolbarForm::protectedBoard;
    switch (command) {
    case C::undo:
        return m_undo;
    case C::redo:
        return m_redo;
    case C::aiAssistant:
        return m_ai;
    case C::organize:
        return m_organize;
    case C::print:
        return guarded ? m_protectedPrint : m_print;
    case C::multiAdd:
        return m_multiAdd;
    case C::dynamicRow:
        return guarded ? m_protectedDynamicRow : m_dynamicRow;
    case C::preview:
        return guarded ? m_protectedPreview : m_preview;
    case C::boardSettings:
        return m_in.phone ? static_cast<QAbstractButton *>(m_settingsIcon) : m_settings;
    case C::cancelSelection:
        return m_selection->cancelButton();
    case C::toggleSelectAll:
        return m_selection->selectAllButton();
    case C::batchEdit:
        return m_selection->batchEditButton();
    case C::deleteSelection:
        return m_selection->deleteButton();
    }
    return nullptr;
}

// The base class reports the layout's size and only the height is raised. A protected row needs 60
// plus two insets of 8, so 76: that equals the word-only floor and is lifted to 120 in the other
// modes. On a phone it is 48 + 16 = 64 with no floor.
QSize EditToolbar::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return {hint.width(), std::max(hint.height(), m_minimumHeight)};
}

QSize EditToolbar::minimumSizeHint() const
{
    const QSize hint = QWidget::minimumSizeHint();
    return {hint.width(), std::max(hint.height(), m_minimumHeight)};
}

// Fills the whole area with the colour setInputs stored; the buttons then paint themselves on top.
void EditToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_surface));
}

void EditToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kivoru
