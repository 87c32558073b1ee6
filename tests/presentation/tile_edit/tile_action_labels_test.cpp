#include "presentation/tile_edit/tile_action_labels.h"

#include "presentation/theme/localization_scope.h"

#include <QHash>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

constexpr AppLanguage kActionLabelLanguages[] = {AppLanguage::he, AppLanguage::ar, AppLanguage::en};

// In every language each action has a label of its own, except the two ways of going to a
// board, which share theirs; a label missing or reused by mistake fails here.
TEST(TileActionLabels, EveryActionHasItsOwnLabelInEveryLanguage)
{
    for (AppLanguage language : kActionLabelLanguages) {
        const AppLocalizations &texts = l10nFor(language);
        QHash<QString, TileAction> owners;
        for (std::size_t i = 0; i < enumCount<TileAction>(); ++i) {
            const TileAction action = enumAt<TileAction>(i);
            const QString label = tileActionLabel(texts, action);
            const std::string where = enumText(language).toStdString() + " " + enumText(action).toStdString();
            EXPECT_FALSE(label.trimmed().isEmpty()) << where;
            if (action == TileAction::navigateAndReturn) {
                EXPECT_EQ(label, tileActionLabel(texts, TileAction::navigate)) << where;
                continue;
            }
            const auto taken = owners.constFind(label);
            EXPECT_TRUE(taken == owners.constEnd())
                << where << " repeats the label of " << enumText(taken.value()).toStdString();
            owners.insert(label, action);
        }
    }
}

// Hebrew and Arabic carry their own wordings rather than the English ones.
TEST(TileActionLabels, HebrewAndArabicLabelsAreTranslated)
{
    const AppLocalizations &en = l10nFor(AppLanguage::en);
    for (AppLanguage language : {AppLanguage::he, AppLanguage::ar}) {
        const AppLocalizations &texts = l10nFor(language);
        for (std::size_t i = 0; i < enumCount<TileAction>(); ++i) {
            const TileAction action = enumAt<TileAction>(i);
            EXPECT_NE(tileActionLabel(texts, action), tileActionLabel(en, action))
                << enumText(language).toStdString() << " " << enumText(action).toStdString();
        }
    }
}

// Neighbours that are easy to swap: the two deletions of the reading line, the board home
// against the device's home screen, the keyboard board's own actions.
TEST(TileActionLabels, LabelsNameTheirActions)
{
    struct Case {
        AppLanguage language;
        TileAction action;
        const char *label;
    };
    const Case cases[] = {
        {AppLanguage::en, TileAction::addWord, "Add the word to the reading line"},
        {AppLanguage::en, TileAction::addLetter, "Add a letter (keyboard)"},
        {AppLanguage::en, TileAction::backspace, "Delete the last letter"},
        {AppLanguage::en, TileAction::navigateAndReturn, "Go to another board"},
        {AppLanguage::en, TileAction::clearReadingLine, "Clear the reading line"},
        {AppLanguage::en, TileAction::deleteLastWord, "Delete the last word"},
        {AppLanguage::en, TileAction::goHome, "Back to home"},
        {AppLanguage::en, TileAction::goToHomeScreen, "Device home screen"},
        {AppLanguage::en, TileAction::openKeyboard, "Open the keyboard"},
        {AppLanguage::en, TileAction::coinToss, "Heads or tails"},
        {AppLanguage::en, TileAction::emojiRain, "Picture rain"},
        {AppLanguage::en, TileAction::revealTimer, "Surprise timer"},
        {AppLanguage::en, TileAction::openCamera, "Camera"},
        {AppLanguage::he, TileAction::clearReadingLine, "מחיקת שורת הקריאה"},
        {AppLanguage::he, TileAction::goToHomeScreen, "מסך הבית של המכשיר"},
        {AppLanguage::ar, TileAction::goHome, "العودة إلى اللوحة الرئيسية"},
        {AppLanguage::ar, TileAction::deleteLastWord, "حذف الكلمة الأخيرة"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tileActionLabel(l10nFor(c.language), c.action), QString::fromUtf8(c.label))
            << enumText(c.language).toStdString() << " " << enumText(c.action).toStdString();
}

} // namespace
} // namespace kivoru
