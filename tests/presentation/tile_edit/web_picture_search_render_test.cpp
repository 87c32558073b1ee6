// Renders the web picture search of the tile editor and saves the pictures in
// "web_picture_search" beside the test program, for a person to look at: a page of hits whose
// thumbnails a local server gives (one of them the tile's picture), a failure and a search
// that found nothing, in Hebrew, Arabic and English. The checks are those the pictures show at
// a glance: the hits run in the reading direction and show their thumbnails.

#include "presentation/theme/app_style.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "presentation/tile_edit/web_picture_search.h"
#include "support/application_state_guard.h"
#include "support/fake_http_server.h"
#include "voice_recording_fixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::ScriptedPictureBackend;
using test::waitUntil;

// The colour of hit n's thumbnail.
QColor thumbnailColor(int n)
{
    return QColor::fromHsv((n * 45) % 360, 150, 220);
}

std::string thumbnailPng(int n)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(thumbnailColor(n));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class WebPictureSearchRender : public test::VoiceRecordingFixture, public testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        VoiceRecordingFixture::SetUp();
        // "/api/images/thumb/p<n>": a plain picture of hit n's colour; anything else is missing.
        server.route("GET", "/api/images/thumb/p([0-9]+)", [](const httplib::Request &request, httplib::Response &out) {
            const std::string &path = request.path;
            out.set_content(thumbnailPng(std::stoi(path.substr(path.rfind('p') + 1))), "image/png");
        });
        previousBackend = qgetenv("KIVORU_BACKEND_URL");
        qputenv("KIVORU_BACKEND_URL", (server.baseUrl().toString() + QStringLiteral("/api")).toUtf8());
    }
    void TearDown() override
    {
        delete choice;
        processPendingEvents();
        if (previousBackend.isEmpty())
            qunsetenv("KIVORU_BACKEND_URL");
        else
            qputenv("KIVORU_BACKEND_URL", previousBackend);
        VoiceRecordingFixture::TearDown();
    }

    WebPictureSearch *open(const QString &word, const ContentPanelInputs &inputs)
    {
        delete choice;
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(QString::fromLatin1(GetParam())));
        window.setAutoFillBackground(true);
        choice = new PictureChoiceSection(container, inputs, word, word);
        auto *column = static_cast<QVBoxLayout *>(window.layout());
        if (column->count() == 0)
            column->addStretch(1);
        column->insertWidget(0, choice);
        window.resize(460, 720);
        window.show();
        processPendingEvents();
        choice->selectChip(ImageChip::web);
        processPendingEvents();
        return choice->webSearch();
    }
    QImage save(const QString &name)
    {
        processPendingEvents();
        const QImage image = window.grab().toImage();
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/web_picture_search");
        QDir().mkpath(directory);
        const QString path = QStringLiteral("%1/%2_%3.png").arg(directory, name, QString::fromLatin1(GetParam()));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("web picture search: %s\n", qPrintable(path));
        return image;
    }

    test::FakeHttpServer server;
    QByteArray previousBackend;
    QPointer<PictureChoiceSection> choice;
};

TEST_P(WebPictureSearchRender, ResultsAFailureAndNothingFound)
{
    const bool rightToLeft = QString::fromLatin1(GetParam()) != QStringLiteral("en");
    test::ApplicationStateGuard restore;
    QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    // A tile that shows hit 2 already, and a page of eight hits.
    ContentPanelInputs inputs;
    inputs.tileId = QStringLiteral("tile-7");
    inputs.imageSource = ImageSource::pixabay;
    inputs.imagePath = QStringLiteral("pixabay://p2");
    inputs.isEditing = true;
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(8)};
    // The first "Web" chip searches the word.
    WebPictureSearch *web = open(QStringLiteral("flower"), inputs);
    ASSERT_TRUE(waitUntil([&] {
        processPendingEvents();
        const std::vector<WebResultCell *> cells = web->cells();
        return cells.size() == 8 && std::all_of(cells.begin(), cells.end(), [](WebResultCell *cell) {
                   const QImage shot = cell->grab().toImage();
                   return QColor(shot.pixel(shot.width() / 2, shot.height() / 2)) != QColor(Qt::white) &&
                          !cell->isBroken() && shot.pixel(shot.width() / 2, shot.height() / 2) != 0;
               });
    }));
    const QImage results = save(QStringLiteral("results"));
    const std::vector<WebResultCell *> cells = web->cells();
    // The hits run in the reading direction; the tile's own is marked.
    EXPECT_EQ(cells[0]->x() > cells[1]->x(), rightToLeft);
    EXPECT_TRUE(cells[1]->isCurrent());
    const QPoint centre = cells[3]->mapTo(&window, cells[3]->rect().center());
    const QColor shown(results.pixel(centre));
    const QColor expected = thumbnailColor(4);
    EXPECT_LT(std::abs(shown.hue() - expected.hue()), 6) << "hit 4 shows its own thumbnail";

    pictureBackend->searchAnswers = {ScriptedPictureBackend::refusal(429, Json{{"retry_after", 12}})};
    web->searchButton()->click();
    processPendingEvents();
    save(QStringLiteral("failure"));
    EXPECT_FALSE(web->failureLabel()->isHidden());

    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(0)};
    web->queryField()->setText(QStringLiteral("zzz"));
    web->searchButton()->click();
    processPendingEvents();
    save(QStringLiteral("nothing_found"));
    EXPECT_FALSE(web->emptyLabel()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Languages, WebPictureSearchRender, testing::Values("he", "ar", "en"));

} // namespace
} // namespace kivoru
