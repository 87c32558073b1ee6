/*
 * Turns pushed JSON into board records and back, and keeps uploaded media as files. A push item
 * goes through readPushItem, which checks its shape and has parseUtcMicros turn its times into
 * microseconds since 1970; on the way out manifestEntry and boardAnswer print them with
 * utcTextOfMicros. The two time functions share the calendar arithmetic at the top, which works in
 * days and holds for dates before 1970 too. Media files are separate from the boards: MediaFolder
 * maps an id to a path in fileOf, and its reads, writes and removals go through that one check.
 */
#include "board_sync.h"

#include "picture_library.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace kivoru::server {

namespace {

constexpr std::size_t longestBoardId = 256;
constexpr std::int64_t microsPerSecond = 1'000'000;
constexpr std::int64_t secondsPerDay = 86'400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so that a leap day is the last day of its year: 2026-02-10
    // belongs to year 2025 here.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is shifted first to round down:
    // 0000-01-15 becomes year -1, era -1, year 399 of that era.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days since 1 March. (153 * m + 2) / 5 gives the days before month m with March as 0: for
    // May, m = 2 gives 61, which is 31 + 30.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so
    // 1970-01-01 gives 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of daysFromCivil, with the same eras and March-based years; a change to one needs
// the same change to the other.
CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The leap days passed so far are taken out before dividing by 365; otherwise the last days of
    // a long cycle would count as the next year. Day 135080 of its era (1970-01-01) gives 134991 /
    // 365 = 369.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February go back to the calendar year they were moved out of: year 369 of era 4
    // is 1969, and January makes it 1970.
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be 1 to 12, since it indexes the table unchecked; parseUtcMicros tests the month
// before it asks for the days.
unsigned daysInMonth(std::int64_t year, unsigned month)
{
    constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads `count` digits at `at` and moves past them.
std::optional<unsigned> digits(std::string_view text, std::size_t &at, std::size_t count)
{
    if (at + count > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The position moves only on success; a failed read leaves it where it was.
    at += count;
    return value;
}

// Moves on only when the character matches, so callers can try alternatives one after another at
// the same place.
bool expect(std::string_view text, std::size_t &at, char wanted)
{
    if (at < text.size() && text[at] == wanted) {
        ++at;
        return true;
    }
    return false;
}

// Gives null for an absent member, which stays distinct from a member holding JSON null. The
// pointer leads into the object and lives no longer than it does.
const Json *memberOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

// Reads strictly from left to right with one position, and each part must have its full number of
// digits. "2026-05-01T10:30:00.25+02:00" gives the microseconds of 08:30:00.250000 UTC.
std::optional<std::int64_t> parseUtcMicros(std::string_view text)
{
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !expect(text, at, '-')) {
        return std::nullopt;
    }
    const auto month = digits(text, at, 2);
    if (!month || *month < 1 || *month > 12 || !expect(text, at, '-')) {
        return std::nullopt;
    }
    const auto day = digits(text, at, 2);
    // The day is checked against its own month and year: 2028-02-29 passes, 2026-02-29 does not.
    if (!day || *day < 1 || *day > daysInMonth(*year, *month)) {
        return std::nullopt;
    }
    if (!expect(text, at, 'T') && !expect(text, at, 't') && !expect(text, at, ' ')) {
        return std::nullopt;
    }
    const auto hour = digits(text, at, 2);
    if (!hour || *hour > 23 || !expect(text, at, ':')) {
        return std::nullopt;
    }
    const auto minute = digits(text, at, 2);
    if (!minute || *minute > 59 || !expect(text, at, ':')) {
        return std::nullopt;
    }
    const auto second = digits(text, at, 2);
    // A leap second, written as 60, is refused.
    if (!second || *second > 59) {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    if (expect(text, at, '.') || expect(text, at, ',')) {
        std::size_t count = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            // Digits after the sixth are read but dropped, without rounding: ".1234567" gives
            // 123456.
            if (count < 6) {
                fraction = fraction * 10 + (text[at] - '0');
            }
            ++count;
            ++at;
        }
        if (count == 0) {
            return std::nullopt;
        }
        // Short fractions are filled up to microseconds: ".25" is 25 after two digits and 250000
        // after four more steps.
        for (; count < 6; ++count) {
            fraction *= 10;
        }
    }
    std::int64_t offsetSeconds = 0;
    if (expect(text, at, 'Z') || expect(text, at, 'z')) {
        offsetSeconds = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        const auto offsetHours = digits(text, at, 2);
        if (!offsetHours || *offsetHours > 23) {
            return std::nullopt;
        }
        unsigned offsetMinutes = 0;
        // The minutes may be absent and the colon is optional, so "+02", "+0200" and "+02:00" mean
        // the same; "+02:" is refused for want of digits.
        if (at < text.size()) {
            expect(text, at, ':');
            const auto minutes = digits(text, at, 2);
            if (!minutes || *minutes > 59) {
                return std::nullopt;
            }
            offsetMinutes = *minutes;
        }
        // The sign covers hours and minutes alike: "-05:30" is -19800 seconds.
        offsetSeconds = sign * static_cast<std::int64_t>(*offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt; // no offset: local time of an unknown place
    }
    // Text after the offset makes the whole time invalid.
    if (at != text.size()) {
        return std::nullopt;
    }
    // The offset is subtracted because a place at +02:00 is two hours ahead of UTC.
    const std::int64_t seconds =
        daysFromCivil(*year, *month, *day) * secondsPerDay + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
    // The fraction counts forward from the second before 1970 as well: 23:59:59.25 on 1969-12-31
    // is -1000000 + 250000 = -750000.
    return seconds * microsPerSecond + fraction;
}

std::string utcTextOfMicros(std::int64_t micros)
{
    std::int64_t seconds = micros / microsPerSecond;
    std::int64_t fraction = micros % microsPerSecond;
    // Remainders of negative numbers are negative, so one second is borrowed, and below one day.
    // -750000 becomes second -1 with fraction 250000, then day -1 with 86399 seconds:
    // 1969-12-31T23:59:59.250000Z.
    if (fraction < 0) {
        fraction += microsPerSecond;
        --seconds;
    }
    std::int64_t days = seconds / secondsPerDay;
    std::int64_t ofDay = seconds % secondsPerDay;
    if (ofDay < 0) {
        ofDay += secondsPerDay;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ",
                  static_cast<long long>(date.year), date.month, date.day, static_cast<long long>(ofDay / 3600),
                  static_cast<long long>(ofDay / 60 % 60), static_cast<long long>(ofDay % 60),
                  static_cast<long long>(fraction));
    return text.data();
}

// The owner comes from the caller; an owner named inside the item is not read. One wrong member
// refuses the whole item, so no half-filled record gets out.
std::optional<BoardRecord> readPushItem(const Json &item, const std::string &ownerId)
{
    if (!item.is_object()) {
        return std::nullopt;
    }
    const Json *id = memberOf(item, "id");
    const Json *name = memberOf(item, "name");
    const Json *payload = memberOf(item, "payload");
    const Json *schema = memberOf(item, "schema_version");
    const Json *updated = memberOf(item, "client_updated_at");
    const Json *deleted = memberOf(item, "deleted_at");
    const Json *sortOrder = memberOf(item, "sort_order");
    const Json *purge = memberOf(item, "purge");
    // Each null test stands before the use of its pointer and must stay there. "deleted_at" has to
    // be present even when it is null, and "purge" is checked for its type only: its value does
    // not enter the record.
    if (!id || !id->is_string() || id->get_ref<const std::string &>().empty() ||
        id->get_ref<const std::string &>().size() > longestBoardId || !name || !name->is_string() || !payload ||
        !payload->is_object() || !schema || !schema->is_number_integer() ||
        schema->get<std::int64_t>() != boardSchemaVersion || !updated || !updated->is_string() || !deleted ||
        !(deleted->is_null() || deleted->is_string()) || !sortOrder || !sortOrder->is_number_integer() ||
        (purge && !purge->is_null() && !purge->is_boolean())) {
        return std::nullopt;
    }
    const Json *board = memberOf(*payload, "board");
    const Json *tiles = memberOf(*payload, "tiles");
    if (!board || !board->is_object() || !tiles || !tiles->is_array()) {
        return std::nullopt;
    }
    const Json *boardId = memberOf(*board, "id");
    // The id is known to be a text here, so equality also demands a text inside the payload. The
    // record and its stored payload therefore name the same board.
    if (!boardId || *boardId != *id) {
        return std::nullopt;
    }
    BoardRecord record;
    record.id = id->get<std::string>();
    record.ownerId = ownerId;
    record.name = name->get<std::string>();
    record.sortOrder = sortOrder->get<std::int64_t>();
    const auto updatedAt = parseUtcMicros(updated->get_ref<const std::string &>());
    if (!updatedAt) {
        return std::nullopt;
    }
    record.clientUpdatedAtUs = *updatedAt;
    if (deleted->is_string()) {
        record.deletedAtUs = parseUtcMicros(deleted->get_ref<const std::string &>());
        // An unreadable deletion time refuses the item; an empty deletedAtUs would make a deleted
        // board look like a live one.
        if (!record.deletedAtUs) {
            return std::nullopt;
        }
    }
    // The whole payload is kept, including members not checked above.
    record.payload = jsonText(*payload);
    return record;
}

const char *pushStatusName(BoardPush outcome)
{
    // Without a default branch the compiler can warn when a new outcome has no name here.
    switch (outcome) {
    case BoardPush::created:
        return "created";
    case BoardPush::updated:
        return "updated";
    case BoardPush::deleted:
        return "deleted";
    case BoardPush::conflict:
        return "conflict";
    case BoardPush::serverNewer:
        return "server_newer";
    }
    return "invalid";
}

Json manifestEntry(const BoardRecord &board)
{
    // Absent values are sent as null instead of being left out, so an entry has the same members
    // for each board.
    return Json{{"id", board.id},
                {"author_user_id", board.authorId ? Json(*board.authorId) : Json(nullptr)},
                {"name", board.name},
                {"sort_order", board.sortOrder},
                {"client_updated_at", utcTextOfMicros(board.clientUpdatedAtUs)},
                {"deleted_at", board.deletedAtUs ? Json(utcTextOfMicros(*board.deletedAtUs)) : Json(nullptr)}};
}

Json boardAnswer(const BoardRecord &board)
{
    Json answer = manifestEntry(board);
    answer["owner_user_id"] = board.ownerId;
    // The payload is stored as text and is parsed so that the answer holds an object, not a quoted
    // string.
    answer["payload"] = Json::parse(board.payload, nullptr, false);
    return answer;
}

// Parameters, white space and case are removed before the comparison: "Audio/MP4; codecs=x" gives
// "audio/mp4". The cleaned form is what the caller gets.
std::optional<std::string> acceptedMediaType(std::string_view contentType)
{
    std::string type(contentType.substr(0, contentType.find(';')));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Pictures as the tiles hold them, and recordings: m4a (also as MP4 audio), AAC, MP3, WAV and
    // Ogg under the names recorders and players give them.
    static const std::array<std::string_view, 17> accepted{
        "image/png",   "image/jpeg", "image/webp",     "image/gif",  "audio/mp4",  "audio/m4a",
        "audio/x-m4a", "audio/aac",  "audio/x-aac",    "audio/mpeg", "audio/mp3",  "audio/wav",
        "audio/x-wav", "audio/wave", "audio/vnd.wave", "audio/ogg",  "audio/x-ogg"};
    if (std::find(accepted.begin(), accepted.end(), type) == accepted.end()) {
        return std::nullopt;
    }
    return type;
}

std::optional<std::filesystem::path> MediaFolder::fileOf(const std::string &id) const
{
    if (!isPlainPictureId(id)) {
        return std::nullopt;
    }
    return m_folder / id;
}

bool MediaFolder::write(const std::string &id, std::string_view bytes) const
{
    // Shared by all folders and threads of the process, so two simultaneous writes of one id get
    // different part files.
    static std::atomic<std::uint64_t> nextPart{0};
    const auto file = fileOf(id);
    if (!file) {
        return false;
    }
    std::error_code error;
    // True only when the folder was newly made; an existing folder keeps its permissions.
    if (std::filesystem::create_directories(m_folder, error)) {
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    // The part file lies in the target's own folder, so the rename stays within one file system
    // and replaces the target in one step.
    auto part = m_folder / (id + ".part-" + std::to_string(++nextPart));
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream in a failed state, so this one test covers them
        // too. The block ends before the rename so that the file is closed by then.
        if (!out.flush()) {
            std::filesystem::remove(part, error);
            return false;
        }
    }
    // An earlier file of the same id is replaced; readers see either the old bytes or the new
    // ones.
    std::filesystem::rename(part, *file, error);
    if (error) {
        std::filesystem::remove(part, error);
        return false;
    }
    return true;
}

std::optional<std::string> MediaFolder::read(const std::string &id) const
{
    const auto file = fileOf(id);
    if (!file) {
        return std::nullopt;
    }
    return readPictureFile(*file, static_cast<std::size_t>(-1));
}

// Failures, a missing file among them, are not reported.
void MediaFolder::remove(const std::string &id) const
{
    if (const auto file = fileOf(id)) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

} // namespace kivoru::server
