-- The database objects the library reads and writes, as a host's MariaDB database has them: the
-- same tables, view and function as schema.sql, in MariaDB's words. The sizes of the columns the
-- library fills are those of src/duty/duty_schema.h, named as in schema.sql (:HotelDateSize for
-- kHotelDateSize, ...): tools/testmaria.sh puts in the values, and so do the test fixtures that
-- run this file themselves. Date-times are datetime: MariaDB's timestamp is a different type
-- (seconds since 1970 in UTC, up to 2038). Each statement ends with a semicolon at the end of a
-- line, so that a fixture can run them one by one.

-- The business-day options of the host; GetDate() is selected once per row.
create table HotelOption (
  OptionID integer primary key default 1
);
insert into HotelOption () values ();

-- Staff, as the host keeps them; the library reads only the view.
create table HotelUser (
  UserID     varchar(:UserIdSize)  not null,
  UserName   varchar(:UserNameSize),
  PassNo     varchar(:PassNoSize),
  AccessCode varchar(40)
);
create view HotelUser_V as select UserID, UserName, PassNo, AccessCode from HotelUser;

create table OnDuty (
  HotelDate varchar(:HotelDateSize),
  UserID    varchar(:UserIdSize),
  UserName  varchar(:UserNameSize),
  PassNo    varchar(:PassNoSize),
  OnTime    datetime,
  OffTime   datetime
);

-- The server's clock. A test pins it by putting one instant into TestClock;
-- with TestClock empty it is the real time, to the second.
create table TestClock (
  Instant datetime
);
create function GetDate() returns datetime not deterministic reads sql data
  return coalesce((select Instant from TestClock limit 1), now());
