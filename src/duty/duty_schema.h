// The host's database as the library uses it: the statements one card sends
// and the sizes of the columns its writes fill. The card transaction, the
// site check and the test databases all take them from here.
#pragma once

#include "duty/query.h"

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

// The statements of one card, each with its parameters. Every value is bound
// as a parameter (`:name`); the library never puts text from the card or the
// database into a statement's text. The texts go to the driver as they are
// written here (a driver may still send bound values to its server as
// escaped literals, as some do).

// The server's date and time, once per row of HotelOption: the first row's
// answer gives the business day and the time written.
inline constexpr SqlStatement<0> kClock{"select GetDate() from HotelOption", {}};
// The employee, by either form of the card text.
inline constexpr SqlStatement<2> kEmployee{
    "select UserID,UserName,PassNo from HotelUser_V where AccessCode=:card or AccessCode=:altcard",
    {{{"card", 1, true}, {"altcard", 1, true}}}};
// The duty records of one business day of one employee.
inline constexpr SqlStatement<2> kDuty{"select * from OnDuty where HotelDate=:hoteldate and UserID=:userid",
    {{{"hoteldate", kHotelDateSize}, {"userid", kUserIdSize, true}}}};
// Clock-in: reopens the day's record, or adds one when there is none.
inline constexpr SqlStatement<2> kClockInUpdate{
    "update OnDuty set OnTime=GetDate(),Offtime=null where HotelDate=:hoteldate and UserID=:userid",
    {{{"hoteldate", kHotelDateSize}, {"userid", kUserIdSize}}}};
inline constexpr SqlStatement<4> kClockInInsert{
    "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime) "
    "values(:hoteldate,:userid,:username,:passno,GetDate())",
    {{{"hoteldate", kHotelDateSize}, {"userid", kUserIdSize}, {"username", kUserNameSize}, {"passno", kPassNoSize}}}};
// Clock-out.
inline constexpr SqlStatement<2> kClockOutUpdate{
    "update OnDuty set OffTime=GetDate() where HotelDate=:hoteldate and UserID=:userid",
    {{{"hoteldate", kHotelDateSize}, {"userid", kUserIdSize}}}};

}  // namespace qx::schema
