/*
 * Maps a tile action to its label and to its icon through two separate switches, which hold no
 * state. Neither switch has a default: goToHomeScreen breaks out to the return at the end, and a
 * value without a case would end up there too. A new action therefore needs a case in both, or it
 * is shown as going to the home screen.
 */
#include "presentation/tile_edit/tile_action_labels.h"

#include "presentation/home/home_tool_icons.h"

namespace kivoru {

// The text comes from the `texts` passed in and is not kept, so a caller has to ask again after
// the language changes.
QString tileActionLabel(const AppLocalizations &texts, TileAction action)
{
    switch (action) {
    case TileAction::addWord:
        return texts.tileActionLabelAddWord();
    case TileAction::addLetter:
        return texts.tileActionLabelAddLetter();
    case TileAction::backspace:
        return texts.tileActionLabelBackspace();
    case TileAction::navigate:
    case TileAction::navigateAndReturn:
        return texts.tileActionLabelNavigate();
    case TileAction::playReadingLine:
        return texts.tileActionLabelPlayReadingLine();
    case TileAction::clearReadingLine:
        return texts.tileActionLabelClearReadingLine();
    case TileAction::deleteLastWord:
        return texts.tileActionLabelDeleteLastWord();
    case TileAction::goHome:
        return texts.tileActionLabelGoHome();
    case TileAction::goBack:
        return texts.tileActionLabelGoBack();
    case TileAction::openKeyboard:
        return texts.tileActionLabelOpenKeyboard();
    case TileAction::loadDynamicRow:
        return texts.tileActionLabelLoadDynamicRow();
    case TileAction::confetti:
        return texts.tileActionLabelConfetti();
    case TileAction::diceRoll:
        return texts.tileActionLabelDiceRoll();
    case TileAction::coinToss:
        return texts.tileActionLabelCoinToss();
    case TileAction::spinAndShake:
        return texts.tileActionLabelSpinAndShake();
    case TileAction::fireworks:
        return texts.tileActionLabelFireworks();
    case TileAction::bubblePop:
        return texts.tileActionLabelBubblePop();
    case TileAction::emojiRain:
        return texts.tileActionLabelEmojiRain();
    case TileAction::drumroll:
        return texts.tileActionLabelDrumroll();
    case TileAction::scratchCard:
        return texts.tileActionLabelScratchCard();
    case TileAction::revealTimer:
        return texts.tileActionLabelRevealTimer();
    case TileAction::openCamera:
        return texts.tileActionLabelOpenCamera();
    case TileAction::openApp:
        return texts.tileActionLabelOpenApp();
    case TileAction::openUrl:
        return texts.tileActionLabelOpenUrl();
    // Leaves the switch for the return below it, which gives the function a result on each path.
    case TileAction::goToHomeScreen:
        break;
    }
    return texts.tileActionLabelGoToHomeScreen();
}

// The names are identifiers for homeToolIcon(), not interface text, so they are the same in each
// language.
QString tileActionIconName(TileAction action)
{
    switch (action) {
    case TileAction::addWord:
        return QStringLiteral("add_circle");
    // Adding a letter and opening the keyboard share one icon; only their labels tell them apart.
    case TileAction::addLetter:
    case TileAction::openKeyboard:
        return QStringLiteral("keyboard");
    // Differs from the icon of deleteLastWord by the "_filled" ending alone, so the two names are
    // easy to swap by mistake.
    case TileAction::backspace:
        return QStringLiteral("backspace_filled");
    case TileAction::navigate:
        return QStringLiteral("open_in_new");
    // The opposite of the labels: navigate and navigateAndReturn read the same, and this icon is
    // what shows that the board returns.
    case TileAction::navigateAndReturn:
        return QStringLiteral("reply");
    case TileAction::playReadingLine:
        return QStringLiteral("volume_up");
    case TileAction::clearReadingLine:
        return QStringLiteral("clear_all");
    case TileAction::deleteLastWord:
        return QStringLiteral("backspace");
    case TileAction::goHome:
        return QStringLiteral("home");
    case TileAction::goBack:
        return QStringLiteral("arrow_back");
    case TileAction::loadDynamicRow:
        return QStringLiteral("view_carousel");
    case TileAction::confetti:
        return QStringLiteral("celebration");
    case TileAction::diceRoll:
        return QStringLiteral("casino");
    case TileAction::coinToss:
        return QStringLiteral("toll");
    case TileAction::spinAndShake:
        return QStringLiteral("360");
    case TileAction::fireworks:
        return QStringLiteral("auto_awesome");
    case TileAction::bubblePop:
        return QStringLiteral("bubble_chart");
    case TileAction::emojiRain:
        return QStringLiteral("grain");
    case TileAction::drumroll:
        return QStringLiteral("graphic_eq");
    case TileAction::scratchCard:
        return QStringLiteral("gesture");
    case TileAction::revealTimer:
        return QStringLiteral("timer");
    case TileAction::openCamera:
        return QStringLiteral("photo_camera");
    case TileAction::openApp:
        return QStringLiteral("apps");
    case TileAction::openUrl:
        return QStringLiteral("language");
    // As in tileActionLabel(), the last action takes the return after the switch.
    case TileAction::goToHomeScreen:
        break;
    }
    return QStringLiteral("phone_android");
}

// The icon is requested in the caller's colour, so a caller that keeps the result must ask again
// when its palette changes.
QIcon tileActionIcon(TileAction action, const QColor &color, int size)
{
    return homeToolIcon(tileActionIconName(action), color, size);
}

} // namespace kivoru
