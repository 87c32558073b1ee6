/*
 * Checks the building blocks of the sign-in screens one at a time: the register link, the two text
 * fields, the error line, the main button, the card frame and the language picker. The widget
 * tests share a fixture whose shown window carries the theme and the language scope, and each
 * control is created as a child of that window. Changing the scope during a test stands for a
 * language switch, after which existing controls must give their new texts without being rebuilt.
 * Geometry is read only after pending events have run, since layouts settle there.
 */
#include "platform/provider_container.h"
#include "presentation/auth/auth_fields.h"
#include "presentation/auth/auth_language_picker.h"
#include "presentation/auth/auth_scaffold.h"
#include "presentation/auth/auth_tab_bar.h"
#include "presentation/auth/inline_error_text.h"
#include "presentation/auth/primary_button.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/progress_ring.h"
#include "support/event_loop.h"

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kivoru {
namespace {

using test::processPendingEvents;

// A blank address counts as none: "  \t " is empty once trimmed, so the link has no query at all.
// Encoding matters because a bare "&" or "=" would split the value and "+" can be read as a space;
// "a b&c=d@x" therefore becomes "a%20b%26c%3Dd%40x". Letter case is kept.
TEST(RegisterTargetUri, OnlyTheSignUpTabCarriesAnEmail)
{
    struct Case {
        AuthTab tab;
        std::optional<QString> email;
        const char *uri;
    };
    const Case cases[] = {
        {AuthTab::login, std::nullopt, "/login"},
        {AuthTab::login, QString("dana@example.org"), "/login"},
        {AuthTab::registration, std::nullopt, "/register"},
        {AuthTab::registration, QString("  \t "), "/register"},
        // Trimmed and query-encoded, but otherwise as given.
        {AuthTab::registration, QString(" Noa+1@Example.org "), "/register?email=Noa%2B1%40Example.org"},
        {AuthTab::registration, QString("a b&c=d@x"), "/register?email=a%20b%26c%3Dd%40x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(registerTargetUri(c.tab, c.email), QString::fromUtf8(c.uri))
            << c.email.value_or("none").toStdString();
}

// The window owns the controls created under it, so the tests need not delete them. Theme and
// English scope are in place before the window is shown.
class AuthControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppStyle::applyTheme(&window, AppTheme::light());
        scope("en");
        window.resize(900, 700);
        window.show();
    }
    // Can be called again at any point in a test to switch the language under controls that
    // already exist.
    void scope(const char *language) { setLocalizationScope(&window, QLocale(QString::fromLatin1(language))); }

    QWidget window;
};

TEST_F(AuthControlsTest, EmailFieldValidatesTheTextAsTyped)
{
    auto *field = new EmailField(&window);
    struct Case {
        const char *text;
        std::optional<QString> message;
    };
    // Only the empty text is "required"; a single blank is already "invalid", so emptiness is
    // judged before trimming. The rows ask for no more than an at sign, which is why "@" alone
    // passes. The valid rows come after the failing ones and so also prove that an old message is
    // cleared.
    const Case cases[] = {
        {"", QString("Email is required")},
        {" ", QString("Invalid email address")},
        {"dana.example.org", QString("Invalid email address")},
        {"@", std::nullopt},
        {"  dana@example.org  ", std::nullopt},
    };
    EXPECT_EQ(field->message(), std::nullopt) << "nothing shows before the first submit";
    for (const Case &c : cases) {
        field->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(field->validate(), !c.message) << c.text;
        EXPECT_EQ(field->message(), c.message) << c.text;
        // isHidden() gives the label's own state. The field itself is never shown here, so
        // isVisible() would be false in both cases.
        EXPECT_EQ(!field->findChild<QLabel *>(QStringLiteral("validationMessage"))->isHidden(), c.message.has_value());
    }
    EXPECT_EQ(field->caption()->text(), "Email");
}

// Nothing is trimmed: " 1234 " has six characters and passes, though only four would remain
// without its blanks. Five characters are the longest text refused.
TEST_F(AuthControlsTest, PasswordFieldNeedsSixCharactersCountingBlanks)
{
    auto *field = new PasswordField(&window);
    struct Case {
        const char *text;
        bool valid;
    };
    for (const Case &c :
         {Case{"", false}, Case{"12345", false}, Case{"123456", true}, Case{"      ", true}, Case{" 1234 ", true}}) {
        field->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(field->validate(), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(field->message(), c.valid ? std::nullopt : std::optional<QString>("At least 6 characters"));
    }
}

// The tooltip names what the next press will do, not the present state: "show" while obscured,
// "hide" while readable. Switching the language in between must translate the tooltip and leave
// the password readable.
TEST_F(AuthControlsTest, TheEyeButtonShowsAndHidesThePassword)
{
    scope("he");
    auto *field = new PasswordField(&window);
    EXPECT_TRUE(field->isObscured());
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->visibilityAction()->toolTip(), "הצגת סיסמה");
    field->visibilityAction()->trigger();
    EXPECT_FALSE(field->isObscured());
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field->visibilityAction()->toolTip(), "הסתרת סיסמה");
    scope("en");
    EXPECT_EQ(field->visibilityAction()->toolTip(), "Hide password");
    field->visibilityAction()->trigger();
    EXPECT_EQ(field->visibilityAction()->toolTip(), "Show password");
    EXPECT_EQ(field->caption()->text(), "Password");
}

// Only the line edit is pinned to left-to-right; the field around it still follows the language,
// so Hebrew and Arabic put the surrounding parts the other way round.
TEST_F(AuthControlsTest, FieldsRunLeftToRightInEveryLanguage)
{
    for (const char *language : {"he", "ar", "en"}) {
        scope(language);
        auto *email = new EmailField(&window);
        auto *password = new PasswordField(&window);
        for (AuthTextField *field : {static_cast<AuthTextField *>(email), static_cast<AuthTextField *>(password)})
            EXPECT_EQ(field->lineEdit()->layoutDirection(), Qt::LeftToRight) << language;
        EXPECT_EQ(email->layoutDirection(), QString(language) == "en" ? Qt::LeftToRight : Qt::RightToLeft);
        delete email;
        delete password;
    }
}

TEST_F(AuthControlsTest, ValidationMessagesFollowTheLanguage)
{
    auto *field = new EmailField(&window);
    // Validated once, in English. The message read after the switch must be Arabic without a
    // second validate(), so the field has to keep the kind of error rather than finished text.
    field->validate();
    scope("ar");
    EXPECT_EQ(field->message(), QString("البريد الإلكتروني مطلوب"));
    EXPECT_EQ(field->caption()->text(), "البريد الإلكتروني");
}

TEST_F(AuthControlsTest, InlineErrorTextShowsOnlyAMessage)
{
    auto *error = new InlineErrorText(&window);
    EXPECT_TRUE(error->isHidden());
    error->setMessage(QString("Incorrect sign-in details"));
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->message(), QString("Incorrect sign-in details"));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(0xEF, 0x53, 0x50));
    // Masked because the alignment can carry a vertical flag as well, which this check leaves
    // open.
    EXPECT_EQ(error->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // A null string hides the line just as nullopt does, so an empty message never takes up a
    // blank row.
    error->setMessage(QString());
    EXPECT_TRUE(error->isHidden());
    error->setMessage(std::nullopt);
    EXPECT_TRUE(error->isHidden());
    EXPECT_EQ(error->message(), std::nullopt);
}

// Two conditions decide whether the button is enabled: it has an action and it is not loading. The
// label is remembered separately from the shown text, which is empty while the ring turns, so it
// can come back afterwards.
TEST_F(AuthControlsTest, PrimaryButtonIsDisabledWhileLoadingAndWithoutAnAction)
{
    auto *button = new PrimaryButton(&window);
    button->setLabel(QStringLiteral("Sign in"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    button->setLoading(true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_FALSE(button->progressRing()->isHidden());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    button->setLoading(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Sign in");
    EXPECT_TRUE(button->progressRing()->isHidden());

    button->setActionEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    // A full loading round with the action switched off: ending it must not enable the button, as
    // it would if setLoading(false) simply enabled it.
    button->setLoading(true);
    button->setLoading(false);
    EXPECT_FALSE(button->isEnabled()) << "loading does not give back an action";
}

TEST_F(AuthControlsTest, TheFrameCentresACardOfAtMost480PixelsInEveryLanguage)
{
    ProviderContainer container;
    for (const char *language : {"he", "ar", "en"}) {
        scope(language);
        auto *frame = new AuthScaffold(container, &window);
        frame->setSubtitle(QStringLiteral("subtitle"));
        frame->setTab(AuthTab::login);
        frame->setLanguagePickerShown(true);
        frame->setBody(new QLabel(QStringLiteral("body")));
        frame->resize(900, 700);
        frame->show();
        processPendingEvents();

        QWidget *card = frame->card();
        // The card's rectangle in the frame's coordinates. QRect::right() is the last column
        // inside, hence the extra 1 in the right-hand gap: a card of 480 in a frame of 900 spans
        // 210 to 689, leaving 210 on the left and 900 - 689 - 1 = 210 on the right. One pixel of
        // difference is allowed for rounding.
        const QRect inFrame(card->mapTo(frame, QPoint(0, 0)), card->size());
        EXPECT_EQ(card->width(), AuthScaffold::maxCardWidth) << language;
        EXPECT_LE(std::abs(inFrame.left() - (frame->width() - inFrame.right() - 1)), 1) << language;
        EXPECT_LE(std::abs(inFrame.top() - (frame->height() - inFrame.bottom() - 1)), 80)
            << "roughly centred in height too: " << language;
        EXPECT_EQ(frame->titleLabel()->palette().color(QPalette::WindowText), QColor(0x7C, 0xB6, 0x7C));
        EXPECT_EQ(frame->titleLabel()->font().pixelSize(), AuthScaffold::titleSize);

        // A narrow window keeps the margins and narrows the card.
        frame->resize(400, 700);
        processPendingEvents();
        // The margins take 48 pixels together, leaving 352. Text may wrap onto more lines at that
        // width, so the next check asks that the card has grown to the height its layout needs.
        EXPECT_EQ(card->width(), 400 - 48) << language;
        EXPECT_GE(card->height(), card->layout()->totalHeightForWidth(card->width())) << language;
        delete frame;
    }
}

// One frame goes through all three languages, so title and typeface have to change in place.
// QFontInfo reports the face actually in use, whereas QFont would only repeat the one requested
// and could not show that loading failed.
TEST_F(AuthControlsTest, TheTitleIsTheProductNameInTheBrandLanguageUnlessGiven)
{
    ProviderContainer container;
    auto *frame = new AuthScaffold(container, &window);
    struct Case {
        const char *language;
        const char *name;
        const char *family;
    };
    for (const Case &c :
         {Case{"he", "קִיבוֹרוּ", "Suez One"}, Case{"ar", "كيفورو", "Lalezar"}, Case{"en", "Kivoru", "Suez One"}}) {
        scope(c.language);
        EXPECT_EQ(frame->titleLabel()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(QFontInfo(frame->titleLabel()->font()).family(), c.family) << "the face is loaded";
        EXPECT_TRUE(frame->titleLabel()->font().families().contains("NotoSansArabic")) << "the fallback face";
    }
    frame->setTitle(QStringLiteral("Update required"));
    EXPECT_EQ(frame->titleLabel()->text(), "Update required");
    scope("he");
    EXPECT_EQ(frame->titleLabel()->text(), "Update required") << "a given title stays as given";
}

// goBack() reports whether anyone listens for backRequested, and the arrow is a separate switch:
// backButton() is null while it is off. Listening without an arrow and an arrow taken away again
// are both covered.
TEST_F(AuthControlsTest, TheBackArrowAndTheBackKeysAskToGoBack)
{
    ProviderContainer container;
    auto *frame = new AuthScaffold(container, &window);
    frame->resize(600, 500);
    frame->show();
    EXPECT_EQ(frame->backButton(), nullptr);
    EXPECT_FALSE(frame->goBack()) << "without a listener the keys are left to the parent";

    int backs = 0;
    QObject::connect(frame, &AuthScaffold::backRequested, frame, [&] { ++backs; });
    EXPECT_EQ(frame->backButton(), nullptr) << "a listener alone shows no arrow";
    QTest::keyClick(frame, Qt::Key_Escape);
    EXPECT_EQ(backs, 1);

    frame->setBackArrowShown(true);
    ASSERT_TRUE(frame->backButton());
    EXPECT_TRUE(frame->backButton()->isVisible());
    EXPECT_EQ(frame->backButton()->toolTip(), "Back");
    QTest::mouseClick(frame->backButton(), Qt::LeftButton);
    QTest::keyClick(frame, Qt::Key_Escape);
    QTest::mouseClick(frame, Qt::BackButton);
    // One Escape before the arrow was shown, then the arrow, Escape and the mouse's back button: 1
    // + 3 = 4.
    EXPECT_EQ(backs, 4);

    frame->setBackArrowShown(false);
    EXPECT_EQ(frame->backButton(), nullptr);
    EXPECT_TRUE(frame->goBack()) << "the keys still ask while someone listens";
    EXPECT_EQ(backs, 5);
}

TEST_F(AuthControlsTest, TheLanguagePickerOffersTheThreeLanguagesInTheirOwnDirection)
{
    ProviderContainer container;
    scope("he");
    auto *picker = new AuthLanguagePicker(container, &window);
    picker->resize(480, 40);
    picker->show();
    // The options get their positions and widths from the layout, which has to run before they are
    // compared below.
    processPendingEvents();
    EXPECT_EQ(picker->current(), AppLanguage::he);
    EXPECT_EQ(picker->accessibleName(), "שפה");
    EXPECT_EQ(picker->option(AppLanguage::he)->label(), "עברית");
    EXPECT_EQ(picker->option(AppLanguage::ar)->label(), "العربية");
    EXPECT_EQ(picker->option(AppLanguage::en)->label(), "English");
    EXPECT_EQ(picker->option(AppLanguage::ar)->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(picker->option(AppLanguage::en)->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(picker->option(AppLanguage::he)->isChecked());
    EXPECT_EQ(picker->option(AppLanguage::he)->width(), picker->option(AppLanguage::en)->width());
    // In a right-to-left interface the first option, Hebrew, stands at the right.
    EXPECT_GT(picker->option(AppLanguage::he)->x(), picker->option(AppLanguage::en)->x());
    // The picker is not clicked here: the checked option must follow the language scope on its
    // own.
    scope("en");
    EXPECT_EQ(picker->current(), AppLanguage::en);
    EXPECT_TRUE(picker->option(AppLanguage::en)->isChecked());
    EXPECT_FALSE(picker->option(AppLanguage::he)->isChecked());
}

} // namespace
} // namespace kivoru
