#include "duty/card_transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "duty/duty_messages.h"
#include "duty/duty_schema.h"
#include "localisation/language_table.h"

namespace qx {

namespace {

// The statements and column sizes of the host's database (duty_schema.h).
using namespace schema;

using Date = std::chrono::year_month_day;

Date dateOf(const DateTime& value) {
    return Date{std::chrono::year{value.year}, std::chrono::month{static_cast<unsigned>(value.month)},
        std::chrono::day{static_cast<unsigned>(value.day)}};
}

Date dayBefore(const Date& date) { return Date{std::chrono::sys_days{date} - std::chrono::days{1}}; }

std::string dateText(const Date& date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buffer;
}

std::string timeText(const DateTime& value, const std::string& separator) {
    char hour[8], minute[8], second[8];
    std::snprintf(hour, sizeof hour, "%02d", value.hour);
    std::snprintf(minute, sizeof minute, "%02d", value.minute);
    std::snprintf(second, sizeof second, "%02d", value.second);
    return hour + separator + minute + separator + second;
}

// An employee as the card found them.
struct Employee {
    std::string userId, userName, passNo;
};

// The duty record a card is about: the business day it is filed under, and
// what the first record of that day holds.
struct DutyRecord {
    Date day;
    bool found = false;
    bool hasOnTime = false;
    bool hasOffTime = false;
};

// The business day, from the server's clock. A desk stays open for hours;
// when the server went away meanwhile, the first statement of the next card
// finds the connection dead. That one select is run once more on a new
// connection.
std::optional<Date> businessDate(DutyDatabase& database) {
    auto selectClock = [&] {
        prepare(database.query(), kClock);
        database.query().open();
    };
    try {
        selectClock();
    } catch (const DbError& error) {
        if (!error.isConnectionError()) throw;
        database.reconnect();
        selectClock();
    }
    Query& query = database.query();
    const std::optional<DateTime> now = query.eof() ? std::nullopt : query.dateTime(0);
    if (!now) return std::nullopt;
    return dateOf(*now);
}

// The employee, by either form of the card text.
std::optional<Employee> findEmployee(Query& query, const std::string& cardText) {
    prepare(query, kEmployee, cardText, AlternateCardText(cardText));
    query.open();
    if (query.eof()) return std::nullopt;
    return Employee{
        query.text("UserID").value_or(""), query.text("UserName").value_or(""), query.text("PassNo").value_or("")};
}

void selectDuty(Query& query, const Date& day, const std::string& userId) {
    prepare(query, kDuty, dateText(day), userId);
    query.open();
}

// A shift that crosses midnight is clocked out against the record of the
// day before.
DutyRecord findRecord(Query& query, const Date& businessDay, const std::string& userId, bool onDuty) {
    DutyRecord record{businessDay};
    selectDuty(query, businessDay, userId);
    if (!onDuty && query.eof()) {
        selectDuty(query, dayBefore(businessDay), userId);
        if (!query.eof()) record.day = dayBefore(businessDay);
    }
    record.found = !query.eof();
    record.hasOnTime = record.found && query.dateTime("OnTime").has_value();
    record.hasOffTime = record.found && query.dateTime("OffTime").has_value();
    return record;
}

// The message that refuses the card in its mode, or 0.
int ruleOfMode(bool onDuty, const DutyRecord& record) {
    if (onDuty) return record.found && record.hasOnTime && !record.hasOffTime ? msgAlreadyOnDuty : 0;
    if (!record.found) return msgNotOnDuty;
    return record.hasOffTime ? msgAlreadyOffDuty : 0;
}

// A clock-in reopens the day's record, or adds one when there is none; a
// clock-out closes it.
void writeTime(Query& query, bool onDuty, const std::string& hotelDate, const Employee& employee) {
    if (!onDuty) {
        prepare(query, kClockOutUpdate, hotelDate, employee.userId);
        query.execute();
        return;
    }
    prepare(query, kClockInUpdate, hotelDate, employee.userId);
    if (query.execute() < 1) {
        prepare(query, kClockInInsert, hotelDate, employee.userId, employee.userName, employee.passNo);
        query.execute();
    }
}

// What the server stored. A time the record does not hold is never reported
// as stored.
DateTime readBack(Query& query, bool onDuty, const Date& day, const Employee& employee) {
    selectDuty(query, day, employee.userId);
    const std::optional<DateTime> stored = query.eof() ? std::nullopt : query.dateTime(onDuty ? "OnTime" : "OffTime");
    if (!stored) {
        throw Error("The duty record of " + employee.userName + " on " + dateText(day) +
                    " does not hold the time just written.");
    }
    return *stored;
}

// The view changes only once the outcome and all its texts are known, so
// that an error raised on the way leaves it as it was.
void show(DutyView& view, int color, const std::string& memo, const std::string& result) {
    view.setInfoColor(color);
    view.setMemoColor(view.infoColor());
    view.setMemoText(memo);
    view.setResultText(result);
    view.outcomeShown(color == kColorTeal);
}

// Closes the module's current query when the card is done, however it ends.
class QueryCloser {
public:
    explicit QueryCloser(DutyDatabase& database) : database_(database) {}
    ~QueryCloser() {
        try {
            database_.query().close();
        } catch (...) {
            // Closing runs while the card ends; whatever ended it is what counts.
        }
    }
    QueryCloser(const QueryCloser&) = delete;
    QueryCloser& operator=(const QueryCloser&) = delete;

private:
    DutyDatabase& database_;
};

[[noreturn]] void badFormat(const std::string& messageTemplate) {
    throw Error("Format '" + messageTemplate + "' invalid or incompatible with argument");
}

}  // namespace

std::string DutyMessageText(int number) { return TranslateByNumber(number, DutyMessages[number]); }

#ifndef _WIN32
// Outside Windows there is no user locale to ask (see card_transaction_win.cpp).
std::string SystemTimeSeparator() { return ":"; }
#endif

std::string AlternateCardText(const std::string& cardText) {
    if (cardText.size() >= 2 && cardText.front() == ';' && cardText.back() == '?')
        return cardText.substr(1, cardText.size() - 2);
    return ";" + cardText + "?";
}

std::string FormatWithName(const std::string& messageTemplate, const std::string& name) {
    const std::string& t = messageTemplate;
    std::string out;
    size_t i = 0;
    int nextArgument = 0;

    // A decimal number at i, if there is one. "*" would take the number from
    // an integer argument, which a name is not.
    auto number = [&]() -> std::optional<int> {
        if (i < t.size() && t[i] == '*') badFormat(t);
        if (i >= t.size() || t[i] < '0' || t[i] > '9') return std::nullopt;
        int value = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            value = value * 10 + (t[i] - '0');
            if (value > 100000) badFormat(t);
        }
        return value;
    };

    while (i < t.size()) {
        if (t[i] != '%') {
            out += t[i++];
            continue;
        }
        ++i;
        if (i < t.size() && t[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[index:][-][width][.precision]type
        std::optional<int> width = number();
        if (i < t.size() && t[i] == ':') {
            nextArgument = width.value_or(0);
            width.reset();
            ++i;
        }
        bool leftAligned = false;
        if (!width) {
            if (i < t.size() && t[i] == '-') {
                leftAligned = true;
                ++i;
            }
            width = number();
        }
        std::optional<int> precision;
        if (i < t.size() && t[i] == '.') {
            ++i;
            precision = number().value_or(0);
        }
        if (i >= t.size() || (t[i] != 's' && t[i] != 'S')) badFormat(t);
        ++i;
        if (nextArgument != 0) badFormat(t);  // there is only the name
        ++nextArgument;

        std::string value = name;
        if (precision && value.size() > static_cast<size_t>(*precision)) value.resize(*precision);
        if (width && value.size() < static_cast<size_t>(*width)) {
            std::string padding(*width - value.size(), ' ');
            value = leftAligned ? value + padding : padding + value;
        }
        out += value;
    }
    return out;
}

CardTransaction::CardTransaction(
    DutyDatabase& database, DutyView& view, MessageSource message, SeparatorSource timeSeparator)
    : database_(database), view_(view), message_(std::move(message)), timeSeparator_(std::move(timeSeparator)) {}

void CardTransaction::ProcessCard(const std::string& cardText) {
    const bool onDuty = view_.DutyMode();
    const QueryCloser closer(database_);
    auto reject = [&](const std::string& memo) { show(view_, kColorRed, memo, message_(msgInputRejected)); };

    const std::optional<Date> businessDay = businessDate(database_);
    if (!businessDay) return reject(message_(msgNoBusinessDate));
    Query& query = database_.query();
    const std::optional<Employee> employee = findEmployee(query, cardText);
    if (!employee) return reject(message_(msgUserNotFound));
    const DutyRecord record = findRecord(query, *businessDay, employee->userId, onDuty);
    if (const int rejection = ruleOfMode(onDuty, record)) {
        return reject(FormatWithName(message_(rejection), employee->userName));
    }

    // A failed write is shown in the view, which stays ready for the next card.
    try {
        writeTime(query, onDuty, dateText(record.day), *employee);
    } catch (const Error& error) {
        return reject(error.message());
    }
    const DateTime stored = readBack(query, onDuty, record.day, *employee);
    show(view_, kColorTeal,
        employee->userName + "\r\n" + dateText(dateOf(stored)) + "\r\n" + timeText(stored, timeSeparator_()),
        message_(msgStored));
}

}  // namespace qx
