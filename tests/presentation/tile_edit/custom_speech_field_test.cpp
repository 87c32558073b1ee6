// The field of a tile's custom speech: what each edit reports, and the direction it runs in.

#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/custom_speech_field.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kivoru {
namespace {

using test::processPendingEvents;

// Types `text` key by key. QTest::keyClicks takes Latin-1 only; Hebrew and Arabic keys come as
// key events that carry their text.
void typeText(QWidget *widget, const QString &text)
{
    // The key code is unknown on purpose, so the character reaches the field only through the
    // event's text. sendEvent delivers at once, without the window system, and the edit is done
    // when the call returns. Each QChar is one key, which suits these texts because none of their
    // letters needs two.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

class CustomSpeechFieldTest : public testing::Test {
protected:
    // A field in a scope of `language` holding `text`, with every report recorded.
    CustomSpeechField &open(const char *language, const QString &text = QString())
    {
        // The scope is set before the field exists, so the field already finds the language and
        // direction around it when it is built.
        setLocalizationScope(&window, QLocale(QString::fromLatin1(language)));
        // The new field is built before the old one is deleted, so both are children of the window
        // for a moment. Deleting the old one takes it out of the window and its layout.
        field = std::make_unique<CustomSpeechField>(text, &window);
        window.layout()->addWidget(field.get());
        reports.clear();
        // With the field itself as context, the connection ends when the next call to `open`
        // replaces the field.
        QObject::connect(field.get(), &CustomSpeechField::soundChanged, field.get(),
                         [this](const QString &path, SoundSource source) { reports.emplace_back(path, source); });
        window.show();
        processPendingEvents();
        return *field;
    }
    // Replaces the text as the person would: select everything, then type.
    void retype(const QString &text)
    {
        field->setFocus();
        field->selectAll();
        // An empty text has no keys to send, so Backspace on the selection does the clearing. For
        // other texts the first key replaces the selection.
        if (text.isEmpty())
            QTest::keyClick(field.get(), Qt::Key_Backspace);
        else
            typeText(field.get(), text);
    }

    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    // Declared after the window and so destroyed before it. The field leaves its parent on the
    // way, and the window does not delete it a second time.
    std::unique_ptr<CustomSpeechField> field;
    std::vector<std::pair<QString, SoundSource>> reports;
};

TEST_F(CustomSpeechFieldTest, EachEditSendsTheTrimmedTextAsCustomSpeech)
{
    struct Case {
        const char *name;
        QString typed;
        QString sent;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("good morning"), QStringLiteral("good morning")},
        {"spaces at both ends", QStringLiteral("  good morning  "), QStringLiteral("good morning")},
        {"Hebrew", QStringLiteral(" בוקר טוב "), QStringLiteral("בוקר טוב")},
        {"only spaces", QStringLiteral("   "), QString()},
        {"cleared", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "before" makes each row a real edit, including the cleared one, which
        // would otherwise have nothing to delete and nothing to report.
        open("en", QStringLiteral("before"));
        retype(c.typed);
        ASSERT_FALSE(reports.empty());
        // Typing reports once per key, so only the last report holds the whole text. The field
        // must keep its spaces: if the trimmed text were written back, the space after "good"
        // would vanish before "morning" was typed.
        EXPECT_EQ(reports.back(), std::make_pair(c.sent, SoundSource::custom));
        EXPECT_EQ(field->text(), c.typed) << "the field keeps what was typed";
    }
}

TEST_F(CustomSpeechFieldTest, TextSetByTheOwnerIsNotReported)
{
    open("en", QStringLiteral("hello"));
    // Only a person's edits are reported, so an owner can write a value back without setting off
    // another change.
    field->setText(QStringLiteral("other"));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Type the text to be spoken..."));
}

TEST_F(CustomSpeechFieldTest, RunsInTheDirectionOfItsTextsScript)
{
    struct Case {
        const char *name;
        const char *language;
        QString text;
        Qt::LayoutDirection direction;
    };
    // The first three rows set script against scope, so the text has to win. Empty text has no
    // script, and neither do spaces, so those rows expect the direction of the scope.
    const Case cases[] = {
        {"Hebrew in an English scope", "en", QStringLiteral("שלום"), Qt::RightToLeft},
        {"Arabic in an English scope", "en", QStringLiteral("مرحبا"), Qt::RightToLeft},
        {"English in a Hebrew scope", "he", QStringLiteral("hello"), Qt::LeftToRight},
        {"empty in a Hebrew scope", "he", QString(), Qt::RightToLeft},
        {"spaces in an English scope", "en", QStringLiteral("  "), Qt::LeftToRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.language, QStringLiteral("x"));
        retype(c.text);
        EXPECT_EQ(field->layoutDirection(), c.direction);
    }
    // Emptied after Hebrew, the field follows its surroundings again.
    open("en", QStringLiteral("שלום"));
    // Nothing was typed yet: the direction is already right for the text given at construction.
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);
    retype(QString());
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
}

} // namespace
} // namespace kivoru
