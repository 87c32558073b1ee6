#include "presentation/home/patient_multi_select_sheet.h"

#include "data/providers/session_providers.h"
#include "presentation/theme/localization_scope.h"
#include "support/event_loop.h"
#include "support/held_calls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

Patient patient(const QString &id, const QString &email, bool builtin = false)
{
    return Patient{.recipientId = id, .recipientEmail = email, .isBuiltin = builtin};
}

// The chooser over a patient list that the test answers: held until released, then failing or
// giving `listed`.
class PatientSheetTest : public testing::Test {
protected:
    void open()
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            patientsProvider.overrideWith([this](Ref &) -> QCoro::Task<std::vector<Patient>> {
                co_await held.pass();
                if (failing)
                    throw std::runtime_error("offline");
                co_return listed;
            }),
        });
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        sheet = new PatientMultiSelectSheet(*container, &window);
        QObject::connect(sheet, &PatientMultiSelectSheet::sendRequested,
                         [this](const std::vector<Patient> &ticked) { sent.push_back(ticked); });
        window.show();
        processPendingEvents();
    }
    void finishLoading()
    {
        held.release();
        ASSERT_TRUE(waitUntil([&] { return sheet->state() != PatientMultiSelectSheet::State::loading; }));
        processPendingEvents();
    }

    test::HeldCalls held;
    bool failing = false;
    std::vector<Patient> listed;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    PatientMultiSelectSheet *sheet = nullptr;
    std::vector<std::vector<Patient>> sent;
};

// Loading, a failed list and a list of only built-in patients each say so, with nothing to send.
TEST_F(PatientSheetTest, EachStateOfTheListSaysWhatItIs)
{
    struct Case {
        const char *name;
        bool failing;
        std::vector<Patient> listed;
        PatientMultiSelectSheet::State state;
        QString message;
    };
    const Case cases[] = {
        {"failed",
         true,
         {},
         PatientMultiSelectSheet::State::failed,
         QStringLiteral("The patient list can't be loaded right now")},
        {"only built-in",
         false,
         {patient(QStringLiteral("builtin-he"), QString(), true)},
         PatientMultiSelectSheet::State::empty,
         QStringLiteral("No patients have granted you permission")},
        {"nobody",
         false,
         {},
         PatientMultiSelectSheet::State::empty,
         QStringLiteral("No patients have granted you permission")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete sheet;
        held.holding = true;
        failing = c.failing;
        listed = c.listed;
        open();
        EXPECT_EQ(sheet->state(), PatientMultiSelectSheet::State::loading);
        EXPECT_EQ(sheet->sendButton(), nullptr);
        finishLoading();
        EXPECT_EQ(sheet->state(), c.state);
        ASSERT_TRUE(sheet->messageLabel());
        EXPECT_EQ(sheet->messageLabel()->text(), c.message);
        EXPECT_EQ(sheet->sendButton(), nullptr);
        EXPECT_TRUE(sheet->rows().empty());
    }
}

TEST_F(PatientSheetTest, TickedPatientsAreSentInListOrderAndSendWaitsForOne)
{
    listed = {patient(QStringLiteral("r1"), QStringLiteral("noa@example.org")),
              patient(QStringLiteral("builtin-ar"), QString(), true), patient(QStringLiteral("r2"), QString()),
              patient(QStringLiteral("r3"), QStringLiteral("dana@example.org"))};
    open();
    finishLoading();
    ASSERT_EQ(sheet->state(), PatientMultiSelectSheet::State::choosing);
    ASSERT_EQ(sheet->rows().size(), 3u) << "the built-in patient is not offered";
    EXPECT_EQ(sheet->rows()[0]->text(), QStringLiteral("noa@example.org"));
    EXPECT_EQ(sheet->rows()[0]->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(sheet->rows()[1]->text(), QStringLiteral("Patient"));

    QPushButton *send = sheet->sendButton();
    EXPECT_EQ(send->text(), QStringLiteral("Send (0)"));
    EXPECT_FALSE(send->isEnabled());

    sheet->rows()[2]->setChecked(true);
    sheet->rows()[0]->setChecked(true);
    EXPECT_EQ(send->text(), QStringLiteral("Send (2)"));
    EXPECT_TRUE(send->isEnabled());
    send->click();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 2u);
    EXPECT_EQ(sent[0][0].recipientId, QStringLiteral("r1"));
    EXPECT_EQ(sent[0][1].recipientId, QStringLiteral("r3"));
}

TEST_F(PatientSheetTest, SelectAllTicksEveryoneAndThenUnticksEveryone)
{
    listed = {patient(QStringLiteral("r1"), QStringLiteral("a@example.org")),
              patient(QStringLiteral("r2"), QStringLiteral("b@example.org"))};
    open();
    finishLoading();
    QPushButton *all = sheet->selectAllButton();
    EXPECT_EQ(all->text(), QStringLiteral("Select all"));
    sheet->rows()[1]->setChecked(true);
    all->click();
    EXPECT_TRUE(sheet->rows()[0]->isChecked() && sheet->rows()[1]->isChecked());
    EXPECT_EQ(all->text(), QStringLiteral("Deselect all"));
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Send (2)"));
    all->click();
    EXPECT_FALSE(sheet->rows()[0]->isChecked() || sheet->rows()[1]->isChecked());
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
}

// A list that loads again keeps the ticks of the patients still in it, wherever they now stand.
TEST_F(PatientSheetTest, TicksSurviveAReloadOfTheList)
{
    listed = {patient(QStringLiteral("r1"), QStringLiteral("a@example.org")),
              patient(QStringLiteral("r2"), QStringLiteral("b@example.org")),
              patient(QStringLiteral("r3"), QStringLiteral("c@example.org"))};
    open();
    finishLoading();
    sheet->rows()[1]->setChecked(true);
    sheet->rows()[2]->setChecked(true);

    listed = {patient(QStringLiteral("r4"), QStringLiteral("d@example.org")),
              patient(QStringLiteral("r2"), QStringLiteral("b@example.org")),
              patient(QStringLiteral("r1"), QStringLiteral("a@example.org"))};
    container->invalidate(patientsProvider);
    ASSERT_TRUE(waitUntil([&] { return !sheet->offered().empty() && sheet->offered()[0].recipientId == u"r4"; }));
    processPendingEvents();
    ASSERT_EQ(sheet->rows().size(), 3u);
    EXPECT_FALSE(sheet->rows()[0]->isChecked());
    EXPECT_TRUE(sheet->rows()[1]->isChecked());
    EXPECT_FALSE(sheet->rows()[2]->isChecked());
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Send (1)"));
}

} // namespace
} // namespace kivoru
