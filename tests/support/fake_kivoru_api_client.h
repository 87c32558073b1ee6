/*
 * Gives each backend call a default that fails, so a test's own client overrides just what its
 * scenario needs and an unexpected call shows up by name. The calls that return a task go through
 * failing, which puts the exception into the task, while the line stream reports the same
 * exception through its sink. Token storage and the refresh callback are the working exceptions:
 * they hold real state, and tryRefresh runs whatever callback was installed last.
 */
#pragma once

// The base of the tests' backend clients: a backend that is out of reach, so every call a test
// does not script fails with OfflineException naming the call. Tests override the calls they
// script.
#include "domain/services/api_exceptions.h"
#include "domain/services/kivoru_api_client.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kivoru::test {

class UnreachableApiClient : public KivoruApiClient {
public:
    // One store for the life of the client: tokenStore() hands out this same pointer, so tokens a
    // test puts in here are what the code under test reads.
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    std::function<QCoro::Task<bool>()> refreshCallback;

    std::shared_ptr<TokenStore> tokenStore() const override { return tokens; }
    void setRefreshCallback(std::function<QCoro::Task<bool>()> callback) override
    {
        // Replaces any earlier callback; installing an empty function makes tryRefresh answer
        // false again.
        refreshCallback = std::move(callback);
    }
    // Runs the installed callback (each call its own run); false without one.
    QCoro::Task<bool> tryRefresh() override
    {
        if (!refreshCallback)
            co_return false;
        // A local copy keeps the callable alive until the run ends. If the callback is a coroutine
        // lambda, its captures live in the callable and not in the coroutine's frame, so a
        // setRefreshCallback during the wait would otherwise destroy what the suspended run still
        // uses.
        const std::function<QCoro::Task<bool>()> callback = refreshCallback;
        QCoro::Task<bool> running = callback();
        // An exception from the callback is not turned into false; it reaches whoever awaits
        // tryRefresh.
        const bool renewed = co_await running;
        co_return renewed;
    }

    // Like the other overrides built on failing, this is no coroutine itself: it passes on a task
    // that has already failed. The call returns normally and the exception appears at co_await, so
    // a caller that drops the task sees no error.
    QCoro::Task<QString> login(QString, QString) override { return failing<QString>("login"); }
    QCoro::Task<QString> refreshToken() override { return failing<QString>("refreshToken"); }
    QCoro::Task<Registration> registerAccount(QString, QString) override
    {
        return failing<Registration>("registerAccount");
    }
    QCoro::Task<> forgotPassword(QString) override { return failing<void>("forgotPassword"); }
    QCoro::Task<QString> issueExchangeToken() override { return failing<QString>("issueExchangeToken"); }
    QCoro::Task<Json> me() override { return failing<Json>("me"); }
    QCoro::Task<> deleteMyAccount(QString, QString) override { return failing<void>("deleteMyAccount"); }

    QCoro::Task<Json> fetchAppConfig() override { return failing<Json>("fetchAppConfig"); }
    QCoro::Task<Json> fetchPacks() override { return failing<Json>("fetchPacks"); }
    QCoro::Task<Json> getBroadcast() override { return failing<Json>("getBroadcast"); }
    QCoro::Task<Json> checkAppVersion(QString, QString) override { return failing<Json>("checkAppVersion"); }

    QCoro::Task<std::vector<Json>> fetchSyncManifest() override
    {
        // Fails instead of giving an empty list, so the code under test cannot take an unreachable
        // backend for an account without boards.
        return failing<std::vector<Json>>("fetchSyncManifest");
    }
    QCoro::Task<Json> fetchSyncBoard(QString) override { return failing<Json>("fetchSyncBoard"); }
    QCoro::Task<std::vector<Json>> pushSyncBoards(std::vector<Json>) override
    {
        return failing<std::vector<Json>>("pushSyncBoards");
    }
    QCoro::Task<std::vector<Json>> fetchBuiltinManifest(QString) override
    {
        return failing<std::vector<Json>>("fetchBuiltinManifest");
    }
    QCoro::Task<Json> fetchBuiltinBoard(QString) override { return failing<Json>("fetchBuiltinBoard"); }
    QCoro::Task<Json> uploadMedia(QByteArray, QString, QString, std::optional<QString>) override
    {
        return failing<Json>("uploadMedia");
    }
    QCoro::Task<DownloadedMedia> downloadMedia(QString) override { return failing<DownloadedMedia>("downloadMedia"); }

    QCoro::Task<std::vector<Json>> listControllers() override { return failing<std::vector<Json>>("listControllers"); }
    QCoro::Task<Json> addController(QString) override { return failing<Json>("addController"); }
    QCoro::Task<> removeController(QString) override { return failing<void>("removeController"); }
    QCoro::Task<std::vector<Json>> listPatients() override { return failing<std::vector<Json>>("listPatients"); }
    QCoro::Task<std::vector<Json>> fetchPatientManifest(QString) override
    {
        return failing<std::vector<Json>>("fetchPatientManifest");
    }
    QCoro::Task<Json> fetchPatientBoard(QString, QString) override { return failing<Json>("fetchPatientBoard"); }
    QCoro::Task<std::vector<Json>> pushPatientBoards(QString, std::vector<Json>) override
    {
        return failing<std::vector<Json>>("pushPatientBoards");
    }
    QCoro::Task<std::vector<Json>> copyBoardsToPatient(QString, std::vector<QString>) override
    {
        return failing<std::vector<Json>>("copyBoardsToPatient");
    }

    QCoro::Task<Json> adminListUsers(AdminUsersQuery) override { return failing<Json>("adminListUsers"); }
    QCoro::Task<std::vector<Json>> adminFetchUserBoards(QString) override
    {
        return failing<std::vector<Json>>("adminFetchUserBoards");
    }
    QCoro::Task<Json> adminFetchUserBoard(QString, QString) override { return failing<Json>("adminFetchUserBoard"); }
    QCoro::Task<std::vector<Json>> adminFetchUserCollectionFull(QString) override
    {
        return failing<std::vector<Json>>("adminFetchUserCollectionFull");
    }
    QCoro::Task<std::vector<Json>> adminCopyBoardsToSelf(std::vector<QString>) override
    {
        return failing<std::vector<Json>>("adminCopyBoardsToSelf");
    }
    QCoro::Task<> adminSetWordNikud(std::optional<QString>, QString, QString) override
    {
        return failing<void>("adminSetWordNikud");
    }

    QCoro::Task<Json> searchImages(QString, int, QString, QString) override { return failing<Json>("searchImages"); }
    QCoro::Task<Json> saveWebImage(QString) override { return failing<Json>("saveWebImage"); }
    QCoro::Task<std::vector<std::optional<QString>>> translate(std::vector<QString>, QString, QString) override
    {
        // The whole batch fails; no list of empty entries comes back, which a caller could read as
        // words without a translation.
        return failing<std::vector<std::optional<QString>>>("translate");
    }
    QCoro::Task<Json> importBoard(QString, QString) override { return failing<Json>("importBoard"); }
    QCoro::Task<> reportBug(QString, std::optional<QString>, Json) override { return failing<void>("reportBug"); }

    Stream<QString> postNdjsonStream(QString, Json) override
    {
        // The error goes in before the close, so a listener hears of the failure before the stream
        // ends. Nothing is thrown from postNdjsonStream itself, so callers have to handle the
        // stream's error path.
        return Stream<QString>([](const StreamSink<QString> &sink) {
            sink.addError(unreachable("postNdjsonStream"));
            sink.close();
        });
    }

protected:
    // Puts the call's name in the message: unreachable("login") reads "login: no backend in this
    // test". Derived clients can use it to fail in the same way.
    static OfflineException unreachable(const char *call)
    {
        return OfflineException(QStringLiteral("%1: no backend in this test").arg(QLatin1String(call)));
    }

    // A task that fails when awaited, as the real client's calls do.
    template <typename T> static QCoro::Task<T> failing(const char *call)
    {
        // Always throws, yet the co_return statements below must stay: they make this function a
        // coroutine, so the exception is stored in the task. Without them it would be a plain
        // function that throws at the call. The branch is chosen at compile time because a void
        // task cannot return a value: failing<void> takes the bare co_return, failing<Json> the
        // one with Json{}, so T needs a default constructor.
        throw unreachable(call);
        if constexpr (std::is_void_v<T>)
            co_return;
        else
            co_return T{};
    }
};

} // namespace kivoru::test
