#include "data/services/debug_log_service.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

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

TEST(DebugLogServiceTest, SharedIsOneInstance)
{
    EXPECT_EQ(&DebugLogService::shared(), &DebugLogService::shared());
}

} // namespace
} // namespace kivoru
