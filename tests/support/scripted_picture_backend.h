#pragma once

// A backend for the web picture search that the test scripts: each search or save takes the
// next scripted answer (a function that gives the answer or throws the backend's refusal), and
// calls can be held until the test releases them. What was asked is written down.

#include "core/json.h"
#include "data/services/image_search_service.h"
#include "support/fake_kivoru_api_client.h"
#include "support/held_calls.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kivoru::test {

class ScriptedPictureBackend : public UnreachableApiClient {
public:
    struct Search {
        QString query;
        int page = 0;
        QString imageType;
    };
    using Answer = std::function<Json()>;

    std::vector<Search> searches;
    std::deque<Answer> searchAnswers;
    HeldCalls searchHold;
    std::vector<QString> saves;
    // Without a scripted answer a save is kept (its reference is not a web picture, so nothing
    // is downloaded).
    std::deque<Answer> saveAnswers;
    HeldCalls saveHold;

    QCoro::Task<Json> searchImages(QString imageType, int page, QString query, QString) override
    {
        searches.push_back({query, page, imageType});
        Answer answer = next(searchAnswers, [] { return Json{{"hits", Json::array()}}; });
        co_await searchHold.pass();
        co_return answer();
    }
    QCoro::Task<Json> saveWebImage(QString id) override
    {
        saves.push_back(id);
        Answer answer = next(saveAnswers, [] { return Json{{"ref", "kept"}}; });
        co_await saveHold.pass();
        co_return answer();
    }

    // A page of `count` hits named "<prefix><n>" from `first`.
    static Answer page(int count, const QString &prefix = QStringLiteral("p"), int first = 1, int pageNumber = 1)
    {
        return [=] {
            Json hits = Json::array();
            for (int n = first; n < first + count; ++n)
                hits.push_back(Json{{"id", (prefix + QString::number(n)).toStdString()}});
            return Json{{"hits", hits}, {"page", pageNumber}, {"resolved_query", "found"}, {"attribution", "Library"}};
        };
    }
    static Answer refusal(int status, Json detail)
    {
        return [=]() -> Json { throw ApiException(status, std::nullopt, detail); };
    }
    static Answer offline()
    {
        return []() -> Json { throw OfflineException(QStringLiteral("no network")); };
    }

private:
    static Answer next(std::deque<Answer> &answers, Answer otherwise)
    {
        if (answers.empty())
            return otherwise;
        Answer answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

} // namespace kivoru::test
