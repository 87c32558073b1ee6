#pragma once

#include "domain/repositories/aac_image_provider.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <map>
#include <stdexcept>
#include <vector>

namespace kivoru::test {

// A word catalogue whose search answers come from a table, and which can hold each search until
// the test lets it go, in any order.
class ScriptedCatalogue : public AacImageProvider {
public:
    std::map<QString, std::vector<ImageSuggestion>> answers;
    // Queries whose search fails.
    std::vector<QString> failing;
    bool holding = false;
    std::vector<QString> queries;
    // The own pictogram numbers each picture choice search was limited to, in order.
    std::vector<std::optional<QSet<int>>> choiceLimits;

    // Searches still held end here, so no waiting work outlives the test.
    ~ScriptedCatalogue() override { releaseAll(); }

    int waiting() const
    {
        int count = 0;
        for (const Held &held : m_held)
            count += held.handle ? 1 : 0;
        return count;
    }
    // Lets the held search of the n-th query asked (0 first) answer.
    void release(int n)
    {
        for (Held &held : m_held)
            if (held.index == n && held.handle)
                std::exchange(held.handle, nullptr).resume();
    }
    void releaseAll()
    {
        holding = false;
        for (Held &held : m_held)
            if (held.handle)
                std::exchange(held.handle, nullptr).resume();
    }

    QCoro::Task<std::vector<ImageSuggestion>> searchImages(QString query) override
    {
        const int index = int(queries.size());
        queries.push_back(query);
        if (holding) {
            HoldAwaiter awaiter{this, index};
            co_await awaiter;
        }
        for (const QString &refused : failing)
            if (refused == query)
                throw std::runtime_error("catalogue unreadable");
        const auto found = answers.find(query);
        std::vector<ImageSuggestion> result = found == answers.end() ? std::vector<ImageSuggestion>{} : found->second;
        co_return result;
    }
    QCoro::Task<std::vector<ImageSuggestion>> searchImageChoices(QString query, std::optional<QSet<int>> onlyKivoruIds,
                                                                 int) override
    {
        choiceLimits.push_back(std::move(onlyKivoruIds));
        QCoro::Task<std::vector<ImageSuggestion>> search = searchImages(std::move(query));
        std::vector<ImageSuggestion> result = co_await search;
        co_return result;
    }
    QCoro::Task<QString> getImagePath(QString, QString, QString) override { co_return QString(); }
    QCoro::Task<std::vector<ImageSuggestion>> wordsForKivoruId(int, QString) override
    {
        co_return std::vector<ImageSuggestion>{};
    }

private:
    struct Held {
        int index;
        std::coroutine_handle<> handle;
    };
    struct HoldAwaiter {
        ScriptedCatalogue *catalogue;
        int index;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { catalogue->m_held.push_back({index, handle}); }
        void await_resume() const noexcept {}
    };
    std::vector<Held> m_held;
};

// A catalogue entry of a word, with a category name or none.
inline ImageSuggestion catalogueEntry(const QString &word, std::optional<QString> category = std::nullopt)
{
    ImageSuggestion entry;
    entry.word = word;
    entry.imagePath = QStringLiteral("assets/pictures/") + word + QStringLiteral(".png");
    entry.wordCategory = std::move(category);
    return entry;
}

} // namespace kivoru::test
