#include "data/services/debug_log_service.h"

#include "support/event_loop.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kivoru {
namespace {

TEST(DebugLogServiceTest, KeepsTheNewest200NewestFirst)
{
    DebugLogService log;
    for (int i = 0; i <= 200; ++i)
        log.log(QStringLiteral("m%1").arg(i));
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 200);
    EXPECT_EQ(entries.front().message, QStringLiteral("m200"));
    EXPECT_EQ(entries.back().message, QStringLiteral("m1"));
}

TEST(DebugLogServiceTest, AppendsTheErrorAndKeepsTheLevel)
{
    DebugLogService log;
    log.log(QStringLiteral("[DB] Migration failed"), QStringLiteral("disk full"), std::nullopt,
            QStringLiteral("error"));
    log.log(QStringLiteral("plain"));
    log.log(QStringLiteral("[Splash] seed"), std::runtime_error("boom"));
    const auto entries = log.entries();
    EXPECT_EQ(entries[2].message, QStringLiteral("[DB] Migration failed: disk full"));
    EXPECT_EQ(entries[2].level, QStringLiteral("error"));
    EXPECT_EQ(entries[1].message, QStringLiteral("plain"));
    EXPECT_EQ(entries[1].level, QStringLiteral("info"));
    EXPECT_EQ(entries[0].message, QStringLiteral("[Splash] seed: boom"));
}

TEST(DebugLogServiceTest, FormatsOneLineOrTheStackTraceBelow)
{
    DebugLogEntry entry;
    entry.time = DateTime::fromMicrosecondsSinceEpoch(1738314307123000); // 11:05 in Jerusalem
    entry.level = QStringLiteral("warn");
    entry.message = QStringLiteral("hello");
    EXPECT_EQ(entry.formatted(), QStringLiteral("[2025-01-31T11:05:07.123] [warn] hello"));
    entry.stackTrace = QStringLiteral("#0 main\n#1 start");
    EXPECT_EQ(entry.formatted(), QStringLiteral("[2025-01-31T11:05:07.123] [warn] hello\n#0 main\n#1 start"));
}

TEST(DebugLogServiceTest, DumpsNewestFirstSeparatedByAnEmptyLine)
{
    DebugLogService log;
    EXPECT_EQ(log.dumpAll(), QString());
    log.log(QStringLiteral("older"));
    log.log(QStringLiteral("newer"));
    const auto entries = log.entries();
    EXPECT_EQ(log.dumpAll(), entries[0].formatted() + QStringLiteral("\n\n") + entries[1].formatted());
    EXPECT_TRUE(log.dumpAll().indexOf(QStringLiteral("newer")) < log.dumpAll().indexOf(QStringLiteral("older")));
}

TEST(DebugLogServiceTest, EmitsTheWholeListOnEveryChangeAndEmptyOnClear)
{
    DebugLogService log;
    QSignalSpy spy(&log, &DebugLogService::entriesChanged);
    log.log(QStringLiteral("a"));
    log.log(QStringLiteral("b"));
    log.clear();
    ASSERT_EQ(spy.count(), 3);
    const auto second = spy.at(1).at(0).value<QList<DebugLogEntry>>();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second.front().message, QStringLiteral("b"));
    EXPECT_TRUE(spy.at(2).at(0).value<QList<DebugLogEntry>>().isEmpty());
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST(DebugLogServiceTest, WritersOnSeveralThreadsLoseNoEntry)
{
    DebugLogService log;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 40; ++i)
                log.log(QStringLiteral("t%1-%2").arg(t).arg(i));
        });
    for (auto &w : writers)
        w.join();
    EXPECT_EQ(log.entries().size(), 160);
}

// What a direct-connected listener saw: the thread each call ran on and the list it got.
// Locked, since before the hand-over the calls came from the writers' threads.
class ListenerRecord {
public:
    explicit ListenerRecord(DebugLogService &log)
    {
        QObject::connect(
            &log, &DebugLogService::entriesChanged, &m_context,
            [this](const QList<DebugLogEntry> &entries) {
                std::lock_guard lock(m_mutex);
                m_threads.push_back(QThread::currentThread());
                m_lists.push_back(entries);
            },
            Qt::DirectConnection);
    }
    std::vector<QThread *> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    std::vector<QList<DebugLogEntry>> lists() const
    {
        std::lock_guard lock(m_mutex);
        return m_lists;
    }
    bool waitForCalls(std::size_t count) const
    {
        return test::waitUntil([&] { return lists().size() >= count; });
    }

private:
    QObject m_context;
    mutable std::mutex m_mutex;
    std::vector<QThread *> m_threads;
    std::vector<QList<DebugLogEntry>> m_lists;
};

TEST(DebugLogServiceTest, ListenersOnTheLogsThreadAreCalledThereWhileManyThreadsWrite)
{
    constexpr int writerCount = 4;
    constexpr int perWriter = 40;
    DebugLogService log;
    ListenerRecord listener(log);
    std::vector<std::thread> writers;
    for (int t = 0; t < writerCount; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < perWriter; ++i)
                log.log(QStringLiteral("t%1-%2").arg(t).arg(i));
        });
    for (auto &w : writers)
        w.join();

    constexpr std::size_t total = writerCount * perWriter;
    ASSERT_TRUE(listener.waitForCalls(total));
    test::processPendingEvents();
    const auto threads = listener.threads();
    const auto lists = listener.lists();
    ASSERT_EQ(lists.size(), total) << "one call per change";
    for (std::size_t call = 0; call < total; ++call) {
        EXPECT_EQ(threads[call], QThread::currentThread()) << "call " << call;
        // Each list is the log right after its change, in the order of the changes.
        EXPECT_EQ(lists[call].size(), static_cast<qsizetype>(call + 1)) << "call " << call;
    }
    std::set<QString> arrived;
    for (const DebugLogEntry &entry : lists.back())
        arrived.insert(entry.message);
    std::set<QString> written;
    for (int t = 0; t < writerCount; ++t)
        for (int i = 0; i < perWriter; ++i)
            written.insert(QStringLiteral("t%1-%2").arg(t).arg(i));
    EXPECT_EQ(arrived, written);
}

TEST(DebugLogServiceTest, ChangesOnBothThreadsAreAnnouncedInTheirOrder)
{
    enum class Step { logHere, logElsewhere, clearHere, clearElsewhere };
    struct Case {
        const char *situation;
        std::vector<Step> steps;
        std::vector<qsizetype> announcedSizes;
    };
    const Case cases[] = {
        {"a write here behind one from elsewhere", {Step::logElsewhere, Step::logHere}, {1, 2}},
        {"a clear here behind a write from elsewhere", {Step::logElsewhere, Step::clearHere}, {1, 0}},
        {"a clear elsewhere between writes here", {Step::logHere, Step::clearElsewhere, Step::logHere}, {1, 0, 1}},
        {"two writes elsewhere, then a clear here",
         {Step::logElsewhere, Step::logElsewhere, Step::clearHere},
         {1, 2, 0}},
    };
    for (const Case &c : cases) {
        DebugLogService log;
        ListenerRecord listener(log);
        for (Step step : c.steps) {
            const auto run = [&log, step] {
                if (step == Step::logHere || step == Step::logElsewhere)
                    log.log(QStringLiteral("entry"));
                else
                    log.clear();
            };
            if (step == Step::logElsewhere || step == Step::clearElsewhere)
                std::thread(run).join();
            else
                run();
        }
        ASSERT_TRUE(listener.waitForCalls(c.announcedSizes.size())) << c.situation;
        test::processPendingEvents();
        std::vector<qsizetype> sizes;
        for (const auto &list : listener.lists())
            sizes.push_back(list.size());
        EXPECT_EQ(sizes, c.announcedSizes) << c.situation;
        for (QThread *thread : listener.threads())
            EXPECT_EQ(thread, QThread::currentThread()) << c.situation;
    }
}

TEST(DebugLogServiceTest, ACaughtFailureOfAnyKindIsLoggedWithItsText)
{
    struct Case {
        std::exception_ptr error;
        const char *text;
    };
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
        {std::make_exception_ptr(42), "unknown error"},
    };
    for (const Case &c : cases) {
        DebugLogService log;
        log.log(QStringLiteral("[Sync] failed"), c.error, QStringLiteral("warn"));
        ASSERT_EQ(log.entries().size(), 1);
        EXPECT_EQ(log.entries().front().message, QStringLiteral("[Sync] failed: ") + QString::fromLatin1(c.text));
        EXPECT_EQ(log.entries().front().level, "warn");
    }
}

TEST(DebugLogServiceTest, SharedIsOneInstance)
{
    EXPECT_EQ(&DebugLogService::shared(), &DebugLogService::shared());
}

} // namespace
} // namespace kivoru
