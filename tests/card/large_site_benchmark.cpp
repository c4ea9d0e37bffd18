// How a card's time grows with the duty records a site keeps: ProcessCard
// against an OnDuty table of growing size, on a server of its own of the run's
// engine (QX_TEST_ENGINE), without an index, with the index on
// OnDuty(UserID, HotelDate), and with that and one on the access code behind
// the employee view. Prints ms per card, median and p95, for each size.
//
// A program to run by hand (tools/bench-large.sh runs it on both engines),
// not a test: a size of 10^7 takes minutes to make, and a card without the
// index seconds.
//
//   large_site_benchmark [--sizes 10000,100000,1000000] [--cards 200] [--budget 30] [--dir DIR]
//
// The table holds 500 staff, one record a day each from 2000-01-01 on, made
// by the server itself. A card is a clock-in or a clock-out of a random
// employee on a random day of that history (the server's clock is pinned to
// it): the clock-in reopens the day's record, the clock-out closes it, and
// each reads it, writes it and reads it back as at a desk. With the index, a
// run starts after one untimed pair; without it, a size stops taking cards
// after the budget's seconds (but has at least four).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "duty/card_transaction.h"
#include "duty/duty_messages.h"
#include "duty/odbc.h"
#include "duty/odbc_query.h"
#include "support/card_fixture.h"
#include "support/private_cluster.h"
#include "support/test_engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using qx::test::words;

constexpr int kStaff = 500;
constexpr const char* kDatabase = "large_bench";

struct Options {
    std::vector<long long> sizes{10000, 100000, 1000000};
    int cards = 200;
    double budgetSeconds = 30;
    std::string dir = "large_bench_db";
};

// The states of the table a size is measured in.
enum class Indexes { None, Duty, DutyAndAccessCode };

const char* indexTitle(Indexes indexes) {
    switch (indexes) {
    case Indexes::None: return "no index";
    case Indexes::Duty: return "OnDuty(UserID, HotelDate)";
    case Indexes::DutyAndAccessCode: return "plus HotelUser(AccessCode)";
    }
    return "";
}

std::string code(long long n, int width) {
    std::string text = std::to_string(n);
    return std::string(width - std::min<int>(width, static_cast<int>(text.size())), '0') + text;
}

// "YYYY-MM-DD" of the day `days` after 2000-01-01.
std::string dayText(long long days) {
    const std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::year{2000} / 1 / 1} + std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Rows `from` to `to` (exclusive) of the history: row i is employee i % 500
// on day i / 500, clocked in at 08:00 and out at 17:00.
std::string historySql(long long from, long long to) {
    const std::string first = std::to_string(from), last = std::to_string(to - 1), staff = std::to_string(kStaff);
    if (words().maria()) {
        return "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime,OffTime) "
               "select date_format(d, '%Y-%m-%d'), lpad(u, 4, '0'), concat('Staff', u), concat('P', u), "
               "d + interval 8 hour, d + interval 17 hour from "
               "(select date '2000-01-01' + interval (seq div " +
               staff + ") day as d, seq mod " + staff + " as u from seq_" + first + "_to_" + last + ") s";
    }
    return "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime,OffTime) "
           "select to_char(d, 'YYYY-MM-DD'), lpad(u::text, 4, '0'), 'Staff' || u, 'P' || u, "
           "d + time '08:00', d + time '17:00' from "
           "(select date '2000-01-01' + (i / " +
           staff + ")::int as d, i % " + staff + " as u from generate_series(" + first + ", " + last + ") i) s";
}

// Making the table and its indexes takes longer than a card's statement
// limit allows: it runs without one.
class WithoutStatementLimit {
public:
    WithoutStatementLimit() : kept_(qx::odbc::timeLimits().statementSeconds) {
        qx::odbc::timeLimits().statementSeconds = 0;
    }
    ~WithoutStatementLimit() { qx::odbc::timeLimits().statementSeconds = kept_; }
    WithoutStatementLimit(const WithoutStatementLimit&) = delete;
    WithoutStatementLimit& operator=(const WithoutStatementLimit&) = delete;

private:
    int kept_;
};

class Site {
public:
    Site() : hotel_(kDatabase), connection_(), query_(connection_) {
        if (words().maria()) {
            // A server's usual memory for its tables and its redo log instead
            // of the test fixture's small ones, which would measure the disk.
            exec("set global innodb_buffer_pool_size=1073741824");
            exec("set global innodb_log_file_size=268435456");
        }
        connection_.connect(qx::test::connectionString(kDatabase));
        hotel_.reset();
        for (int u = 0; u < kStaff; ++u) {
            hotel_.addUser({code(u, 4), "Staff" + std::to_string(u), "P" + std::to_string(u), code(10000 + u, 5)});
        }
    }

    void exec(const std::string& sql) {
        const WithoutStatementLimit unlimited;
        hotel_.exec(sql);
    }
    void setClock(const std::string& instant) { hotel_.setClock(instant); }

    // Grows OnDuty to `rows` records, a million at a time, and has the
    // server take its statistics, as its automatic analysis would.
    void grow(long long rows) {
        setIndexes(Indexes::None);
        for (long long from = rows_; from < rows; from = std::min(rows, from + 1000000)) {
            exec(historySql(from, std::min(rows, from + 1000000)));
        }
        rows_ = rows;
        analyze();
    }
    long long rows() const { return rows_; }

    void setIndexes(Indexes indexes) {
        const bool maria = words().maria();
        if (indexes == Indexes::None) {
            exec(maria ? "drop index if exists OnDuty_UserID_HotelDate on OnDuty"
                       : "drop index if exists OnDuty_UserID_HotelDate");
            exec(maria ? "drop index if exists HotelUser_AccessCode on HotelUser"
                       : "drop index if exists HotelUser_AccessCode");
            return;
        }
        if (indexes == Indexes::Duty) exec("create index OnDuty_UserID_HotelDate on OnDuty (UserID, HotelDate)");
        if (indexes == Indexes::DutyAndAccessCode) exec("create index HotelUser_AccessCode on HotelUser (AccessCode)");
        analyze();
    }

private:
    void analyze() {
        if (words().maria()) {
            // Answers with a result, which is read to its end.
            const WithoutStatementLimit unlimited;
            for (const char* table : {"OnDuty", "HotelUser"}) {
                query_.setSql(std::string("analyze table ") + table);
                query_.open();
                while (!query_.eof()) query_.next();
                query_.close();
            }
        } else {
            exec("analyze OnDuty");
            exec("analyze HotelUser");
        }
    }

    qx::test::Hotel hotel_;
    qx::odbc::Connection connection_;
    qx::OdbcQuery query_;
    long long rows_ = 0;
};

struct Figures {
    double median = 0, p95 = 0;
    size_t cards = 0;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.size()};
}

// Cards in pairs, a clock-in and a clock-out of one employee on one day;
// each card timed on its own, in milliseconds.
Figures measure(
    Site& site, qx::test::TestDatabase& database, const Options& options, bool limitedByTime, std::mt19937& random) {
    const long long days = std::max<long long>(1, site.rows() / kStaff);
    auto pair = [&](std::vector<double>* ms) {
        const int u = static_cast<int>(random() % kStaff);
        const std::string day = dayText(static_cast<long long>(random() % static_cast<unsigned long long>(days)));
        const std::string card = ";" + code(10000 + u, 5) + "?";
        for (bool onDuty : {true, false}) {
            site.setClock(day + (onDuty ? " 09:00:00" : " 18:00:00"));
            qx::test::RecordingView view(onDuty);
            const auto start = Clock::now();
            qx::CardTransaction(database, view).ProcessCard(card);
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (view.result != qx::DutyMessages[8]) {
                throw std::runtime_error("card " + card + " on " + day + " was not stored: " + view.memo);
            }
            if (ms) ms->push_back(took);
        }
    };
    if (!limitedByTime) pair(nullptr);
    std::vector<double> ms;
    const auto start = Clock::now();
    while (static_cast<int>(ms.size()) < options.cards) {
        pair(&ms);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (limitedByTime && ms.size() >= 4 && elapsed > options.budgetSeconds) break;
    }
    return figures(ms);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            throw std::runtime_error(
                "usage: large_site_benchmark [--sizes N,N,...] [--cards N] "
                "[--budget SECONDS] [--dir DIR]");
        ++i;
        if (arg == "--sizes") {
            options.sizes.clear();
            for (std::string rest = value; !rest.empty();) {
                const size_t comma = rest.find(',');
                options.sizes.push_back(std::stoll(rest.substr(0, comma)));
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
            std::sort(options.sizes.begin(), options.sizes.end());
        } else if (arg == "--cards") {
            options.cards = std::max(2, std::stoi(value));
        } else if (arg == "--budget") {
            options.budgetSeconds = std::stod(value);
        } else if (arg == "--dir") {
            options.dir = value;
        } else {
            throw std::runtime_error("unknown option " + arg);
        }
    }
    return options;
}

int run(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const char* engine = qx::test::engineName(qx::test::testEngine());
    qx::test::PrivateCluster cluster(options.dir);
    Site site;
    qx::test::TestDatabase database(qx::test::connectionString(kDatabase));
    std::mt19937 random(20261213);

    std::printf(
        "%s: ms per card (median / p95, cards), %d staff, a random employee and day per pair\n", engine, kStaff);
    std::printf("| OnDuty rows | %s | %s | %s |\n|---|---|---|---|\n", indexTitle(Indexes::None),
        indexTitle(Indexes::Duty), indexTitle(Indexes::DutyAndAccessCode));
    std::fflush(stdout);
    std::vector<double> indexedMedians;
    for (long long size : options.sizes) {
        const auto made = Clock::now();
        site.grow(size);
        const double makeSeconds = std::chrono::duration<double>(Clock::now() - made).count();
        std::string line = "| " + std::to_string(size) + " |";
        for (Indexes indexes : {Indexes::None, Indexes::Duty, Indexes::DutyAndAccessCode}) {
            const auto indexed = Clock::now();
            site.setIndexes(indexes);
            const double indexSeconds = std::chrono::duration<double>(Clock::now() - indexed).count();
            Figures f;
            try {
                f = measure(site, database, options, indexes == Indexes::None, random);
            } catch (const std::exception& e) {
                // A card that fails (its statement limit ran out, say) ends
                // the cell with what it said.
                line += std::string(" failed: ") + e.what() + " |";
                std::fprintf(stderr, "  %lld rows, %s: %s\n", size, indexTitle(indexes), e.what());
                continue;
            }
            char cell[96];
            std::snprintf(cell, sizeof cell, " %.1f / %.1f (%zu) |", f.median, f.p95, f.cards);
            line += cell;
            if (indexes == Indexes::Duty) indexedMedians.push_back(f.median);
            std::fprintf(stderr, "  %lld rows (made in %.0f s), %s (made in %.1f s): median %.2f ms, p95 %.2f ms\n",
                size, makeSeconds, indexTitle(indexes), indexSeconds, f.median, f.p95);
        }
        site.setIndexes(Indexes::None);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (indexedMedians.size() > 1) {
        std::printf("%s with the OnDuty index: median at %lld rows / at %lld rows = %.2f\n", engine,
            options.sizes.back(), options.sizes.front(), indexedMedians.back() / indexedMedians.front());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "large_site_benchmark: %s\n", e.what());
        return 1;
    }
}
