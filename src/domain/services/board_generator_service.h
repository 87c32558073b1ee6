#pragma once

#include "core/date_time.h"
#include "domain/enums.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru {

// One word of a generated row.
struct GeneratedWord {
    // The word's text, whatever its language.
    QString wordHebrew;
    WordCategory category = WordCategory::functionWord;

    friend bool operator==(const GeneratedWord &, const GeneratedWord &) = default;
};

// A generation that gave no usable answer: the backend could not be reached or failed
// (networkOrServer), the monthly AI allowance is used up (quotaExhausted, with the time it
// renews when the backend named one, in local time), the answer reported an error or held no
// word. what() is the message.
class BoardGenerationException : public std::runtime_error {
public:
    explicit BoardGenerationException(QString message, bool networkOrServer = false, bool quotaExhausted = false,
                                      std::optional<DateTime> quotaResetsAt = std::nullopt)
        : std::runtime_error(message.toStdString()), m_message(std::move(message)), m_networkOrServer(networkOrServer),
          m_quotaExhausted(quotaExhausted), m_quotaResetsAt(quotaResetsAt)
    {
    }

    const QString &message() const { return m_message; }
    bool isNetworkOrServer() const { return m_networkOrServer; }
    bool isQuotaExhausted() const { return m_quotaExhausted; }
    const std::optional<DateTime> &quotaResetsAt() const { return m_quotaResetsAt; }

private:
    QString m_message;
    bool m_networkOrServer;
    bool m_quotaExhausted;
    std::optional<DateTime> m_quotaResetsAt;
};

// Asks the backend's AI for sets of boards and for rows of suggested words. Its provider may
// give no service; callers then tell the user that the service is unavailable right now.
class BoardGeneratorService {
public:
    // Called with each word as the answer delivers it, on the interface thread.
    using WordCallback = std::function<void(const QString &word)>;

    virtual ~BoardGeneratorService() = default;

    // Words for a board's dynamic row on the topic `prompt`: at most `wordCount` of them, in
    // row order. `existingWords` are the board's own words, `languageCode` "he", "ar" or "en";
    // the user's name, gender and description go with the request only when given. Throws
    // BoardGenerationException when no word could be generated.
    virtual QCoro::Task<std::vector<GeneratedWord>>
    generateDynamicRow(QString boardName, QStringList existingWords, QString languageCode, WordCallback onWord,
                       QString prompt, std::optional<QString> userDescription, std::optional<UserGender> userGender,
                       std::optional<QString> userName, int wordCount) = 0;
};

} // namespace kivoru
