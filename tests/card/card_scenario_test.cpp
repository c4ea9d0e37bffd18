// Clock-in and clock-out against the test database of the run's engine
// (PostgreSQL, and as card_scenario_tests_mariadb MariaDB): what one card does
// to OnDuty and what the dialog is shown. The cases are the same for both.
#include <gtest/gtest.h>

#include <memory>

#include "support/card_fixture.h"
#include "duty/duty_messages.h"
#include "support/test_engine.h"

namespace {

using qx::kColorRed;
using qx::kColorTeal;
using qx::test::DutyRow;
using qx::test::RecordingView;
using qx::test::TestDatabase;
using qx::test::User;
using qx::test::words;

const std::string kZhang = "\xd5\xc5\xc8\xfd";  // "Zhang San", GBK
// The test employees; the fourth field of each is the stored card text. The stored forms differ so
// that each card form meets each stored form: 0001 holds the bare number, 0002 holds the framed
// track ";…?", and 0004 and 0005 share "55555". The shared card lets a case check which match is
// used.
const User kUsers[] = {
    {"0001", kZhang, "P-0001", "12345"},     // stored as the bare number
    {"0002", "Li Si", "P-0002", ";67890?"},  // stored as the full track
    {"0004", "First", "P-0004", "55555"},    // two users share one card
    {"0005", "Second", "P-0005", "55555"},
};

// Searches kUsers in order. It throws for an ID that is not in the table, so a mistyped ID in a
// scenario fails the test instead of building a row that matches nothing.
const User& user(const std::string& id) {
    for (const User& u : kUsers)
        if (u.userId == id) return u;
    throw std::runtime_error("no test user " + id);
}

// Turns nullptr into std::nullopt, so a scenario can write nullptr for an OnTime or OffTime that
// is missing.
std::optional<std::string> at(const char* instant) {
    return instant ? std::optional<std::string>(instant) : std::nullopt;
}

// A duty record of one of the test users.
DutyRow duty(const char* date, const std::string& id, const char* onTime, const char* offTime) {
    // Copies the name and pass number from kUsers, so an expected row carries the same values that
    // addUser stored. For example, duty("2026-03-04", "0002", "2026-03-04 07:00:00", nullptr)
    // gives "Li Si" and "P-0002" with no OffTime.
    const User& u = user(id);
    return DutyRow{date, id, u.userName, u.passNo, at(onTime), at(offTime)};
}

// Reads the message table by its index. The cases use 8 as the result of a stored card and 4 as
// the result of every failure. They use 3 as the memo when there is no business date and 5 as the
// memo for an unknown card.
std::string msg(int number) { return qx::DutyMessages[number]; }

// The texts the built-in messages 6, 7 and 9 give for Zhang San.
const std::string kZhangAlreadyOn = kZhang + "\xd2\xd1\xbe\xad\xd3\xd0\xc9\xcf\xb0\xe0\xca\xb1\xbc\xe4!";
// Built like kZhangAlreadyOn: the name followed by fixed bytes. It is the memo expected when a
// clock-out finds no record. kZhangAlreadyOff below is the memo expected when a clock-out finds
// the record already closed.
const std::string kZhangNotOnYet = kZhang + "\xbb\xb9\xc3\xbb\xd3\xd0\xc9\xcf\xb0\xe0\xca\xb1\xbc\xe4!";
const std::string kZhangAlreadyOff = kZhang + "\xd2\xd1\xbe\xad\xd3\xd0\xcf\xc2\xb0\xe0\xca\xb1\xbc\xe4!";

// The memo of a stored card joins the name, date and time with CRLF. The date comes from the
// clock, not from the record. In the after-midnight clock-out the memo says 2026-03-05 while the
// row it closes keeps HotelDate 2026-03-04.
std::string storedMemo(const std::string& name, const char* date, const char* time) {
    return name + "\r\n" + date + "\r\n" + time;
}

// All tests of the suite share one hotel database. So each test, and each case inside the looping
// tests, must start from a reset.
class CardTest : public ::testing::Test {
protected:
    // The hotel is built once, before the first test of the suite. TearDownTestSuite releases it
    // after the last test.
    static void SetUpTestSuite() { hotel_ = std::make_unique<qx::test::Hotel>("card_scenarios"); }
    static void TearDownTestSuite() { hotel_.reset(); }

    // Clears the hotel, stores the four kUsers, and sets the server clock to 2026-03-04 08:15:00.
    // The OnDuty table starts empty. Several tests call SetUp again for each case to get back to
    // this state.
    void SetUp() override {
        hotel().reset();
        for (const User& u : kUsers) hotel().addUser(u);
        hotel().setClock("2026-03-04 08:15:00");
    }

    static qx::test::Hotel& hotel() { return *hotel_; }
    // Each TestDatabase built from this string opens its own connection. Its reconnects counter
    // therefore starts fresh for each one.
    static std::string connection() { return qx::test::connectionString(hotel_->database()); }

    static std::unique_ptr<qx::test::Hotel> hotel_;
};
// The static member needs this definition outside the class.
std::unique_ptr<qx::test::Hotel> CardTest::hotel_;

// One card's setup and its expected outcome. All cases run through the same loop in Scenarios.
struct Scenario {
    const char* name;
    // true runs a clock-in, false a clock-out. The RecordingView takes this value as the mode of
    // the dialog.
    bool onDuty;
    // Set after the rows are added, so it replaces the 08:15:00 clock that SetUp sets.
    const char* clock;
    // Rows stored before the card is processed.
    std::vector<DutyRow> before;
    // Passed to ProcessCard unchanged, whether typed ("12345") or swiped (";12345?").
    std::string card;
    // Expected for both the info color and the memo color. It also fixes the sound: teal expects
    // one sound of true, red one sound of false.
    int color;
    // The expected memo text.
    std::string memo;
    // The expected result text.
    std::string result;
    // Sorted before the comparison, so the order written here does not matter. "First" in a case
    // name means the order of before, which is the order the rows were added.
    std::vector<DutyRow> after;
    // Added after the reset and before the rows, for cases that need a user outside kUsers.
    std::vector<User> extraUsers = {};
    // When true, all HotelOption rows are deleted, so the card finds no business date.
    bool noHotelOption = false;
};

// All cases run as a single test; SCOPED_TRACE labels each failure with the case's name.
TEST_F(CardTest, Scenarios) {
    const bool in = true, out = false;
    // Traced cases: a clock-in on a closed record rewrites its OnTime and clears its OffTime in
    // place. A clock-in at 00:30 adds a 2026-03-05 row and leaves the open 2026-03-04 row as it
    // was. A clock-out at 01:30 with no 2026-03-05 row closes the 2026-03-04 row. A clock-out at
    // 17:30 on 2026-03-05 closes that day's row even though 2026-03-04 is still open. With several
    // rows for one day, only the first row decides, and a write changes them all.
    const Scenario scenarios[] = {
        // The two card forms against the two stored forms.
        {"typed, stored bare", in, "2026-03-04 08:15:00", {}, "12345", kColorTeal,
            storedMemo(kZhang, "2026-03-04", "08:15:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 08:15:00", nullptr)}},
        {"swiped, stored bare", in, "2026-03-04 08:15:00", {}, ";12345?", kColorTeal,
            storedMemo(kZhang, "2026-03-04", "08:15:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 08:15:00", nullptr)}},
        {"typed, stored framed", in, "2026-03-04 08:15:00", {}, "67890", kColorTeal,
            storedMemo("Li Si", "2026-03-04", "08:15:00"), msg(8),
            {duty("2026-03-04", "0002", "2026-03-04 08:15:00", nullptr)}},
        {"swiped, stored framed", in, "2026-03-04 08:15:00", {}, ";67890?", kColorTeal,
            storedMemo("Li Si", "2026-03-04", "08:15:00"), msg(8),
            {duty("2026-03-04", "0002", "2026-03-04 08:15:00", nullptr)}},

        // Clock-in.
        {"second clock-in before the clock-out", in, "2026-03-04 08:15:00",
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", nullptr)}, "12345", kColorRed, kZhangAlreadyOn, msg(4),
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", nullptr)}},
        {"clock-in on a complete record reopens it", in, "2026-03-04 13:05:09",
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", "2026-03-04 12:00:00")}, "12345", kColorTeal,
            storedMemo(kZhang, "2026-03-04", "13:05:09"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 13:05:09", nullptr)}},
        {"clock-in on a record without clock-in time", in, "2026-03-04 08:15:00",
            {duty("2026-03-04", "0001", nullptr, "2026-03-04 06:00:00")}, "12345", kColorTeal,
            storedMemo(kZhang, "2026-03-04", "08:15:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 08:15:00", nullptr)}},
        {"clock-in after midnight starts the new day", in, "2026-03-05 00:30:00",
            {duty("2026-03-04", "0001", "2026-03-04 22:00:00", nullptr)}, "12345", kColorTeal,
            storedMemo(kZhang, "2026-03-05", "00:30:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 22:00:00", nullptr),
                duty("2026-03-05", "0001", "2026-03-05 00:30:00", nullptr)}},
        {"clock-in: another user's open record does not count", in, "2026-03-04 08:15:00",
            {duty("2026-03-04", "0002", "2026-03-04 07:00:00", nullptr)}, "12345", kColorTeal,
            storedMemo(kZhang, "2026-03-04", "08:15:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 08:15:00", nullptr),
                duty("2026-03-04", "0002", "2026-03-04 07:00:00", nullptr)}},

        // Clock-out.
        {"clock-out writes the open record", out, "2026-03-04 17:30:00",
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", nullptr)}, ";12345?", kColorTeal,
            storedMemo(kZhang, "2026-03-04", "17:30:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", "2026-03-04 17:30:00")}},
        {"clock-out after midnight falls back to the day before", out, "2026-03-05 01:30:00",
            {duty("2026-03-04", "0001", "2026-03-04 22:00:00", nullptr)}, "12345", kColorTeal,
            storedMemo(kZhang, "2026-03-05", "01:30:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 22:00:00", "2026-03-05 01:30:00")}},
        {"clock-out across a month end", out, "2026-03-01 02:00:00",
            {duty("2026-02-28", "0001", "2026-02-28 21:00:00", nullptr)}, "12345", kColorTeal,
            storedMemo(kZhang, "2026-03-01", "02:00:00"), msg(8),
            {duty("2026-02-28", "0001", "2026-02-28 21:00:00", "2026-03-01 02:00:00")}},
        {"clock-out keeps to the business day when it has a record", out, "2026-03-05 17:30:00",
            {duty("2026-03-04", "0001", "2026-03-04 22:00:00", nullptr),
                duty("2026-03-05", "0001", "2026-03-05 08:00:00", nullptr)},
            "12345", kColorTeal, storedMemo(kZhang, "2026-03-05", "17:30:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 22:00:00", nullptr),
                duty("2026-03-05", "0001", "2026-03-05 08:00:00", "2026-03-05 17:30:00")}},
        {"clock-out after midnight on a complete record of the day before", out, "2026-03-05 01:30:00",
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", "2026-03-04 17:00:00")}, "12345", kColorRed,
            kZhangAlreadyOff, msg(4), {duty("2026-03-04", "0001", "2026-03-04 08:00:00", "2026-03-04 17:00:00")}},
        {"clock-out with no record of the day or the day before", out, "2026-03-04 17:30:00",
            {duty("2026-03-02", "0001", "2026-03-02 08:00:00", nullptr),
                duty("2026-03-04", "0002", "2026-03-04 08:00:00", nullptr)},
            "12345", kColorRed, kZhangNotOnYet, msg(4),
            {duty("2026-03-02", "0001", "2026-03-02 08:00:00", nullptr),
                duty("2026-03-04", "0002", "2026-03-04 08:00:00", nullptr)}},
        {"second clock-out", out, "2026-03-04 18:00:00",
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", "2026-03-04 17:30:00")}, "12345", kColorRed,
            kZhangAlreadyOff, msg(4), {duty("2026-03-04", "0001", "2026-03-04 08:00:00", "2026-03-04 17:30:00")}},

        // No business date, no user.
        {"no business date, clock-in", in, "2026-03-04 08:15:00", {}, "12345", kColorRed, msg(3), msg(4), {}, {}, true},
        {"no business date, clock-out", out, "2026-03-04 08:15:00",
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", nullptr)}, "12345", kColorRed, msg(3), msg(4),
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", nullptr)}, {}, true},
        {"unknown card, clock-in", in, "2026-03-04 08:15:00", {}, "99999", kColorRed, msg(5), msg(4), {}},
        {"unknown card, clock-out", out, "2026-03-04 08:15:00",
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", nullptr)}, ";99999?", kColorRed, msg(5), msg(4),
            {duty("2026-03-04", "0001", "2026-03-04 08:00:00", nullptr)}},
        {"empty card text", in, "2026-03-04 08:15:00", {}, "", kColorRed, msg(5), msg(4), {}},
        {"empty card text finds a user stored as an empty track", in, "2026-03-04 08:15:00", {}, "", kColorTeal,
            storedMemo("Track", "2026-03-04", "08:15:00"), msg(8),
            {DutyRow{"2026-03-04", "0003", "Track", "P-0003", "2026-03-04 08:15:00", std::nullopt}},
            {{"0003", "Track", "P-0003", ";?"}}},
        {"an empty track finds a user stored as the empty text", in, "2026-03-04 08:15:00", {}, ";?", kColorTeal,
            storedMemo("Empty", "2026-03-04", "08:15:00"), msg(8),
            {DutyRow{"2026-03-04", "0003", "Empty", "", "2026-03-04 08:15:00", std::nullopt}},
            {{"0003", "Empty", "", ""}}},

        // Several users, several records.
        {"several users match: the first is used", in, "2026-03-04 08:15:00", {}, "55555", kColorTeal,
            storedMemo("First", "2026-03-04", "08:15:00"), msg(8),
            {duty("2026-03-04", "0004", "2026-03-04 08:15:00", nullptr)}},
        {"several records, the first complete: clock-in updates all", in, "2026-03-04 18:00:00",
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", "2026-03-04 12:00:00"),
                duty("2026-03-04", "0001", "2026-03-04 13:00:00", nullptr)},
            "12345", kColorTeal, storedMemo(kZhang, "2026-03-04", "18:00:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 18:00:00", nullptr),
                duty("2026-03-04", "0001", "2026-03-04 18:00:00", nullptr)}},
        {"several records, the first open: clock-in rejected", in, "2026-03-04 18:00:00",
            {duty("2026-03-04", "0001", "2026-03-04 13:00:00", nullptr),
                duty("2026-03-04", "0001", "2026-03-04 07:00:00", "2026-03-04 12:00:00")},
            "12345", kColorRed, kZhangAlreadyOn, msg(4),
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", "2026-03-04 12:00:00"),
                duty("2026-03-04", "0001", "2026-03-04 13:00:00", nullptr)}},
        {"several records, the first open: clock-out updates all", out, "2026-03-04 17:30:00",
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", nullptr),
                duty("2026-03-04", "0001", "2026-03-04 13:00:00", "2026-03-04 15:00:00")},
            "12345", kColorTeal, storedMemo(kZhang, "2026-03-04", "17:30:00"), msg(8),
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", "2026-03-04 17:30:00"),
                duty("2026-03-04", "0001", "2026-03-04 13:00:00", "2026-03-04 17:30:00")}},
        {"several records, the first complete: clock-out rejected", out, "2026-03-04 17:30:00",
            {duty("2026-03-04", "0001", "2026-03-04 13:00:00", "2026-03-04 15:00:00"),
                duty("2026-03-04", "0001", "2026-03-04 07:00:00", nullptr)},
            "12345", kColorRed, kZhangAlreadyOff, msg(4),
            {duty("2026-03-04", "0001", "2026-03-04 07:00:00", nullptr),
                duty("2026-03-04", "0001", "2026-03-04 13:00:00", "2026-03-04 15:00:00")}},
    };

    // SCOPED_TRACE keeps failures apart, because one failing case does not stop the rest.
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // Resets to the SetUp state before every case. The first pass repeats the reset that gtest
        // already ran.
        SetUp();
        for (const User& u : s.extraUsers) hotel().addUser(u);
        for (const DutyRow& row : s.before) hotel().addDuty(row);
        hotel().setClock(s.clock);
        // Runs last, after the rows and clock are in place, so only the business-date lookup is
        // affected.
        if (s.noHotelOption) hotel().exec("delete from HotelOption");

        // A new connection for each case, so reconnects counts this card alone.
        TestDatabase database(connection());
        RecordingView view(s.onDuty);
        qx::CardTransaction(database, view).ProcessCard(s.card);

        EXPECT_EQ(view.infoColor(), s.color);
        EXPECT_EQ(view.memoColor, s.color);
        EXPECT_EQ(view.memo, s.memo);
        EXPECT_EQ(view.result, s.result);
        // Exactly one sound per card, whatever the outcome.
        EXPECT_EQ(view.sounds, std::vector<bool>{s.color == kColorTeal}) << "one sound, the error one for red";
        // The query must be closed after every card, whether it was stored or rejected.
        EXPECT_FALSE(database.odbcQuery().active()) << "the query is left open";
        // A normal card, even a rejected one, must not lead to a reconnect.
        EXPECT_EQ(database.reconnects, 0);
        std::vector<DutyRow> expected = s.after;
        // The comparison needs expected in the order hotel().duty() returns its rows.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hotel().duty(), expected);
    }
}

// One connection serves four cards. At 08:15 the typed card opens a row. The swiped card is
// rejected as already on. At 17:00:01 the swiped card closes the row. The typed card is then
// rejected as already off. Each view is reused, so every check reads the memo of the latest card.
TEST_F(CardTest, OneConnectionServesCardAfterCard) {
    TestDatabase database(connection());
    RecordingView clockIn(true), clockOut(false);
    qx::CardTransaction(database, clockIn).ProcessCard("12345");
    EXPECT_EQ(clockIn.result, msg(8));
    qx::CardTransaction(database, clockIn).ProcessCard(";12345?");
    EXPECT_EQ(clockIn.memo, kZhangAlreadyOn);
    hotel().setClock("2026-03-04 17:00:01");
    qx::CardTransaction(database, clockOut).ProcessCard(";12345?");
    EXPECT_EQ(clockOut.memo, storedMemo(kZhang, "2026-03-04", "17:00:01"));
    qx::CardTransaction(database, clockOut).ProcessCard("12345");
    EXPECT_EQ(clockOut.memo, kZhangAlreadyOff);
    EXPECT_EQ(hotel().duty(), std::vector{duty("2026-03-04", "0001", "2026-03-04 08:15:00", "2026-03-04 17:00:01")});
}

TEST_F(CardTest, TimeOfDayUsesTheSystemSeparator) {
    TestDatabase database(connection());
    RecordingView view(true);
    // The third argument is the message source and the fourth returns the time separator. With "."
    // the time 08:15:00 shows as 08.15.00, while the date keeps its dashes.
    qx::CardTransaction(database, view, qx::DutyMessageText, [] { return std::string("."); }).ProcessCard("12345");
    EXPECT_EQ(view.memo, storedMemo(kZhang, "2026-03-04", "08.15.00"));
}

// Card texts that would change a statement if they were part of its text.
// Bound as parameters, each is just a text that matches no access code.
TEST_F(CardTest, HostileCardTextsAreLookedUpLikeAnyOther) {
    const std::string hostile[] = {
        "'",
        "''",
        "' or '1'='1",
        "' or 1=1 --",
        "12345' --",
        "12345'--",
        "12345' or AccessCode<>'",
        "x'; delete from OnDuty; --",
        "'; drop table OnDuty; --",
        "12345'; update OnDuty set OffTime=null; --",
        "' union select UserID,UserName,PassNo from HotelUser --",
        "\\",
        "\\'",
        "12345\\",
        "\\' or 1=1 --",
        "E'\\x27' or 1=1 --",
        "/*",
        "*/",
        "12345' /*",
        "--",
        "#",
        ";",
        ";;",
        ";;12345??",
        "?",
        "%",
        "_",
        "12345%",
        "1234_",
        "\x95\x5c' or 1=1 --",  // a GBK character whose trail byte is a backslash, then a quote
        "\x81\x5c'",
        "12345\xd5\x5c",
        "$1",
        "$$' or $$1$$=$$1",
        ":card",
        ":altcard' or AccessCode<>'",
        "?'",
        "12345\r\n",
        "12345\t",
        " 12345",
        "12345 ",
        "\"12345\"",
        "`12345`",
        "12345' and pg_sleep(5) is null --",
        std::string(10000, 'x'),
        std::string(10000, '\''),
        std::string(10000, '\\'),
        "12345' or '1'='1" + std::string(10000 - 16, '-'),
    };
    // An open row for 0002 that a changed statement could have touched. The final comparison shows
    // it unchanged after every card.
    hotel().addDuty(duty("2026-03-04", "0002", "2026-03-04 07:00:00", nullptr));
    const std::vector<DutyRow> before = hotel().duty();

    TestDatabase database(connection());
    // Both directions run over one connection, so it must stay usable after every text.
    for (const bool onDuty : {true, false}) {
        for (const std::string& card : hostile) {
            // Only the first 40 characters go into the trace, which keeps the 10000-character
            // texts readable.
            SCOPED_TRACE((onDuty ? "clock-in, card " : "clock-out, card ") + card.substr(0, 40));
            RecordingView view(onDuty);
            // Any exception from ProcessCard fails this check; the loop then goes on with the next
            // text.
            EXPECT_NO_THROW(qx::CardTransaction(database, view).ProcessCard(card));
            EXPECT_EQ(view.infoColor(), kColorRed);
            EXPECT_EQ(view.memo, msg(5));
            EXPECT_EQ(view.result, msg(4));
        }
    }
    EXPECT_EQ(hotel().duty(), before);
    // No text broke the session: the connection made at the start served every card.
    EXPECT_EQ(database.reconnects, 0);
}

// A translated template for 6, 7 or 9 is filled with the name; one that
// cannot be filled ends the card with an error, the view as it was and the
// query closed.
TEST_F(CardTest, TranslatedTemplates) {
    // Only message c.number is replaced. Its template is filled with the user's name in printf
    // style, so "[%-7s]" with "Li Si" (5 characters) gives "[Li Si  ]". Card "67890" finds Li Si
    // in every case. Message 6 follows a clock-in on an open row, 7 a clock-out with no row, and 9
    // a clock-out on a closed row.
    const struct {
        const char* name;
        bool onDuty;
        const char* clock;
        std::vector<DutyRow> before;
        int number;
        const char* translation;
        const char* memo;  // nullptr: the card ends in an error
    } cases[] = {
        {"6 with the name", true, "2026-03-04 09:00:00", {duty("2026-03-04", "0002", "2026-03-04 08:00:00", nullptr)},
            6, "%s is in already", "Li Si is in already"},
        {"6 without a name", true, "2026-03-04 09:00:00", {duty("2026-03-04", "0002", "2026-03-04 08:00:00", nullptr)},
            6, "Already in!", "Already in!"},
        {"7 with the name", false, "2026-03-04 09:00:00", {}, 7, "[%-7s] is not in", "[Li Si  ] is not in"},
        {"9 without a name", false, "2026-03-04 19:00:00",
            {duty("2026-03-04", "0002", "2026-03-04 08:00:00", "2026-03-04 18:00:00")}, 9, "Out already",
            "Out already"},
        {"6 asks for a second name", true, "2026-03-04 09:00:00",
            {duty("2026-03-04", "0002", "2026-03-04 08:00:00", nullptr)}, 6, "%s and %s", nullptr},
        {"7 asks for a number", false, "2026-03-04 09:00:00", {}, 7, "%s: %d", nullptr},
        {"9 asks for a number", false, "2026-03-04 19:00:00",
            {duty("2026-03-04", "0002", "2026-03-04 08:00:00", "2026-03-04 18:00:00")}, 9, "%d", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because one case's clock and rows must not carry into the next.
        SetUp();
        for (const DutyRow& row : c.before) hotel().addDuty(row);
        hotel().setClock(c.clock);
        // No case writes, so every case ends by comparing against this snapshot.
        const std::vector<DutyRow> before = hotel().duty();

        TestDatabase database(connection());
        RecordingView view(c.onDuty);
        // Captures c by reference, so the lambda answers for the current case. Every other number
        // falls through to the built-in text.
        auto messages = [&](int number) {
            return number == c.number ? std::string(c.translation) : qx::DutyMessageText(number);
        };
        qx::CardTransaction transaction(database, view, messages);
        if (c.memo) {
            transaction.ProcessCard("67890");
            EXPECT_EQ(view.memo, c.memo);
            EXPECT_EQ(view.result, msg(4));
            EXPECT_EQ(view.infoColor(), kColorRed);
        } else {
            // A template asking for a second %s or for a %d makes ProcessCard throw. The view must
            // not be touched.
            EXPECT_THROW(transaction.ProcessCard("67890"), qx::Error);
            EXPECT_EQ(view.changes, 0) << "the view was changed";
        }
        EXPECT_FALSE(database.odbcQuery().active());
        EXPECT_EQ(hotel().duty(), before);
    }
}

// A failing statement outside the write ends the card with the error: the
// view as it was, the query closed, no second connection.
TEST_F(CardTest, FailingSelectsRaise) {
    // Each case breaks the one object that a select needs, then mends it.
    const struct {
        const char* name;
        std::string breakIt;
        std::string mendIt;
    } cases[] = {
        {"business date", "alter table HotelOption rename to HotelOptionGone",
            "alter table HotelOptionGone rename to HotelOption"},
        {"employee", words().renameView("HotelUser_V", "HotelUserGone"),
            words().renameView("HotelUserGone", "HotelUser_V")},
        {"duty record", "alter table OnDuty rename column HotelDate to BusinessDay",
            "alter table OnDuty rename column BusinessDay to HotelDate"},
    };
    // No SetUp between cases: each case mends what it broke, and none writes a row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Connected before the break, so the failure comes from a statement and not from the
        // login.
        TestDatabase database(connection());
        RecordingView view(true);
        hotel().exec(c.breakIt);
        // EXPECT_THROW catches whatever ProcessCard throws. So the mend on the next line runs even
        // when the check fails.
        EXPECT_THROW(qx::CardTransaction(database, view).ProcessCard("12345"), qx::DbError);
        hotel().exec(c.mendIt);
        EXPECT_EQ(view.changes, 0);
        EXPECT_FALSE(database.odbcQuery().active());
        // A failing statement is not taken for a lost connection.
        EXPECT_EQ(database.reconnects, 0);
        EXPECT_TRUE(hotel().duty().empty());
    }
}

// The server refuses the write: its message is shown in red, nothing stored,
// and the dialog takes the next card.
TEST_F(CardTest, RefusedWritesAreShownInTheView) {
    // The three ways a card writes for user 0002: the insert of a first clock-in, the update that
    // reopens a closed row, and the update of a clock-out.
    const struct {
        const char* name;
        bool onDuty;
        std::vector<DutyRow> before;
    } cases[] = {
        {"clock-in, insert", true, {}},
        {"clock-in, update", true, {duty("2026-03-04", "0002", "2026-03-04 06:00:00", "2026-03-04 07:00:00")}},
        {"clock-out", false, {duty("2026-03-04", "0002", "2026-03-04 06:00:00", nullptr)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears only OnDuty, keeping the users and the 08:15:00 clock. It also drops the 0004 row
        // that the previous case stored.
        hotel().exec("delete from OnDuty");
        for (const DutyRow& row : c.before) hotel().addDuty(row);
        const std::vector<DutyRow> before = hotel().duty();
        // The refusal covers 0002 only and carries the given prefix. The memo check below looks
        // for that prefix followed by the user ID.
        for (const std::string& sql : words().refuseWrites("0002", "duty desk closed for ")) hotel().exec(sql);

        TestDatabase database(connection());
        RecordingView view(c.onDuty);
        qx::CardTransaction(database, view).ProcessCard("67890");
        EXPECT_NE(view.memo.find("duty desk closed for 0002"), std::string::npos) << view.memo;
        EXPECT_EQ(view.result, msg(4));
        EXPECT_EQ(view.infoColor(), kColorRed);
        EXPECT_EQ(view.memoColor, kColorRed);
        EXPECT_FALSE(database.odbcQuery().active());

        // The next card goes through on the same connection.
        RecordingView next(true);
        // Card "55555" fits both 0004 and 0005 and stores the first. This shows the refusal left
        // the connection usable for another user.
        qx::CardTransaction(database, next).ProcessCard("55555");
        EXPECT_EQ(next.result, msg(8));

        // Writes are allowed again before the rows are read and before the next case.
        for (const std::string& sql : words().allowWrites()) hotel().exec(sql);
        std::vector<DutyRow> expected = before;
        // The card for 0004 adds a row at 08:15:00, the clock set by SetUp.
        expected.push_back(duty("2026-03-04", "0004", "2026-03-04 08:15:00", nullptr));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hotel().duty(), expected);
    }
}

// A write that loses the connection is not run again: it is shown as failed,
// and the next card's first select reconnects.
TEST_F(CardTest, AWriteThatLosesTheConnectionIsNotRetried) {
    // From now on, an insert for 0002 ends the server session.
    for (const std::string& sql : words().endSessionOnInsert("0002")) hotel().exec(sql);

    TestDatabase database(connection());
    RecordingView view(true);
    qx::CardTransaction(database, view).ProcessCard("67890");
    EXPECT_EQ(view.infoColor(), kColorRed);
    EXPECT_EQ(view.result, msg(4));
    EXPECT_FALSE(view.memo.empty());
    // The failed write is not retried, and no reconnect happens during this card.
    EXPECT_EQ(database.reconnects, 0);
    EXPECT_TRUE(hotel().duty().empty());

    // Lifts the session ending, so the next insert for 0002 succeeds.
    for (const std::string& sql : words().keepSessionOnInsert()) hotel().exec(sql);

    RecordingView next(true);
    qx::CardTransaction(database, next).ProcessCard("67890");
    EXPECT_EQ(next.result, msg(8)) << next.memo;
    // The second card reconnects exactly once and then stores the row.
    EXPECT_EQ(database.reconnects, 1);
    EXPECT_EQ(hotel().duty(), std::vector{duty("2026-03-04", "0002", "2026-03-04 08:15:00", nullptr)});
}

// A write the server silently drops is not reported as stored.
TEST_F(CardTest, AWriteTheServerDropsIsNotShownAsStored) {
    // One case for the insert of a clock-in and one for the update of a clock-out.
    const struct {
        const char* name;
        bool onDuty;
        std::vector<DutyRow> before;
    } cases[] = {
        {"clock-in", true, {}},
        {"clock-out", false, {duty("2026-03-04", "0002", "2026-03-04 06:00:00", nullptr)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hotel().exec("delete from OnDuty");
        for (const DutyRow& row : c.before) hotel().addDuty(row);
        // Writes for 0002 are dropped without an error from the server.
        for (const std::string& sql : words().dropWrites("0002")) hotel().exec(sql);

        TestDatabase database(connection());
        RecordingView view(c.onDuty);
        // The card ends in an exception instead of a teal result, and the view stays unchanged.
        EXPECT_THROW(qx::CardTransaction(database, view).ProcessCard("67890"), qx::Error);
        EXPECT_EQ(view.changes, 0);
        EXPECT_FALSE(database.odbcQuery().active());

        // Restores normal writes, so the next case starts with dropping off.
        for (const std::string& sql : words().keepWrites()) hotel().exec(sql);
    }
}

}  // namespace
