#pragma once

#include <QCoro/QCoroTask>

namespace kivoru {

// Fills the word table of the user's store from the shipped word list.
class WordDatabaseSeeder {
public:
    virtual ~WordDatabaseSeeder() = default;

    // Whether the table `word_entries` holds no row. Opens the store when it is not open yet.
    virtual QCoro::Task<bool> isEmpty() = 0;
    // Fills the table anew when it is empty or its content is older than the shipped list;
    // otherwise does nothing. Errors pass to the caller.
    virtual QCoro::Task<> seedIfEmpty() = 0;
};

} // namespace kivoru
