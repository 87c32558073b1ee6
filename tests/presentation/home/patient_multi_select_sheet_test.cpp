/*
 * These tests run the patient chooser against a list they control. The fixture overrides
 * patientsProvider with a coroutine that waits at a gate, open() puts the sheet in a window, and
 * finishLoading() lifts the gate and waits for the sheet to leave its loading state. Tests then
 * tick rows by mouse or by id and read back the selection, the button text and what sendRequested
 * handed out. finishLoading() has to come after open(), because it reads the sheet that open()
 * creates.
 */
#include "presentation/home/patient_multi_select_sheet.h"

#include "data/providers/session_providers.h"
#include "presentation/theme/localization_scope.h"
#include "support/event_loop.h"
#include "support/held_calls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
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
        // The lambda reads the fixture's fields through `this` after the gate, so a test can
        // assign a new `listed` and the provider's next run picks it up.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            patientsProvider.overrideWith([this](Ref &) -> QCoro::Task<std::vector<Patient>> {
                co_await held.pass();
                if (failing)
                    throw std::runtime_error("offline");
                co_return listed;
            }),
        });
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        // The window is the sheet's Qt parent and deletes it, so the fixture keeps a plain
        // pointer. The container is declared before the window and therefore destroyed after it,
        // which keeps it alive as long as the sheet.
        sheet = new PatientMultiSelectSheet(*container, &window);
        QObject::connect(sheet, &PatientMultiSelectSheet::sendRequested,
                         [this](const std::vector<Patient> &ticked) { sent.push_back(ticked); });
        window.show();
        processPendingEvents();
    }
    void finishLoading()
    {
        held.release();
        // An ASSERT in a helper ends only the helper, not the test that called it, so a test that
        // depends on the loaded state asserts it again.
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

TEST_F(PatientSheetTest, TickedPatientsAreSentInListOrderWhateverTheOrderOfTicking)
{
    listed = {patient(QStringLiteral("r1"), QStringLiteral("noa@example.org")),
              patient(QStringLiteral("builtin-ar"), QString(), true), patient(QStringLiteral("r2"), QString()),
              patient(QStringLiteral("r3"), QStringLiteral("dana@example.org"))};
    open();
    finishLoading();
    ASSERT_EQ(sheet->state(), PatientMultiSelectSheet::State::choosing);
    ASSERT_EQ(sheet->rows().size(), 3u) << "the built-in patient is not offered";
    EXPECT_EQ(sheet->rows()[0]->title(), QStringLiteral("noa@example.org"));
    EXPECT_EQ(sheet->rows()[1]->title(), QStringLiteral("Patient"));
    EXPECT_TRUE(sheet->rows()[2]->findChild<QLabel *>(QStringLiteral("patient-avatar")));

    // Ticked last one first: still handed out in list order.
    QTest::mouseClick(sheet->rows()[2]->checkBox(), Qt::LeftButton);
    QTest::mouseClick(sheet->rows()[0], Qt::LeftButton);
    // selectedIds() keeps the order of ticking, r3 then r1. The sorting into list order shows only
    // in what is sent, r1 then r3.
    EXPECT_EQ(sheet->selectedIds(), (QStringList{QStringLiteral("r3"), QStringLiteral("r1")}));
    QPushButton *send = sheet->confirmButton();
    EXPECT_EQ(send->text(), QStringLiteral("Send (2)"));
    send->click();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 2u);
    EXPECT_EQ(sent[0][0].recipientId, QStringLiteral("r1"));
    EXPECT_EQ(sent[0][1].recipientId, QStringLiteral("r3"));
}

// A list that loads again keeps the ticks of the patients still in it, wherever they now stand.
TEST_F(PatientSheetTest, TicksSurviveAReloadOfTheList)
{
    listed = {patient(QStringLiteral("r1"), QStringLiteral("a@example.org")),
              patient(QStringLiteral("r2"), QStringLiteral("b@example.org")),
              patient(QStringLiteral("r3"), QStringLiteral("c@example.org"))};
    open();
    finishLoading();
    sheet->toggle(QStringLiteral("r2"));
    sheet->toggle(QStringLiteral("r3"));

    // r3 is gone, r4 is new and r1 has moved from first to last, so a tick remembered by row
    // position would land on the wrong patient.
    listed = {patient(QStringLiteral("r4"), QStringLiteral("d@example.org")),
              patient(QStringLiteral("r2"), QStringLiteral("b@example.org")),
              patient(QStringLiteral("r1"), QStringLiteral("a@example.org"))};
    container->invalidate(patientsProvider);
    // The wait is for the new first id, not for a state, since the old list can still be on show
    // just after invalidate(). The empty check guards the index.
    ASSERT_TRUE(waitUntil([&] { return !sheet->offered().empty() && sheet->offered()[0].recipientId == u"r4"; }));
    processPendingEvents();
    ASSERT_EQ(sheet->rows().size(), 3u);
    EXPECT_FALSE(sheet->rows()[0]->checkBox()->isChecked());
    EXPECT_TRUE(sheet->rows()[1]->checkBox()->isChecked());
    EXPECT_FALSE(sheet->rows()[2]->checkBox()->isChecked());
    // Two were ticked before the reload. r3 left the list and so left the selection too, which
    // brings the button from 2 down to 1.
    EXPECT_EQ(sheet->selectedIds(), QStringList{QStringLiteral("r2")});
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Send (1)"));
}

} // namespace
} // namespace kivoru
