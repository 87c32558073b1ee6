/*
 * Renders board cards and a menu sheet as real widgets and saves the pictures, while a few colour
 * and geometry checks catch gross errors. For each language and window size the first test walks
 * the home's providers through a series of states, builds a new card for each state and grabs it.
 * The providers are shared by the whole test, so a state set for one shot lasts until it is set
 * back, and the order of the shots matters. The grabs are then joined into one sheet per language
 * and size.
 */
#include "presentation/home/board_card.h"

#include "home_tools_fixture.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/theme/localization_scope.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace kivoru {
namespace {

// Cards locked and unlocked, selected, as the opening board, with a border colour and received,
// left to right and right to left, at a desktop and a phone window size, and an open menu
// sheet, saved in "board_card" beside the test program for a person to look at.

struct CardShotLanguage {
    AppLanguage language;
    // Also ends the board ids, such as "plain-en" and "plain-he", so the boards of the two
    // languages stay apart.
    const char *code;
    const char *name;
    Qt::LayoutDirection direction;
};

struct CardShotSize {
    const char *name;
    QSize window;
    QSize card;
};

class BoardCardRenderTest : public test::HomeToolsFixture {
protected:
    void speak(const CardShotLanguage &shown)
    {
        // The language is set before the provider is invalidated, so that a value built afresh
        // cannot come from the previous language.
        language = shown.language;
        container.invalidate(appLanguageProvider);
        setLocalizationScope(&window, QLocale(QString::fromLatin1(shown.code)));
        window.setLayoutDirection(shown.direction);
    }

    // The card of `board` as the home's state now shows it.
    QImage shoot(BoardCard *card, QSize size)
    {
        card->resize(size);
        card->show();
        // Previews show their tiles once the board's tiles have loaded.
        test::waitUntil([] { return false; }, 200);
        QImage image = card->grab().toImage();
        // The card belongs to this method from the call on, and the caller's pointer dangles
        // afterwards. Whatever a test needs from the card, such as its badge rectangle, has to be
        // read before.
        delete card;
        return image;
    }

    static QString folder()
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/board_card");
        QDir().mkpath(dir);
        return dir;
    }
};

bool isDeleteRed(const QColor &c)
{
    // The bounds are exclusive and narrow enough to tell the badge from the border colour used
    // below: #E53935 is (229, 57, 53), and its green and blue are both too low.
    return c.red() > 220 && c.green() > 70 && c.green() < 100 && c.blue() > 60 && c.blue() < 100;
}

TEST_F(BoardCardRenderTest, CardsInEveryStateBothDirectionsAndSizes)
{
    window.show();
    const CardShotLanguage languages[] = {{AppLanguage::en, "en", "en", Qt::LeftToRight},
                                          {AppLanguage::he, "he", "he", Qt::RightToLeft}};
    const CardShotSize sizes[] = {{"desktop", QSize(1200, 800), QSize(240, 230)},
                                  {"phone", QSize(390, 844), QSize(180, 200)}};
    for (const CardShotLanguage &shown : languages) {
        speak(shown);
        const bool hebrew = shown.language == AppLanguage::he;
        const QString name =
            hebrew ? QStringLiteral("ארוחת בוקר ומשקאות חמים") : QStringLiteral("Breakfast and hot drinks");
        const BoardEntityPtr plain =
            add(test::namedBoard(QStringLiteral("plain-") + shown.code, name, {.gridColumns = 6, .gridRows = 4}));
        const BoardEntityPtr bordered = add(test::namedBoard(QStringLiteral("border-") + shown.code, name,
                                                             {.cardBorderColor = QStringLiteral("#E53935")}));
        const BoardEntityPtr received = add(
            test::namedBoard(QStringLiteral("got-") + shown.code, name, {.remoteRole = QStringLiteral("received")}));
        for (const CardShotSize &size : sizes) {
            SCOPED_TRACE(std::string(shown.name) + " " + size.name);
            window.resize(size.window);
            test::processPendingEvents();
            const auto lock = [&](bool locked) { container.read(homeLockProvider.notifier())->setState(locked); };
            // Each call makes a new card for shoot() to delete, so no card is carried from one
            // state to the next.
            const auto card = [&](const BoardEntityPtr &board) {
                return new BoardCard(container, board, nullptr, &window);
            };
            std::vector<QImage> shots;
            lock(true);
            const QImage locked = shoot(card(plain), size.card);
            shots.push_back(locked);
            lock(false);
            BoardCard *unlockedCard = card(plain);
            // The badge rectangle is asked for before shoot() runs, so the card needs its final
            // size already here.
            unlockedCard->resize(size.card);
            const QRectF badge = unlockedCard->deleteBadgeRect();
            const QImage unlocked = shoot(unlockedCard, size.card);
            shots.push_back(unlocked);
            // The red delete badge shows on the unlocked card only (sampled beside its cross).
            const QPoint badgeCentre =
                ((badge.center() - QPointF(badge.width() * 0.36, 0)) * unlocked.devicePixelRatio()).toPoint();
            // The sample point is in device pixels, as the image is. With a badge 25 wide centred
            // at x = 100 and a pixel ratio of 2, it lies at (100 - 9) * 2 = 182. The locked shot
            // has the same size, so the same point serves both.
            EXPECT_TRUE(isDeleteRed(unlocked.pixelColor(badgeCentre)));
            EXPECT_FALSE(isDeleteRed(locked.pixelColor(badgeCentre)));
            container.read(homeSelectionModeProvider.notifier())->setState(true);
            container.read(homeSelectedBoardIdsProvider.notifier())->setState({plain->id});
            shots.push_back(shoot(card(plain), size.card));
            // Selecting ends here, or the three shots below would be taken in selection mode too.
            container.read(homeSelectionModeProvider.notifier())->setState(false);
            container.read(homeSelectedBoardIdsProvider.notifier())->setState({});
            setOpeningBoard(plain->id);
            shots.push_back(shoot(card(plain), size.card));
            shots.push_back(shoot(card(bordered), size.card));
            shots.push_back(shoot(BoardCard::received(container, received, nullptr, &window), size.card));

            const int gap = 12;
            // Six shots of 240 by 230 with gaps of 12 give a sheet of 252 * 6 + 12 = 1524 by 254.
            QImage sheet(QSize((size.card.width() + gap) * int(shots.size()) + gap, size.card.height() + 2 * gap),
                         QImage::Format_ARGB32);
            sheet.fill(QColor(0xF4, 0xF4, 0xF4));
            QPainter painter(&sheet);
            for (std::size_t i = 0; i < shots.size(); ++i) {
                // Right to left the cards run from the right, as a grid would lay them.
                const int slot = shown.direction == Qt::RightToLeft ? int(shots.size() - 1 - i) : int(i);
                // At the desktop size slot 0 starts at x = 12 and slot 5 at 12 + 5 * 252 = 1272,
                // which is where the first shot goes right to left.
                painter.drawImage(QRect(QPoint(gap + slot * (size.card.width() + gap), gap), size.card), shots[i]);
            }
            painter.end();
            ASSERT_TRUE(sheet.save(folder() + QStringLiteral("/cards_%1_%2.png").arg(shown.name, size.name)));
            // Default settings drop the opening board again, so the next size starts without one.
            UserSettings none;
            settings->deliver(none);
        }
    }
}

TEST_F(BoardCardRenderTest, AnOwnBoardsMenuSheet)
{
    window.show();
    window.resize(900, 640);
    container.read(homeLockProvider.notifier())->setState(false);
    container.read(devModeProvider.notifier())->setState(true);
    const BoardEntityPtr board = add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    BoardCardActions actions(container, {}, &window);
    actions.showMenu(&window, board, {});
    test::processPendingEvents();
    DialogBarrier *sheet = actions.openSheet();
    ASSERT_TRUE(sheet);
    // The sheet stands on the window's bottom edge and reaches no higher than 85 % of it.
    EXPECT_EQ(sheet->panel()->geometry().bottom(), window.rect().bottom());
    // For a window 640 high the limit is 544.
    EXPECT_LE(sheet->panel()->height(), int(window.height() * 0.85));
    ASSERT_TRUE(window.grab().toImage().save(folder() + QStringLiteral("/menu_sheet_en.png")));
    sheet->finish();
}

} // namespace
} // namespace kivoru
