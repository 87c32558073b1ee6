#pragma once

#include "data/services/debug_log_service.h"
#include "data/services/media_storage_service.h"
#include "data/services/task_result.h"
#include "support/files.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace kivoru::test {

// The diagnostic log's messages, oldest first.
inline QStringList logMessages()
{
    QStringList messages;
    for (const DebugLogEntry &entry : DebugLogService::shared().entries())
        messages.prepend(entry.message);
    return messages;
}

// Each test on a data directory of its own, with media storage initialised there; the earlier
// directory is initialised again afterwards.
class MediaDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_directory = std::make_unique<ScopedDataDirectory>();
        runTask(MediaStorageService::initialize());
        base = MediaStorageService::basePath();
        DebugLogService::shared().clear();
    }
    void TearDown() override
    {
        m_directory.reset();
        runTask(MediaStorageService::initialize());
    }
    QString abs(const QString &relative) const { return base + QLatin1Char('/') + relative; }

    QString base;

private:
    std::unique_ptr<ScopedDataDirectory> m_directory;
};

} // namespace kivoru::test
