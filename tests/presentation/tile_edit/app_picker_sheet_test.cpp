// The app picker: which custom addresses it takes (and which a tile may launch at all), its
// fixed list, the answer of a tapped row or the custom field, and a dismissal.

#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/app_picker_sheet.h"
#include "presentation/tile_edit/tile_edit_save.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/snack_bar.h"
#include "support/event_loop.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

TEST(AppTargetTest, TheCustomFieldTakesAddressesWithASafeScheme)
{
    struct Case {
        const char *typed;
        std::optional<QString> target;
    };
    const Case cases[] = {
        {"myapp://", QStringLiteral("myapp://")},
        {"sms:", QStringLiteral("sms:")},
        {" https://x.org ", QStringLiteral("https://x.org")},
        {"whatsapp://send?text=hi", QStringLiteral("whatsapp://send?text=hi")},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"JavaScript:alert(1)", std::nullopt},
        {"data:text/html,<b>x</b>", std::nullopt},
        {"vbscript:msgbox", std::nullopt},
        {"example.com", std::nullopt},
        {"http://exa mple.com", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(customAppTarget(QString::fromUtf8(c.typed)), c.target);
    }
    // The size is asserted first because an empty list would let the loop below pass without
    // checking a single app. Each preset scheme must come back unchanged from the check used for
    // typed addresses.
    ASSERT_EQ(curatedIosApps().size(), 15u);
    for (const CuratedIosApp &app : curatedIosApps())
        EXPECT_EQ(customAppTarget(app.scheme), app.scheme) << app.name.toStdString();
}

// A tile made on another device is checked at Save: a refused target asks for an app, an
// Android package name stays.
TEST(AppTargetTest, SaveRefusesAnAppTileWithARefusedTarget)
{
    struct Case {
        std::optional<QString> target;
        std::optional<TileEditRefusal> refusal;
    };
    // Here an absent refusal means that Save accepts the tile. "com.example.app" has no scheme, so
    // the custom field's rule alone would not explain why it passes.
    const Case cases[] = {
        {std::nullopt, TileEditRefusal::noApp},
        {QStringLiteral("javascript:alert(1)"), TileEditRefusal::noApp},
        {QStringLiteral("file:///etc/passwd"), TileEditRefusal::noApp},
        {QStringLiteral("com.example.app"), std::nullopt},
        {QStringLiteral("youtube://"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.value_or(QStringLiteral("none")).toStdString());
        // A fresh state with a word and the open-app action leaves the target as the only thing
        // that differs between cases.
        TileEditState state;
        state.word = QStringLiteral("music");
        state.tileAction = TileAction::openApp;
        state.appTarget = c.target;
        EXPECT_EQ(checkTileEdit(state), c.refusal);
    }
}

class AppPickerSheetTest : public testing::Test {
protected:
    AppPickerSheetTest()
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("he")));
        window.resize(800, 700);
        window.show();
    }
    // The destructor body runs before the members are destroyed, so events still queued are
    // handled while the window exists.
    ~AppPickerSheetTest() override { processPendingEvents(); }

    // Opens the sheet, lets `act` work on it, and gives the answer.
    std::optional<PickedAppTarget> answer(const std::function<void(AppPickerSheet &)> &act)
    {
        // The outer optional tells whether the sheet has answered, the inner one what it answered.
        // A dismissal is thus a filled outer optional that holds nothing.
        std::optional<std::optional<PickedAppTarget>> out;
        // The window and the result go in as parameters, not captures: the closure is a temporary
        // that is gone after this statement, while parameters live in the coroutine's own frame.
        QCoro::Task<> asking = [](QWidget *context,
                                  std::optional<std::optional<PickedAppTarget>> &result) -> QCoro::Task<> {
            result = co_await AppPickerSheet::show(context);
        }(&window, out);
        processPendingEvents();
        auto *sheet = window.findChild<AppPickerSheet *>();
        EXPECT_TRUE(sheet);
        // The ASSERT macros return void and cannot be used in a function with a result, so the
        // missing sheet is handled by hand.
        if (!sheet)
            return std::nullopt;
        act(*sheet);
        // The answer may come only after `act` has returned. On a timeout the returned value looks
        // like a dismissal, and only this expectation tells the two apart.
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(std::nullopt);
    }

    QWidget window;
};

TEST_F(AppPickerSheetTest, AnswersARowTheCustomAddressOrNothing)
{
    // Rows count from 0, so this is the twelfth. The parentheses around the expected value keep
    // the macro from splitting it at the comma inside the braces.
    EXPECT_EQ(answer([](AppPickerSheet &sheet) { QTest::mouseClick(sheet.appRows().at(11), Qt::LeftButton); }),
              (PickedAppTarget{QStringLiteral("sms:"), QStringLiteral("Messages")}));
    EXPECT_EQ(answer([](AppPickerSheet &sheet) {
                  sheet.customField()->setText(QStringLiteral(" myapp://open "));
                  QTest::mouseClick(sheet.useButton(), Qt::LeftButton);
              }),
              (PickedAppTarget{QStringLiteral("myapp://open"), QStringLiteral("myapp://open")}));
    EXPECT_EQ(answer([](AppPickerSheet &sheet) { DialogBarrier::of(&sheet)->finish(); }), std::nullopt);
}

TEST_F(AppPickerSheetTest, ARefusedAddressStaysForCorrection)
{
    // The sheet is built directly, not through show(), so that its signal can be watched and its
    // field read after the refusal.
    AppPickerSheet sheet(&window);
    // Addresses read left to right in the Hebrew interface too.
    EXPECT_EQ(sheet.customField()->layoutDirection(), Qt::LeftToRight);
    QSignalSpy picked(&sheet, &AppPickerSheet::picked);
    sheet.customField()->setText(QStringLiteral("javascript:alert(1)"));
    QTest::mouseClick(sheet.useButton(), Qt::LeftButton);
    EXPECT_EQ(picked.count(), 0);
    ASSERT_TRUE(SnackBar::current(&sheet));
    EXPECT_EQ(SnackBar::current(&sheet)->message(), QString::fromUtf8("יש להזין כתובת אתר תקינה"));
    EXPECT_EQ(sheet.customField()->text(), QStringLiteral("javascript:alert(1)"));
}

} // namespace
} // namespace kivoru
