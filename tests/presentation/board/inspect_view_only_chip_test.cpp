/*
 * Checks what the chip does when a person copies an inspected board to their own: it asks for
 * confirmation, calls the API client, shows a message and starts a sync if something was copied.
 * The client, the sync service and the confirmation are replaced by scripted ones. Each run builds
 * a new window and chip, calls copyToSelf, and then processes pending events, since the copy is a
 * coroutine whose outcome is read only after that.
 */
#include "presentation/board/inspect_view_only_chip.h"

#include "core/json.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "domain/services/api_exceptions.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/snack_bar.h"
#include "support/event_loop.h"
#include "support/fake_board_sync_service.h"
#include "support/fake_kivoru_api_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kivoru {
namespace {

// Answers the copy with what the test scripts: a list of results, or a failure.
class CopyingApiClient : public test::UnreachableApiClient {
public:
    // Must be set before a confirmed copy. It may throw, and the exception then leaves through the
    // task like a failed request.
    std::function<std::vector<Json>()> answer;
    int copies = 0;

    QCoro::Task<std::vector<Json>> adminCopyBoardsToSelf(std::vector<QString>) override
    {
        // Counted before the answer, so a copy that fails is counted too.
        ++copies;
        co_return answer();
    }
};

class InspectViewOnlyChipTest : public testing::Test {
protected:
    // The chip of board "b", confirmed with `confirmAnswer`, shown in an English window.
    InspectViewOnlyChip &chipConfirming(std::optional<bool> confirmAnswer)
    {
        // Replacing the window deletes the previous one together with its chip, so a chip
        // reference from an earlier call must not be used again.
        window = std::make_unique<QWidget>();
        setLocalizationScope(window.get(), QLocale(QStringLiteral("en")));
        chip = new InspectViewOnlyChip(
            container, QStringLiteral("b"), QStringLiteral("Board b"),
            [confirmAnswer](QWidget *, QString) -> QCoro::Task<std::optional<bool>> { co_return confirmAnswer; },
            window.get());
        window->resize(400, 300);
        window->show();
        test::processPendingEvents();
        return *chip;
    }
    QString shownMessage() const
    {
        // With no snack bar the result is an empty string, which the tests read as "nothing was
        // said".
        const SnackBar *bar = SnackBar::current(chip);
        return bar ? bar->message() : QString();
    }

    std::shared_ptr<CopyingApiClient> client = std::make_shared<CopyingApiClient>();
    std::shared_ptr<test::FakeBoardSyncService> sync = std::make_shared<test::FakeBoardSyncService>();
    // Declared after the client and the sync service, which its overrides use, and before the
    // window, so the chip is destroyed while the container still exists.
    ProviderContainer container{{
        kivoruApiClientProvider.overrideWithValue(std::shared_ptr<KivoruApiClient>(client)),
        boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
    }};
    std::unique_ptr<QWidget> window;
    InspectViewOnlyChip *chip = nullptr;
};

TEST_F(InspectViewOnlyChipTest, TheCopySaysHowItEndedAndSyncsOnlyWhenSomethingWasCopied)
{
    const AppLocalizations &texts = l10nFor(AppLanguage::en);
    // Adds one skipped board to the n copied ones. The list is therefore never empty, and the
    // message has to count statuses: copied(1) returns two results but reports 1.
    const auto copied = [](int n) {
        return [n] {
            std::vector<Json> result;
            for (int i = 0; i < n; ++i)
                result.push_back(Json{{"status", "copied"}});
            result.push_back(Json{{"status", "skipped"}});
            return result;
        };
    };
    struct Case {
        const char *name;
        std::function<std::vector<Json>()> answer;
        QString message;
        int syncs;
    };
    // A copy that copied nothing is no failure: it reports 0 and starts no sync. The three
    // exceptions end in the same failure message.
    const Case cases[] = {
        {"one copied", copied(1), texts.boardsCopiedToMine(1), 1},
        {"none copied", copied(0), texts.boardsCopiedToMine(0), 0},
        {"offline", []() -> std::vector<Json> { throw OfflineException(QStringLiteral("no route")); },
         texts.boardCopyFailed(), 0},
        {"refused", []() -> std::vector<Json> { throw ApiException(403, QStringLiteral("not an administrator")); },
         texts.boardCopyFailed(), 0},
        {"unexpected failure", []() -> std::vector<Json> { throw std::runtime_error("socket closed"); },
         texts.boardCopyFailed(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes live through the whole loop, so the sync count starts again for each case.
        sync->started = 0;
        client->answer = c.answer;
        chipConfirming(true).copyToSelf();
        test::processPendingEvents();
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_EQ(sync->started, c.syncs);
        EXPECT_FALSE(chip->copying()) << "the copy button is back after every ending";
    }
}

TEST_F(InspectViewOnlyChipTest, NothingIsCopiedUnlessThePersonConfirms)
{
    // False is a refusal, and an empty optional is a question closed without an answer. Both must
    // stop before the client is called.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        chipConfirming(answer).copyToSelf();
        test::processPendingEvents();
        EXPECT_EQ(client->copies, 0);
        EXPECT_FALSE(chip->copying());
        EXPECT_TRUE(shownMessage().isEmpty());
    }
}

} // namespace
} // namespace kivoru
