/*
 * Keeps every qxcheck message as an English pattern and a UTF-8 Chinese pattern in one table
 * indexed by Msg, and turns a Msg plus its arguments into a finished text. Texts converts all
 * Chinese patterns into the ANSI code page once, when it is built. If any one of them fails, it
 * stays English, so a Texts object is either wholly Chinese or wholly English. Its operator()
 * picks the pattern by the Msg's number and passes it to fill, which puts the n-th argument in
 * place of each "{n}". A compile-time check holds the table to the order of the Msg enumeration.
 */
#include "site_check/messages.h"

#include <array>

#include "duty/duty_schema.h"

namespace qx::sitecheck {

namespace {

// One row of the table. msg repeats the row's own position so that the static_assert below can
// prove the order; english and chinese are string literals that live for the whole program.
struct Entry {
    Msg msg;
    const char* english;
    const char* chinese;  // UTF-8
};

// The table has exactly one slot per Msg before Count_. An entry left out would leave a
// zero-initialised slot whose msg is Usage, and the order check would then fail to compile.
constexpr std::size_t kCount = static_cast<std::size_t>(Msg::Count_);

// clang-format off
constexpr std::array<Entry, kCount> kEntries{{
    {Msg::Usage,
     "usage: qxcheck [DATASOURCE] [--table FILE]\n"
     "Checks what the clock-in library needs of this computer and of the host's database:\n"
     "the ODBC data source (default: dinoraasa), the login, HotelOption and GetDate(),\n"
     "the columns of HotelUser_V and OnDuty, the card numbers and, with --table, the\n"
     "translation table file. Nothing is written to the database.\n"
     "Exit codes: 0 all checks OK, 1 a problem was found, 2 bad usage.\n",
     "用法: qxcheck [数据源] [--table 文件]\n"
     "检查上下班打卡库对本机和主程序数据库的要求:\n"
     "ODBC 数据源(默认 dinoraasa)、登录、HotelOption 和 GetDate()、\n"
     "HotelUser_V 和 OnDuty 的列、卡号,以及(用 --table 时)翻译表文件。不向数据库写入任何内容。\n"
     "退出码: 0 全部正常, 1 发现问题, 2 用法错误。\n"},
    {Msg::UsageError, "qxcheck: {0}", "qxcheck: {0}"},
    {Msg::UsageTableFile, "--table needs a file name", "--table 后面需要文件名"},
    {Msg::UsageTableTwice, "--table is given twice", "--table 给了两次"},
    {Msg::UsageUnknownOption, "unknown option {0}", "未知选项 {0}"},
    {Msg::UsageTwoSources, "one data source only, not \"{0}\" and \"{1}\"", "只能给一个数据源, 不能同时给 \"{0}\" 和 \"{1}\""},
    {Msg::DsnDefinedWidth, "data source \"{0}\" is defined for {1}-bit programs",
     "数据源 \"{0}\" 已为 {1} 位程序定义"},
    {Msg::DsnDefined, "data source \"{0}\" is defined", "数据源 \"{0}\" 已定义"},
    {Msg::DsnMissingWidth,
     "data source \"{0}\" is not defined for {1}-bit programs, which the library and this check are; "
     "defined for them: {2}. Define it with the {1}-bit ODBC administrator ({3})",
     "数据源 \"{0}\" 没有为 {1} 位程序定义(本库和本检查程序都是 {1} 位); "
     "已为其定义的: {2}。请用 {1} 位 ODBC 管理器({3})定义它"},
    {Msg::DsnMissing,
     "data source \"{0}\" is not defined; defined: {1}. Add it to the ODBC settings (odbc.ini)",
     "数据源 \"{0}\" 没有定义; 已定义的: {1}。请把它加入 ODBC 设置(odbc.ini)"},
    {Msg::DsnListFailed, "the ODBC data sources cannot be listed: {0}", "无法列出 ODBC 数据源: {0}"},
    {Msg::OdbcAdmin32, "%SystemRoot%\\SysWOW64\\odbcad32.exe on 64-bit Windows, System32 on 32-bit Windows",
     "64 位 Windows 上为 %SystemRoot%\\SysWOW64\\odbcad32.exe, 32 位 Windows 上在 System32 中"},
    {Msg::OdbcAdmin64, "%SystemRoot%\\System32\\odbcad32.exe", "%SystemRoot%\\System32\\odbcad32.exe 程序"},
    {Msg::DsnNone, "none", "无"},
    {Msg::OdbcMissing, "the ODBC driver manager cannot be used: {0}", "无法使用 ODBC 驱动程序管理器: {0}"},
    {Msg::ConnectOk, "connected to \"{0}\" as the library does (user dba)",
     "已按本库的方式连接到 \"{0}\"(用户 dba)"},
    {Msg::ConnectFailed, "cannot connect to \"{0}\": {1} {2}", "无法连接到 \"{0}\": {1} {2}"},
    {Msg::HintUnknownSource,
     "The driver manager does not know the data source: define it for {0}-bit programs",
     "驱动程序管理器不认识该数据源: 请为 {0} 位程序定义它"},
    {Msg::HintUnknownSourceNoWidth, "The driver manager does not know the data source: define it in the ODBC settings",
     "驱动程序管理器不认识该数据源: 请在 ODBC 设置中定义它"},
    {Msg::HintNoReason,
     "The driver manager gave no reason; that usually means the data source is not defined for {0}-bit programs",
     "驱动程序管理器没有给出原因; 这通常表示该数据源没有为 {0} 位程序定义"},
    {Msg::HintUnreachable,
     "The database server cannot be reached: start it, or correct the server and port in the data source",
     "无法到达数据库服务器: 请启动它, 或更正数据源中的服务器和端口"},
    {Msg::HintLoginRefused,
     "The server refused the login: the library always logs in as user dba with its built-in password; "
     "give that login that password on the server",
     "服务器拒绝了登录: 本库总是以用户 dba 和内置密码登录; 请在服务器上为该登录设置此密码"},
    {Msg::HintOther, "See the driver's message", "请参看驱动程序的消息"},
    {Msg::NotCheckedNoConnection, "{0}: not checked, there is no connection", "{0}: 没有连接, 未检查"},
    {Msg::WhatClock, "HotelOption and GetDate()", "HotelOption 和 GetDate()"},
    {Msg::WhatColumns, "columns of HotelUser_V and OnDuty", "HotelUser_V 和 OnDuty 的列"},
    {Msg::WhatCards, "card numbers", "卡号"},
    {Msg::WhatKeepalive, "keepalive settings", "保活设置"},
    {Msg::WhatIndexes, "indexes of OnDuty", "OnDuty 的索引"},
    {Msg::OptionRows, "HotelOption has {0} row(s)", "HotelOption 有 {0} 行"},
    {Msg::OptionEmpty,
     "HotelOption has no row: the library finds no business date and refuses every card; add one row",
     "HotelOption 没有行: 本库找不到营业日期, 会拒绝所有卡; 请加入一行"},
    {Msg::OptionUnreadable, "HotelOption cannot be read: {0}", "无法读取 HotelOption: {0}"},
    {Msg::GetDateOk, "GetDate() answers", "GetDate() 有应答"},
    {Msg::GetDateFailed,
     "GetDate() does not answer: {0} The database must offer a function GetDate() that gives the server's date and time",
     "GetDate() 没有应答: {0} 数据库必须提供给出服务器日期和时间的函数 GetDate()"},
    {Msg::GetDateNull,
     "GetDate() answers null: the library finds no business date and refuses every card",
     "GetDate() 返回空值: 本库找不到营业日期, 会拒绝所有卡"},
    {Msg::GetDateNotDate, "GetDate() answers \"{0}\", which the library cannot read as a date and time",
     "GetDate() 返回 \"{0}\", 本库无法把它读作日期和时间"},
    {Msg::GetDateNotAsked, "GetDate(): not asked, HotelOption gives no row to ask it with",
     "GetDate(): HotelOption 没有可用的行, 未询问"},
    {Msg::ClockInfo,
     "server time {0}; this computer's clock {1} (for information: the library takes all times from the server)",
     "服务器时间 {0}; 本机时钟{1}(仅供参考: 本库的所有时间都取自服务器)"},
    {Msg::ClockAhead, "is {0} s ahead of it", "比它快 {0} 秒"},
    {Msg::ClockBehind, "is {0} s behind it", "比它慢 {0} 秒"},
    {Msg::ClockSame, "shows the same time", "与它相同"},
    {Msg::ColumnsOk, "{0} has the columns the library uses: {1}", "{0} 有本库使用的列: {1}"},
    {Msg::ColumnsUnreadable, "{0} cannot be read: {1}", "无法读取 {0}: {1}"},
    {Msg::ColumnMissing, "{0} has no column {1}, which the library reads: add it",
     "{0} 没有本库读取的列 {1}: 请加上它"},
    {Msg::ColumnNotText,
     "{0}.{1} is {2}, but the library writes {3} into it as text: make it a character column of at least {4} characters",
     "{0}.{1} 是 {2}, 但本库以文本写入{3}: 请改为至少 {4} 个字符的字符列"},
    {Msg::ColumnTooShort,
     "{0}.{1} is {2}, too short for {3}: make it at least {4} characters",
     "{0}.{1} 是 {2}, 容纳不下{3}: 请改为至少 {4} 个字符"},
    {Msg::ColumnNotDateTime,
     "{0}.{1} is {2}, but the library writes the server's date and time into it: make it a date-time column",
     "{0}.{1} 是 {2}, 但本库写入服务器的日期和时间: 请改为日期时间列"},
    {Msg::ColumnNoNull,
     "{0}.{1} does not accept null, which a clock-in writes into it: allow null",
     "{0}.{1} 不接受空值, 而上班打卡会写入空值: 请允许空值"},
    {Msg::PurposeNone, "its value", "它的值"},
    // {0}: the column's size, put in from the library's schema.
    {Msg::PurposeDate, "the business date (YYYY-MM-DD, {0} characters)", "营业日期(YYYY-MM-DD, {0} 个字符)"},
    {Msg::PurposeUserId, "the employee's number ({0} characters)", "员工编号({0} 个字符)"},
    {Msg::PurposeUserName, "the employee's name ({0} characters)", "员工姓名({0} 个字符)"},
    {Msg::PurposePassNo, "the pass number ({0} characters)", "通行证号({0} 个字符)"},
    {Msg::CardsOk, "card numbers: {0} employee(s) with an access code, no card finds two of them",
     "卡号: {0} 名员工有门禁码, 没有一张卡会找到其中两人"},
    {Msg::CardShared,
     "access code \"{0}\" is shared by {1}: a card finds only one of them; give each employee a code of their own",
     "门禁码 \"{0}\" 由 {1} 共用: 一张卡只会找到其中一人; 请给每名员工各自的门禁码"},
    {Msg::CardFramed,
     "access codes \"{0}\" and \"{1}\" are one card with and without its ;...? frame: {2}; "
     "a card finds only one of them; give each employee a code of their own",
     "门禁码 \"{0}\" 和 \"{1}\" 去掉 ;...? 框后是同一张卡: {2}; 一张卡只会找到其中一人; 请给每名员工各自的门禁码"},
    {Msg::CardsUnreadable, "the access codes of HotelUser_V cannot be read: {0}",
     "无法读取 HotelUser_V 的门禁码: {0}"},
    {Msg::KeepaliveSet,
     "the PostgreSQL driver of \"{0}\" has keepalive settings ({1}): a dead network ends a card's wait",
     "\"{0}\" 的 PostgreSQL 驱动程序有保活设置({1}): 网络断开时打卡的等待会结束"},
    {Msg::KeepaliveMissing,
     "the PostgreSQL driver of \"{0}\" has no keepalive settings: if the network drops packets (a cable pulled, "
     "a switch down), a card waits for many minutes. Set KeepaliveTime=15, KeepaliveInterval=5 and "
     "pqopt={keepalives_count=3 tcp_user_timeout=30000} in the data source (see the site guide)",
     "\"{0}\" 的 PostgreSQL 驱动程序没有保活设置: 网络丢包时(网线拔出、交换机故障), 打卡会等待很多分钟。"
     "请在数据源中设置 KeepaliveTime=15、KeepaliveInterval=5 和 "
     "pqopt={keepalives_count=3 tcp_user_timeout=30000}(见现场指南)"},
    {Msg::IndexOk,
     "{0} has index {1} on ({2}), which finds a card's duty record without reading the table; {3}",
     "{0} 有索引 {1}({2}), 打卡时不必读整张表就能找到考勤记录; {3}"},
    {Msg::IndexMissingSmall,
     "{0} has no index that starts with UserID and HotelDate; {1}, so a card is still quick, but every card reads "
     "the whole table and it grows every day. Create it now: {2}",
     "{0} 没有以 UserID 和 HotelDate 开头的索引; {1}, 现在打卡还快, 但每次打卡都要读整张表, 而表每天都在增长。"
     "请现在建立索引: {2}"},
    {Msg::IndexMissingLarge,
     "{0} has no index that starts with UserID and HotelDate; {1}: every card reads the whole table, which at this "
     "size takes a noticeable time (and longer every day). Create it: {2}",
     "{0} 没有以 UserID 和 HotelDate 开头的索引; {1}: 每次打卡都要读整张表, 在这个大小下需要明显的时间"
     "(而且一天比一天长)。请建立索引: {2}"},
    {Msg::IndexMissingUnknownSize,
     "{0} has no index that starts with UserID and HotelDate: every card reads the whole table, which takes longer "
     "as the table grows. Create it: {1}",
     "{0} 没有以 UserID 和 HotelDate 开头的索引: 每次打卡都要读整张表, 表越大越慢。请建立索引: {1}"},
    {Msg::IndexNoTable, "indexes of OnDuty: not checked, the driver lists no table OnDuty",
     "OnDuty 的索引: 驱动程序没有列出表 OnDuty, 未检查"},
    {Msg::RowsEstimated, "about {0} rows (the server's estimate)", "约 {0} 行(服务器的估计)"},
    {Msg::RowsUnknown, "the server gives no estimate of its rows", "服务器没有给出行数估计"},
    {Msg::TableOk,
     "table file {0} opens: {1} row(s); translated texts: NewString {2}, NewString2 {3}, NewString3 {4}",
     "翻译表文件 {0} 可以打开: {1} 行; 已翻译文本: NewString {2}, NewString2 {3}, NewString3 {4}"},
    {Msg::TableMissing,
     "there is no table file {0}: the library would start an empty one there",
     "没有翻译表文件 {0}: 本库会在那里新建一个空表"},
    {Msg::TableUnreadable,
     "table file {0} cannot be read: {1}; the library would start with an empty table and set the file aside",
     "无法读取翻译表文件 {0}: {1}; 本库会以空表开始并把该文件另存到一边"},
    {Msg::TableColumnMissing, "table file {0} has no column {1}: every lookup in that column fails",
     "翻译表文件 {0} 没有列 {1}: 在该列中的每次查找都会失败"},
    {Msg::FolderWritable, "folder {0} takes new files: the library can save the texts it collects",
     "文件夹 {0} 可以写入: 本库能保存它收集的文本"},
    {Msg::FolderNotWritable,
     "cannot write in folder {0}: {1}; the library could not save the texts it collects: allow writing there",
     "无法写入文件夹 {0}: {1}; 本库无法保存它收集的文本: 请允许写入"},
    {Msg::CheckFailed, "{0}: the check itself failed: {1}", "{0}: 检查本身失败: {1}"},
    {Msg::SummaryOk, "{0} checks, all OK", "共 {0} 项检查, 全部正常"},
    {Msg::SummaryProblems, "{0} checks, {1} with a problem", "共 {0} 项检查, {1} 项有问题"},
}};
// clang-format on

constexpr bool entriesInOrder() {
    // Slot i must hold the Msg whose number is i. This is what lets operator() index kEntries and
    // chinese_ by the Msg number without searching.
    for (std::size_t i = 0; i < kCount; ++i)
        if (static_cast<std::size_t>(kEntries[i].msg) != i) return false;
    return true;
}
// Evaluated at compile time, so a reordered or missing entry stops the build rather than printing
// the wrong text.
static_assert(entriesInOrder(), "one entry per message, in the order of Msg");

// The sizes that the texts of the OnDuty columns' purposes name.
std::optional<int> purposeSize(Msg msg) {
    // These purpose texts take their "{0}" from the library's schema and never from the caller. A
    // change to a column size in duty_schema.h therefore shows up in the messages by itself.
    switch (msg) {
    case Msg::PurposeDate: return schema::kHotelDateSize;
    case Msg::PurposeUserId: return schema::kUserIdSize;
    case Msg::PurposeUserName: return schema::kUserNameSize;
    case Msg::PurposePassNo: return schema::kPassNoSize;
    default: return std::nullopt;
    }
}

}  // namespace

// Scans the pattern once and copies it character by character. A brace is replaced only when it
// opens a complete, in-range placeholder; every other character goes out as it is.
std::string fill(std::string_view pattern, const Args& args) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // "{{" is checked before a placeholder, so "{{0}" gives "{0}" and not the first argument.
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '{') {
            // The placeholder ends at the first "}" after the brace. close - i <= 3 allows one or
            // two digits only: "{7}" and "{12}" can be filled, but "{123}" is copied unchanged.
            std::size_t close = pattern.find('}', i);
            std::size_t index = 0;
            bool number = close != std::string_view::npos && close > i + 1 && close - i <= 3;
            // Any non-digit between the braces leaves the text literal. This is how
            // "pqopt={keepalives_count=3 ...}" in the keepalive message comes through untouched.
            for (std::size_t k = i + 1; number && k < close; ++k) {
                if (pattern[k] < '0' || pattern[k] > '9')
                    number = false;
                else
                    index = index * 10 + static_cast<std::size_t>(pattern[k] - '0');
            }
            // An index past the arguments leaves the placeholder as written. For example, "{2}"
            // with two arguments stays "{2}", as messages.h promises.
            if (number && index < args.size()) {
                out += args[index];
                // The loop's ++i then steps past the "}", so scanning goes on right after the
                // placeholder.
                i = close;
                continue;
            }
        }
        // A "{" that opens no placeholder is copied alone, and the scan continues from the
        // character after it.
        out += c;
    }
    return out;
}

// Without a Chinese request or without a converter, nothing else happens: language_ keeps its
// default, English, and chinese_ stays empty.
Texts::Texts(Language language, const ToAnsi& toAnsi) {
    if (language != Language::Chinese || !toAnsi) return;
    std::vector<std::string> chinese;
    chinese.reserve(kCount);
    for (const Entry& e : kEntries) {
        // Each Chinese pattern is converted whole. The arguments are filled in later and are
        // already ANSI, so they are not converted.
        std::optional<std::string> ansi = toAnsi(e.chinese);
        // The first pattern that fails to convert abandons the whole set. Returning here leaves
        // the partial vector unused and the object English.
        if (!ansi) return;
        chinese.push_back(std::move(*ansi));
    }
    // chinese_ and language_ are set together and only after every conversion has succeeded.
    // operator() relies on this when it indexes chinese_ for Chinese.
    chinese_ = std::move(chinese);
    language_ = Language::Chinese;
}

// msg must be a real message, not Count_: its number indexes both the table and chinese_ with no
// bounds check.
std::string Texts::operator()(Msg msg, const Args& args) const {
    const auto i = static_cast<std::size_t>(msg);
    const std::string_view pattern =
        language_ == Language::Chinese ? std::string_view(chinese_[i]) : kEntries[i].english;
    // For the four purpose messages the caller's args are ignored. PurposeUserId, for example, is
    // always filled with std::to_string(schema::kUserIdSize).
    if (const std::optional<int> size = purposeSize(msg)) return fill(pattern, {std::to_string(*size)});
    return fill(pattern, args);
}

}  // namespace qx::sitecheck
