/*
 * Walks the sign-in screens through their states on a real router and window, with scripted
 * service answers, and stores a picture of each state. Each step brings a screen into a state by
 * typing, clicking or changing route, then calls save(), which lets the layout settle, checks the
 * page for clipped content and writes the image. One test does this for the three languages,
 * another for a small window.
 */
#include "presentation/auth/auth_screen_fixture.h"

#include "domain/services/api_exceptions.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <cstdio>
#include <string>

namespace kivoru {
namespace {

using test::AuthScreenFixture;
using test::processPendingEvents;

// Renders every sign-in screen in the three languages and saves the pictures in
// "auth_screens" beside the test program, for a person to look at. The checks are those a
// picture shows at a glance: nothing cut off, the card within the window.
class AuthScreensRender : public AuthScreenFixture {
protected:
    // Called once the screen is in the wanted state. The checks run before the picture is taken
    // but do not stop the function, so a clipped screen is still saved and can be looked at. Only
    // a missing page ends it early.
    void save(const char *name, AppLanguage language)
    {
        // A change climbs the nested layouts one level per pass of the event loop.
        for (int pass = 0; pass < 12; ++pass)
            processPendingEvents();
        QWidget *page = router->currentPage();
        ASSERT_TRUE(page);
        expectNothingCutOff(page, name);
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/auth_screens");
        QDir().mkpath(directory);
        // Passing the three values in one arg() call fills the places in a single pass, so a
        // percent sign in the directory is not taken for another placeholder.
        const QString path =
            QStringLiteral("%1/%2_%3.png").arg(directory, QString::fromUtf8(name), appLanguageCode(language));
        const QImage image = window->grab().toImage();
        // grab() yields device pixels, so the sizes agree at a device pixel ratio of 1.
        EXPECT_EQ(image.size(), window->size());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("auth screen: %s\n", qPrintable(path));
    }

    static void expectNothingCutOff(QWidget *page, const char *name)
    {
        const QRect pageRect = page->rect();
        // Labels that are hidden, empty or show a picture have no text to clip. A wrapping label
        // can be cut off in height at its given width, a single-line one only in width, so each is
        // measured in its own way.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            const QString what = label->objectName() + QStringLiteral(" \"") + label->text() + u'"';
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << ' ' << what.toStdString();
            else
                EXPECT_GE(label->width(), label->sizeHint().width()) << name << ' ' << what.toStdString();
        }
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            // An icon-only tool button may carry text that it never draws, so its width says
            // nothing about clipping.
            const auto *tool = qobject_cast<QToolButton *>(button);
            if (!button->isVisible() || button->text().isEmpty() ||
                (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                continue;
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_GE(button->width(), needed) << name << ' ' << button->text().toStdString();
        }
        // Only the horizontal position is checked, since the page may scroll vertically.
        // QRect::right() is inclusive, hence the extra 1: a viewport 420 wide has right() 419, and
        // a card may end at 420.
        if (auto *frame = page->findChild<AuthScaffold *>()) {
            QWidget *card = frame->card();
            EXPECT_LE(card->width(), AuthScaffold::maxCardWidth) << name;
            const QRect visible = frame->scrollArea()->viewport()->rect();
            const QPoint topLeft = card->mapTo(frame->scrollArea()->viewport(), QPoint(0, 0));
            EXPECT_GE(topLeft.x(), visible.left()) << name;
            EXPECT_LE(topLeft.x() + card->width(), visible.right() + 1) << name;
            EXPECT_TRUE(pageRect.contains(frame->geometry())) << name;
        }
    }
};

// Adds the language parameter in a subclass, so that the plain fixture stays usable with TEST_F
// for the small window.
class AuthScreensRenderInLanguage : public AuthScreensRender, public ::testing::WithParamInterface<AppLanguage> {};

TEST_P(AuthScreensRenderInLanguage, EveryScreenAndState)
{
    const AppLanguage language = GetParam();
    start(language, QStringLiteral("/login"));
    save("login", language);

    auto *login = page<LoginScreen>();
    auth->loginFailure = std::make_exception_ptr(ApiException(401, QStringLiteral("Incorrect email or password")));
    // Both entries are refused by the fields: "dana" has no at sign and "123" is shorter than six
    // characters.
    type(login->emailField()->lineEdit(), QStringLiteral("dana"));
    type(login->passwordField()->lineEdit(), QStringLiteral("123"));
    click(login->signInButton());
    save("login_invalid", language);
    type(login->emailField()->lineEdit(), QStringLiteral("dana@example.org"));
    type(login->passwordField()->lineEdit(), QStringLiteral("secret1"));
    click(login->signInButton());
    save("login_error", language);
    auth->loginFailure = std::make_exception_ptr(ApiException(404, QStringLiteral("No account found for this email")));
    click(login->signInButton());
    save("login_unknown_email", language);
    // Holding the call keeps the sign-in unanswered, so the loading state stays up long enough to
    // be drawn.
    auth->held.holding = true;
    click(login->signInButton());
    save("login_loading", language);
    auth->held.release();

    // The address comes in through the query, with %40 for the at sign, so only the password is
    // typed below. The page is fetched anew after each route change because the earlier pointer
    // belongs to the screen just left.
    go(QStringLiteral("/register?email=dana%40example.org"));
    save("register", language);
    auto *registration = page<RegisterScreen>();
    type(registration->passwordField()->lineEdit(), QStringLiteral("secret1"));
    click(registration->primaryButton());
    save("register_sent", language);

    go(QStringLiteral("/forgot-password"));
    save("forgot_password", language);
    click(page<ForgotPasswordScreen>()->primaryButton());
    save("forgot_password_invalid", language);
    type(page<ForgotPasswordScreen>()->emailField()->lineEdit(), QStringLiteral("dana@example.org"));
    click(page<ForgotPasswordScreen>()->primaryButton());
    save("forgot_password_sent", language);

    // Set before the route changes, so the page finds the status already in place when it is
    // built.
    container->read(appVersionStatusProvider.notifier())
        ->setState(AppVersionStatus{QStringLiteral("update_required"), QStringLiteral("https://example.org"),
                                    QStringLiteral("3.2.0")});
    go(QStringLiteral("/update-required"));
    save("update_required", language);
}

INSTANTIATE_TEST_SUITE_P(Languages, AuthScreensRenderInLanguage,
                         ::testing::Values(AppLanguage::he, AppLanguage::ar, AppLanguage::en),
                         [](const auto &info) { return appLanguageCode(info.param).toStdString(); });

// A small window: the card narrows and the page scrolls instead of cutting anything off.
TEST_F(AuthScreensRender, ASmallWindowScrolls)
{
    start(AppLanguage::he, QStringLiteral("/login"));
    // start() sizes the window to 1024 by 800, so the small size has to be set afterwards, and
    // events must run before the scroll bars are read.
    window->resize(420, 520);
    processPendingEvents();
    auto *login = page<LoginScreen>();
    EXPECT_TRUE(login->scaffold()->scrollArea()->verticalScrollBar()->isVisible());
    EXPECT_EQ(login->scaffold()->scrollArea()->horizontalScrollBar()->isVisible(), false);
    save("login_small", AppLanguage::he);
}

} // namespace
} // namespace kivoru
