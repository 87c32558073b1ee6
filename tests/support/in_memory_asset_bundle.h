#pragma once

#include "platform/asset_bundle.h"

#include <QHash>

#include <atomic>
#include <mutex>

namespace kivoru::test {

// Assets held in memory, keyed like the shipped folder; counts every read, found or not.
class InMemoryAssetBundle : public AssetBundle {
public:
    void set(const QString &key, const QByteArray &bytes)
    {
        std::lock_guard lock(m_mutex);
        m_assets.insert(*relativePathOf(key), bytes);
    }
    void remove(const QString &key)
    {
        std::lock_guard lock(m_mutex);
        m_assets.remove(*relativePathOf(key));
    }
    int reads() const { return m_reads.load(); }

    QByteArray load(const QString &key) const override
    {
        ++m_reads;
        const auto relative = relativePathOf(key);
        std::lock_guard lock(m_mutex);
        if (!relative || !m_assets.contains(*relative))
            throw AssetNotFoundError(key);
        return m_assets.value(*relative);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::atomic<int> m_reads{0};
    QHash<QString, QByteArray> m_assets;
};

} // namespace kivoru::test
