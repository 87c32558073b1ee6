/*
 * Holds the editing rules of the tile editor as a value: initial() unpacks a request into a state,
 * each later step returns a changed copy and leaves the original as it was, and buildTile() packs
 * the result into an entity. The action is kept in two parts, a base action and a return flag,
 * which effectiveTileAction() joins again for storing. Choosing an action, choosing its board and
 * undoing that choice are separate steps, so each one touches just its own share of the fields.
 */
#include "presentation/tile_edit/tile_edit_state.h"

#include "core/uuid.h"
#include "presentation/widgets/tile_palettes.h"

#include <utility>

namespace kivoru {

// Fills the state from the request's tile, or for a new tile sets just the grid position and a
// fresh id, leaving the other fields at their defaults. The board's name is not set here, as the
// tile supplies just its id; resolveNavigationBoardName() adds it once the board is at hand.
TileEditState TileEditState::initial(const TileEditRequest &request)
{
    TileEditState state;
    state.gridColumn = request.gridColumn;
    state.gridRow = request.gridRow;
    const TileEntityPtr &tile = request.tile;
    if (!tile) {
        // The id is drawn once here and then carried in the state, so building the tile twice from
        // one state gives the same id.
        state.tileId = newUuidV4();
        return state;
    }
    state.tileId = tile->id;
    state.word = tile->wordHebrew;
    state.category = tile->wordCategory;
    // A stored navigateAndReturn becomes navigate plus returnAfterTap = true; any other action is
    // kept as it is with the flag false.
    state.returnAfterTap = tile->tileAction == TileAction::navigateAndReturn;
    state.tileAction = state.returnAfterTap ? TileAction::navigate : tile->tileAction;
    state.navigationBoardId = tile->navigationBoardId;
    state.speakOnNavigate = tile->speakOnNavigate;
    state.appTarget = tile->actionTarget;
    // The target of an openApp tile is kept out of the website text; a target of any other action
    // is shown there as well as kept in appTarget.
    if (tile->actionTarget && tile->tileAction != TileAction::openApp)
        state.websiteText = *tile->actionTarget;
    state.displayMode = tile->displayMode;
    state.tileShape = tile->tileShape;
    state.colSpan = tile->gridColumnSpan;
    state.rowSpan = tile->gridRowSpan;
    state.backgroundColor = tile->backgroundColor;
    state.textColor = tile->textColor;
    state.borderColor = tile->borderColor;
    state.borderWidth = tile->borderWidth;
    state.imagePath = tile->imagePath;
    state.imagePinned = tile->imagePinned;
    state.kivoruId = tile->kivoruId;
    state.arasaacId = tile->arasaacId;
    state.imageSource = tile->imageSource;
    state.soundPath = tile->soundPath;
    state.soundSource = tile->soundSource;
    state.nikudText = tile->nikudText;
    state.animationPlayMode = tile->animationPlayMode;
    state.animationLineMode = tile->animationLineMode;
    state.animationShowBackground = tile->animationShowBackground;
    state.textScale = tile->textScale;
    state.imageScale = tile->imageScale;
    return state;
}

// Merges a partial change into a copy: a field the change leaves unset keeps its present value,
// apart from the picture's identifiers and pin, which follow the picture. The order matters,
// because the animation fields are first cleared and then updated.
TileEditState TileEditState::handleContentChanged(const TileContentChange &change) const
{
    TileEditState next = *this;
    if (change.category)
        next.category = *change.category;
    if (change.imagePath)
        next.imagePath = *change.imagePath;
    if (change.imageSource)
        next.imageSource = *change.imageSource;
    // A new picture always replaces both identifiers and its pin.
    if (change.imagePath || change.imageSource) {
        // A change that brings a picture without a pin value leaves it unpinned, and identifiers
        // it does not give become empty, so those of the previous picture cannot stay behind.
        next.imagePinned = change.imagePinned.value_or(false);
        next.kivoruId = change.kivoruId;
        next.arasaacId = change.arasaacId;
    }
    // Animation settings have no use for a still picture. This has to run before the applyTo()
    // calls below, or it would wipe animation values that arrive in the same change.
    if (change.imageSource && *change.imageSource != ImageSource::animation) {
        next.animationPlayMode.reset();
        next.animationLineMode.reset();
        next.animationShowBackground.reset();
    }
    // An empty path means the sound is removed and is stored as no value, while an absent path
    // leaves the sound alone.
    if (change.soundPath)
        next.soundPath = change.soundPath->isEmpty() ? std::nullopt : change.soundPath;
    if (change.soundSource)
        next.soundSource = *change.soundSource;
    next.nikudText = change.nikudText.applyTo(next.nikudText);
    next.animationPlayMode = change.animationPlayMode.applyTo(next.animationPlayMode);
    next.animationLineMode = change.animationLineMode.applyTo(next.animationLineMode);
    next.animationShowBackground = change.animationShowBackground.applyTo(next.animationShowBackground);
    return next;
}

TileEditState TileEditState::onDisplayModeChanged(std::optional<TileDisplayMode> mode) const
{
    TileEditState next = *this;
    next.displayMode = mode;
    return next;
}

TileEditState TileEditState::onShapeChanged(TileShape shape) const
{
    TileEditState next = *this;
    next.tileShape = shape;
    return next;
}

TileEditState TileEditState::onBackgroundColorChanged(std::optional<QString> color) const
{
    TileEditState next = *this;
    next.backgroundColor = std::move(color);
    return next;
}

// A gradient is held as the tile's category, not as a colour, so choosing one also drops the
// explicit background colour.
TileEditState TileEditState::onGradientSelected(WordCategory gradient) const
{
    TileEditState next = *this;
    next.category = gradient;
    next.backgroundColor.reset();
    return next;
}

TileEditState TileEditState::onBackgroundDefault() const
{
    TileEditState next = *this;
    next.backgroundColor.reset();
    // Clearing the colour alone would leave a gradient in place, since it lives in the category. A
    // gradient category therefore falls back to noun, while an ordinary category is kept.
    if (isGradientCategory(next.category))
        next.category = WordCategory::noun;
    return next;
}

TileEditState TileEditState::onTextColorChanged(std::optional<QString> color) const
{
    TileEditState next = *this;
    next.textColor = std::move(color);
    return next;
}

TileEditState TileEditState::onBorderColorChanged(std::optional<QString> color) const
{
    TileEditState next = *this;
    next.borderColor = std::move(color);
    return next;
}

TileEditState TileEditState::onBorderWidthChanged(std::optional<double> width) const
{
    TileEditState next = *this;
    next.borderWidth = width;
    return next;
}

TileEditState TileEditState::onTextScaleChanged(std::optional<double> scale) const
{
    TileEditState next = *this;
    next.textScale = scale;
    return next;
}

TileEditState TileEditState::onImageScaleChanged(std::optional<double> scale) const
{
    TileEditState next = *this;
    next.imageScale = scale;
    return next;
}

// Adds the looked-up name only if the board exists, is not deleted and is still the chosen target;
// otherwise the state comes back unchanged. With no target set the ids cannot match, so no name is
// added.
TileEditState TileEditState::resolveNavigationBoardName(const BoardEntityPtr &board) const
{
    // A target picked while the look-up ran is not named by the old one.
    if (!board || board->deletedAt || navigationBoardId != board->id)
        return *this;
    TileEditState next = *this;
    next.navigationBoardName = board->name;
    return next;
}

// Joins the two parts of the action: navigate with returnAfterTap gives navigateAndReturn. With
// any other base action the flag is ignored, so a leftover true does no harm to, say, openApp.
TileAction TileEditState::effectiveTileAction() const
{
    if (tileAction == TileAction::navigate && returnAfterTap)
        return TileAction::navigateAndReturn;
    return tileAction;
}

AppearancePanelInputs TileEditState::appearanceInputs(double defaultTextScale, double defaultImageScale) const
{
    // An unset shape is shown as rounded, but the state itself stays unset, and buildTile() stores
    // it that way.
    return AppearancePanelInputs{.tileShape = tileShape.value_or(TileShape::rounded),
                                 .backgroundColor = backgroundColor,
                                 .textColor = textColor,
                                 .borderColor = borderColor,
                                 .borderWidth = borderWidth,
                                 .category = category,
                                 .displayMode = displayMode,
                                 .textScale = textScale,
                                 .imageScale = imageScale,
                                 .defaultTextScale = defaultTextScale,
                                 .defaultImageScale = defaultImageScale};
}

// Both navigation forms are listed, so the test holds for a base action as well as for a joined
// one from effectiveTileAction().
bool needsBoardTarget(TileAction action)
{
    return action == TileAction::navigate || action == TileAction::navigateAndReturn ||
           action == TileAction::loadDynamicRow;
}

// Packs the state into a full entity; the board id comes from the request, and the caller passes
// the time. The designated initialisers must follow the order in which TileEntity declares its
// members, so a new field has to be inserted at its matching place.
TileEntity buildTile(const TileEditState &state, const TileEditRequest &request, const DateTime &now)
{
    const QString word = state.word.trimmed();
    return TileEntity{.id = state.tileId,
                      .boardId = request.boardId,
                      .wordHebrew = word.isEmpty() ? QStringLiteral("...") : word,
                      .wordCategory = state.category,
                      .imageSource = state.imageSource,
                      .imagePath = state.imagePath,
                      .kivoruId = state.kivoruId,
                      .imagePinned = state.imagePinned,
                      .arasaacId = state.arasaacId,
                      .soundSource = state.soundSource,
                      .soundPath = state.soundPath,
                      .backgroundColor = state.backgroundColor,
                      .textColor = state.textColor,
                      .borderColor = state.borderColor,
                      .borderWidth = state.borderWidth,
                      .tileShape = state.tileShape,
                      .tileAction = state.effectiveTileAction(),
                      .navigationBoardId = state.navigationBoardId,
                      .actionTarget = state.appTarget,
                      .textScale = state.textScale,
                      .imageScale = state.imageScale,
                      .displayMode = state.displayMode,
                      .speakOnNavigate = state.speakOnNavigate,
                      .nikudText = state.nikudText,
                      .animationPlayMode = state.animationPlayMode,
                      .animationLineMode = state.animationLineMode,
                      .animationShowBackground = state.animationShowBackground,
                      .gridColumn = state.gridColumn,
                      .gridRow = state.gridRow,
                      .gridColumnSpan = state.colSpan,
                      .gridRowSpan = state.rowSpan,
                      .sortOrder = 0,
                      .createdAt = request.tile ? request.tile->createdAt : now,
                      .updatedAt = now};
}

// Sets the base action and drops the app and website target if it really changed. Going from
// navigate to navigateAndReturn counts as no change, because both reduce to navigate. The return
// flag is not set here but in withBoardSelection(), and the board fields stay until
// withoutBoardTarget() clears them.
TileEditState TileEditState::withChosenAction(TileAction chosen) const
{
    TileEditState next = *this;
    next.tileAction = chosen == TileAction::navigateAndReturn ? TileAction::navigate : chosen;
    if (next.tileAction != tileAction) {
        next.appTarget.reset();
        next.appLabel.reset();
        next.websiteText.clear();
    }
    return next;
}

// Clears the board and the two options that belong to it, but leaves the action itself alone.
TileEditState TileEditState::withoutBoardTarget() const
{
    TileEditState next = *this;
    next.navigationBoardId.reset();
    next.navigationBoardName.reset();
    next.speakOnNavigate = false;
    next.returnAfterTap = false;
    return next;
}

TileEditState TileEditState::withBoardSelection(const std::optional<QString> &boardId,
                                                const std::optional<QString> &boardName, bool returnAfterTapOption,
                                                bool speakOnNavigateOption) const
{
    TileEditState next = *this;
    // Id and name are taken as a pair, so a name never ends up beside another board's id; if
    // either is missing the earlier board stays. The two options are taken in both cases.
    if (boardId && boardName) {
        next.navigationBoardId = boardId;
        next.navigationBoardName = boardName;
    }
    next.returnAfterTap = returnAfterTapOption;
    next.speakOnNavigate = speakOnNavigateOption;
    return next;
}

TileEditState TileEditState::withBoardChoiceUndone(TileAction previous) const
{
    TileEditState next = *this;
    // The previous action may be given in joined form, so it is reduced to its base to keep
    // navigateAndReturn out of tileAction.
    next.tileAction = previous == TileAction::navigateAndReturn ? TileAction::navigate : previous;
    next.speakOnNavigate = false;
    next.returnAfterTap = false;
    return next;
}

TileEditState TileEditState::withPickedApp(const QString &target, const QString &label) const
{
    TileEditState next = *this;
    next.appTarget = target;
    next.appLabel = label;
    // The app's label serves as the word only while that is blank: an empty word becomes "Mail"
    // for an app of that label, but a typed "Post" stays.
    if (next.word.trimmed().isEmpty())
        next.word = label;
    return next;
}

} // namespace kivoru
