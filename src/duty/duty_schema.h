// The host's database as the library uses it: the statements one card sends
// and the sizes of the columns its writes fill. The card transaction, the
// site check and the test databases all take them from here.
#pragma once

namespace qx::schema {

// The tables and the view the statements name.
inline constexpr const char* kOptionTable = "HotelOption";
inline constexpr const char* kEmployeeView = "HotelUser_V";
inline constexpr const char* kDutyTable = "OnDuty";

// Characters of the OnDuty text columns, which are also the declared sizes of
// the parameters that fill them. The employee view's UserID, UserName and
// PassNo are copied into the record, so they have the same sizes.
inline constexpr int kHotelDateSize = 10;  // "YYYY-MM-DD"
inline constexpr int kUserIdSize = 4;
inline constexpr int kUserNameSize = 10;
inline constexpr int kPassNoSize = 30;

// The statements of one card. Every value is bound as a parameter (`:name`);
// the library never puts text from the card or the database into a
// statement's text. The texts go to the driver as they are written here (a
// driver may still send bound values to its server as escaped literals, as
// MariaDB's 3.2 driver does).

// The server's date and time, once per row of HotelOption: the first row's
// answer gives the business day and the time written.
inline constexpr const char* kClockSql = "select GetDate() from HotelOption";
// The employee, by either form of the card text.
inline constexpr const char* kEmployeeSql =
    "select UserID,UserName,PassNo from HotelUser_V where AccessCode=:card or AccessCode=:altcard";
// The duty records of one business day of one employee.
inline constexpr const char* kDutySql = "select * from OnDuty where HotelDate=:hoteldate and UserID=:userid";
// Clock-in: reopens the day's record, or adds one when there is none.
inline constexpr const char* kClockInUpdateSql =
    "update OnDuty set OnTime=GetDate(),Offtime=null where HotelDate=:hoteldate and UserID=:userid";
inline constexpr const char* kClockInInsertSql =
    "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime) "
    "values(:hoteldate,:userid,:username,:passno,GetDate())";
// Clock-out.
inline constexpr const char* kClockOutUpdateSql =
    "update OnDuty set OffTime=GetDate() where HotelDate=:hoteldate and UserID=:userid";

}  // namespace qx::schema
