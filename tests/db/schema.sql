-- The database objects the library reads and writes, as the host's database has them.
-- The sizes of the columns the library fills are those of src/duty/duty_schema.h, given as
-- psql variables (:HotelDateSize for kHotelDateSize, ...): tools/testdb.sh sets them, and the
-- test fixtures that run this file themselves put in the same constants.
set client_min_messages = warning;

-- The business-day options of the host; GetDate() is selected once per row.
create table HotelOption (
  OptionID integer primary key default 1
);
insert into HotelOption default values;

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
  OnTime    timestamp,
  OffTime   timestamp
);

-- The server's clock. A test pins it by putting one instant into TestClock;
-- with TestClock empty it is the real time, to the second.
create table TestClock (
  Instant timestamp
);
create function GetDate() returns timestamp language sql stable as $$
  select coalesce((select Instant from TestClock limit 1), localtimestamp(0))
$$;
