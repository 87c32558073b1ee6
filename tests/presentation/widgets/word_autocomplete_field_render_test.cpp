// Renders the word field with its list open and saves the pictures in "word_completion" beside
// the test program, for a person to look at: Hebrew, Arabic and English catalogue words under
// a field in each interface language. The check is the one the pictures show at a glance:
// every row stands in its own word's direction, whatever the interface's.

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/word_autocomplete_field.h"
#include "support/event_loop.h"
#include "support/scripted_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::catalogueEntry;
using test::processPendingEvents;
using test::waitUntil;

// The middle of the dark (text) pixels of `box`, or -1 without any.
double inkCentre(const QImage &image, const QRect &box)
{
    double sum = 0;
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110) {
                sum += x;
                ++count;
            }
    return count ? sum / count : -1;
}

TEST(WordAutocompleteFieldRenderTest, TheOpenListShowsEachWordInItsOwnDirection)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/word_completion");
    QDir().mkpath(directory);
    const QString query = QStringLiteral("ba");
    struct Row {
        QString word;
        bool rightToLeft;
    };
    const Row rows[] = {
        {QString::fromUtf8("בננה"), true},
        {QStringLiteral("banana"), false},
        {QString::fromUtf8("موز وفواكه"), true},
        {QString::fromUtf8("בית ספר"), true},
        {QStringLiteral("ball"), false},
        {QString::fromUtf8("بطاطا"), true},
        {QStringLiteral("bathroom sink tap"), false},
    };
    for (const char *locale : {"he", "ar", "en"}) {
        auto catalogue = std::make_shared<test::ScriptedCatalogue>();
        std::vector<ImageSuggestion> answer;
        const char *categories[] = {"noun", "verb", "adjective", "person", "emotion", "functionWord", "unknown"};
        for (std::size_t i = 0; i < std::size(rows); ++i)
            answer.push_back(catalogueEntry(rows[i].word, QString::fromLatin1(categories[i])));
        catalogue->answers[query] = answer;

        QWidget window;
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(QString::fromLatin1(locale)));
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *field = new WordAutocompleteField(catalogue, {.hintText = QStringLiteral("word")});
        layout->addWidget(field);
        layout->addStretch(1);
        window.resize(420, 420);
        window.show();
        processPendingEvents();
        field->lineEdit()->setFocus();
        field->setText(query);
        ASSERT_TRUE(waitUntil([&] { return field->suggestionList() && field->suggestionList()->isVisible(); }))
            << locale;
        processPendingEvents();

        const QImage image = window.grab().toImage();
        const QString path = QStringLiteral("%1/open_list_%2.png").arg(directory, QString::fromLatin1(locale));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("word completion: %s\n", qPrintable(path));

        WordSuggestionList *list = field->suggestionList();
        EXPECT_FALSE(field->listIsAbove()) << locale;
        EXPECT_GE(list->geometry().top(), field->geometry().bottom()) << locale;
        auto *view = list->findChild<QListWidget *>();
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < int(std::size(rows)); ++i) {
            QRect box = view->visualItemRect(view->item(i));
            if (!view->viewport()->rect().contains(box))
                continue; // scrolled out of the 220 px
            box.moveTopLeft(view->viewport()->mapTo(&window, box.topLeft()));
            const double centre = inkCentre(image, box);
            ASSERT_GE(centre, 0) << locale << " row " << i;
            const bool atRight = centre > box.center().x();
            EXPECT_EQ(atRight, rows[i].rightToLeft) << locale << " row " << i;
        }
    }
}

} // namespace
} // namespace kivoru
