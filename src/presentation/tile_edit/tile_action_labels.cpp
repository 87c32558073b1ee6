#include "presentation/tile_edit/tile_action_labels.h"

namespace kivoru {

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
    case TileAction::goToHomeScreen:
        break;
    }
    return texts.tileActionLabelGoToHomeScreen();
}

} // namespace kivoru
